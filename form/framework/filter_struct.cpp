// Filter structures of table links (fmfilter.h). Until the structures are
// built these answer "nothing done".
#include "fmfilter.h"

#define FL_PENDING extern "C" __attribute__((weak, visibility("default")))

FL_PENDING FILTERSTRUCT *FLGETFILTERSTRUCT(TABLELINK *, uint16_t) { return nullptr; }
FL_PENDING uint16_t FLSETFLDFILTEREXPR(FILTERSTRUCT *, SRVERRCTX *, uint16_t, const char *, uint16_t *) {
  return FMERR_NOTHING;
}
