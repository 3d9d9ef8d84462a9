// Placeholders of the services declared in fieldservices.h. Each is a weak
// definition that the code implementing the service replaces (the linker
// takes the strong one); visibility is left to that definition. A
// placeholder does nothing and answers "nothing done": 0 or null, a blank
// value, or the refusal named in fieldservices.h.
#include "fieldservices.h"
#include "tablelink.h"

#include <cstring>

#define FF_PENDING extern "C" __attribute__((weak, visibility("default")))

FF_PENDING uint16_t FFselectListValue(FORMOBJ *, const FIELDVALUE *) { return 0; }
FF_PENDING uint16_t FFcheckButtonsFor(FORMOBJ *, const FIELDVALUE *) { return 0; }
FF_PENDING uint16_t FFcheckButtons(FORMOBJ *, uint16_t) { return 0; }
FF_PENDING void TFrenameColumnHeading(FORMOBJ *) {}
FF_PENDING uint16_t FMFIELDFILTERDIALOG(FORMMGR *, TABLELINK *, uint16_t, uintptr_t, uint16_t) { return 0; }
FF_PENDING int32_t FMNUMBERRECORDSOFLINK(TABLELINK *) { return -1; }
FF_PENDING int LSisDroppedDown(FORMOBJ *) { return 0; }
FF_PENDING int CTfieldDropTest(FORMOBJ *, FORMOBJ *, uint16_t, uint16_t) { return 0; }
FF_PENDING uint16_t FTsetText(FORMOBJ *, const char *) { return 0; }
FF_PENDING void FTfitSize(FORMOBJ *, int32_t) {}
FF_PENDING uint16_t FTopenMemoBlob(FORMOBJ *, FIELDVALUE *) { return 0; }
FF_PENDING uint16_t FTloadMemoText(FORMOBJ *, char **text) {
  if (text) *text = nullptr;
  return 0;
}
FF_PENDING void FTcloseMemoBlob(FIELDVALUE *) {}
