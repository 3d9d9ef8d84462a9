// The document's menu commands of the design operations that the host's
// frame leaves to the document (Form_command hands them here): 7201
// groups the selection, or dissolves it when it is exactly one group (the
// test of FMgroupInfo, as the command's help topic chooses), and 7404 adds
// a page to a form and shows it.
#include "fmdesignops.h"

#include "fmneighbours.h"
#include "fmpages.h"

bool FMdesignOpsCommand(FORMMGR *d, uint16_t command, uint32_t *result) {
  if (!d) return false;
  uint32_t r = 0;
  switch (command) {
  case FMCMD_GROUP: {
    int info = FMgroupInfo(d);
    if (info == 1)
      r = FMgroupObjects(d);
    else if (info == -1)
      r = FMungroupSelection(d);
    break;
  }
  case FMCMD_NEWPAGE:
    if (!(d->docFlags & DF_REPORT) && !FORMPAGEADD(d)) r = SRVERR_NOMEM;
    break;
  default: return false;
  }
  if (result) *result = r;
  return true;
}
