// Lookup help: until the lookup is built, the actions are not supported.
#include "fmdatamode.h"
#include "fmsearch.h"
uint16_t FDMlookupHelp(FORMMGR *, FORMOBJ *, uint16_t) { return FDMERR_UNSUPPORTED; }
