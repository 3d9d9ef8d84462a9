// datamode_refresh_internal.h - what the files of record moves, refresh and
// resynchronisation share besides fmrefresh.h.
#pragma once

#include "fmrefresh.h"

// Leaves the record of a form before a move: an edited value of the active
// field is committed to its record (ACT_COMMIT_FIELD), then the locked link
// (link, else the first locked link of the data model) is posted through
// the post action of the target (ACT_POST_RECORD, or ACT_POST_KEEPLOCK with
// keep, when its record changed). 0 or the refusal; nothing moved then.
uint16_t DMleaveRecord(FORMMGR *document, void *target, TABLELINK *link, uint16_t keep);
// 1 when the link's record buffer holds a record of its master's current
// record: every link-field pair matches (a link without pairs: 1).
bool DMrecordFitsMaster(TABLELINK *link);
