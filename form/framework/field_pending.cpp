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
FF_PENDING void FFfreeCalc(FORMOBJ *, uint16_t) {}
FF_PENDING uint16_t SETUPCALCEDITFIELD(FORMOBJ *, const char *expression) {
  return expression && *expression ? 0 : FMERR_BADFIELD;
}
FF_PENDING uint16_t FFcalcNotify(FORMOBJ *, NOTIFYPACKET *) { return 0; }
FF_PENDING uint32_t FFcalcUsesLink(FORMOBJ *, TABLELINK *) { return 0; }
FF_PENDING uint16_t FFcalcEvaluate(FORMOBJ *, uint16_t) { return 0; }
FF_PENDING uint32_t FFcalcNextOperand(FORMOBJ *, NOTIFYPACKET *) { return 0; }
FF_PENDING uint32_t FFcalcCheckBinding(FORMOBJ *, uint16_t, uint16_t) { return 0; }
FF_PENDING uint16_t FFcalcResolveLinks(FORMOBJ *, TABLELINK *) { return 0; }
FF_PENDING uint32_t FFcalcRemapLinks(FORMOBJ *, TABLELINK *) { return 0; }
FF_PENDING uint32_t FFvisitOperandLinks(FORMOBJ *, NOTIFYPACKET *) { return 0; }
FF_PENDING void FFcalcSetOperandField(FORMOBJ *, NOTIFYPACKET *) {}
FF_PENDING void FFcalcFirstFieldOperand(FORMOBJ *, TABLELINK **link, uint16_t *n, int16_t *row) {
  if (link) *link = nullptr;
  if (n) *n = 0;
  if (row) *row = 0;
}
FF_PENDING void FFcalcSetupSummaries(FORMOBJ *) {}
FF_PENDING void TFrenameColumnHeading(FORMOBJ *) {}
FF_PENDING uint16_t FMsumUnregisterField(FORMOBJ *, TABLELINK *) { return 0; }
FF_PENDING uint16_t FMsumRegisterField(FORMOBJ *, FIELDREF *, FORMOBJ *) { return 0; }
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
