// What the record layer calls of its neighbours that have no code of their
// own yet, in the least form the record layer needs: further validity
// checks of a value do nothing yet. (Refresh snapshots, re-reading and
// resynchronising links are the data mode's: fmrefresh.h; lookups on put
// the lookup fill's: lookup_fill.cpp.)
//
// Each is a weak definition: the code that implements the service defines
// the strong one, which the linker takes instead.
#include "fmrecord.h"

#define FM_RECORD_PENDING extern "C" __attribute__((weak, visibility("default")))

FM_RECORD_PENDING uint16_t FMcheckFieldValue(TABLELINK *, uint16_t, const void *) { return 0; }
