// Placeholder of the merge of the used-field lists after a paste, which
// the table-link layer defines: a weak definition that merges nothing; the
// table-link layer's strong definition replaces it.
#include "fmclipboard.h"

#define FM_PENDING extern "C" __attribute__((weak, visibility("default")))

FM_PENDING void FMmergeClipUsedFields(FORMMGR *, TABLELINK *) {}
