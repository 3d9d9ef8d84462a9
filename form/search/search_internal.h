// search_internal.h - what the search files share inside the library: the
// records a search handle walks (a clone of a table link's engine cursor,
// search_source.cpp), and the value conversions between the form engine's
// typed values and the executor's.
#pragma once

#include "fmneighbours.h"
#include "fmsearch.h"

#include <exe_search.h>

#include <string>
#include <vector>

// The records of one search handle: a read-only clone of the link's cursor
// (same table, index, range and position), read into a buffer of its own,
// so the link and its record stay as they are until the form moves there.
struct SRCHSOURCE;

// A source over the link's cursor at the link's current record (the first
// record when the link stands on none); null when out of memory or the
// link has no cursor.
SRCHSOURCE *SRCHnewSource(TABLELINK *link);
void SRCHfreeSource(SRCHSOURCE *source);
// The executor's view of the source (valid while the source lives).
const EXESEARCHSOURCE *SRCHsourceRoutines(SRCHSOURCE *source);
// 1 when the source stands on a record (0: the table shows none).
int SRCHsourceHasRecord(const SRCHSOURCE *source);
// The engine cursor of the source (it stands on the last match).
ENGCUR SRCHsourceCursor(const SRCHSOURCE *source);
// The record number the engine gives for the record the source stands on
// (0 none): the physical number where the table has them, else its
// position in the current order.
uint32_t SRCHsourceRecordNumber(const SRCHSOURCE *source);
// Which record the source stands on, as its bookmark: it stays the
// record's when a change moves the record in the order. Empty when the
// source stands on none.
using SRCHIDENTITY = std::vector<uint8_t>;
SRCHIDENTITY SRCHsourceIdentity(SRCHSOURCE *source);
// The source onto the record of an identity and read there: 0, or the
// engine's code (ENGERR_RECDELETED when the record has gone or is no
// longer shown), FMERR_NOTHING for an identity of no record.
uint16_t SRCHsourceSeekIdentity(SRCHSOURCE *source, const SRCHIDENTITY &identity);
// On: every move of the source ends at once, so a locate that looks at the
// current record first looks at it alone.
void SRCHsourceSingle(SRCHSOURCE *source, bool on);

// A typed value as the executor's value; keep holds the text while the
// executor reads it.
void SRCHtoExeValue(const VALUEREC &value, EXEVALUE *out, std::string &keep);

// The context's last match as an identity, and the search back onto a
// record found before: 0 when it is there and still matches (the context
// then stands on it as after a locate), SRCH_NOTFOUND when it has gone or
// no longer matches, or an error.
SRCHIDENTITY SRCHmatchIdentity(const SEARCHCTX *context);
uint16_t SRCHfindAgain(SEARCHCTX *context, const SRCHIDENTITY &identity);

// Brings the link (and the links below it) onto the record the cursor
// stands on and re-reads it there: 0 or the engine's error.
uint16_t SRCHbringLinkTo(TABLELINK *link, ENGCUR cursor);
