// Small services of data mode shared by entering and leaving it and by the
// window: clearing the status line and resetting the links' row windows.
#include "cvwform.h"
#include "fmdatamode.h"
#include "tablelink.h"

void FDMclearStatus(FORMMGR *d) {
  FMCALLSTATUSREASON(d, d, "", 0);
  FMCALLSTATUSREASON(d, d, "", 0);
  FMCALLSTATUSREASON(d, d, "", 1);
}

void FDMresetRowWindows(TABLELINK *l) {
  for (; l; l = l->next) {
    l->rowCount = 1;
    l->owner = 0xFFFF;
    l->boundRegion = nullptr;
    FDMresetRowWindows(l->oneToOne);
    FDMresetRowWindows(l->oneToMany);
  }
}
