/*
 * cursor_file.h - cursors moving in an order the table file keeps itself
 * (FileOrder: the indexes of a native table), read around the position
 * (cursor_file.cpp), and what they share with the engine's own cursor
 * methods (cursor.cpp).
 *
 * Each entry takes the cursor and the file's order it moves in and answers
 * as the method of cursor.cpp over the engine's own order does: the same
 * positions, ranges, master records, results and codes.
 */
#ifndef KAVRO_CURSOR_FILE_H
#define KAVRO_CURSOR_FILE_H

#include "engine.h"

namespace kavro {

/* The order the file keeps for the cursor's index, or null where the engine
 * keeps the order itself (dBASE, text, lists, keys SQLite cannot order). */
FileOrder *fileOrderOf(const Cursor *c);

ENGRESULT fileStep(Cursor *c, FileOrder &o, bool forward, uint16_t lock, void *buf, ENGRECPROPS *props);
ENGRESULT fileRead(Cursor *c, FileOrder &o, uint16_t lock, void *buf, ENGRECPROPS *props);
/* The record the cursor stands on, if it still stands at its key. */
ENGRESULT fileCurrentRecNo(Cursor *c, FileOrder &o, uint32_t &recNo);
/* Whether a record other than recNo has this key (of the order's key fields). */
ENGRESULT fileKeyTaken(Cursor *c, FileOrder &o, const OrderSpec &spec, const Row &key, uint32_t recNo,
                       bool &taken);
/* Stands before the first record whose key is not before key (after: not at
 * or before), compared on `fields` key fields, the last one cut to len.  In
 * the whole order (no range, no master) it reads only that record and
 * leaves the record before to settlePosition (Cursor::seek). */
ENGRESULT fileSetToKey(Cursor *c, FileOrder &o, const Row &key, uint16_t fields, uint16_t len, bool after);
/* Resolves a pending seek (Cursor::seek): the cursor then stands on the
 * record before the one found, or at the start.  Every cursor method but
 * the next step, the seek itself and those on record buffers only calls it
 * first, and so does any code that reads another cursor's position. */
ENGRESULT settlePosition(Cursor *c);
ENGRESULT fileSeqNo(Cursor *c, FileOrder &o, uint32_t &seq);
ENGRESULT fileGotoSeqNo(Cursor *c, FileOrder &o, uint32_t n);
ENGRESULT fileRecCount(Cursor *c, FileOrder &o, uint32_t &n);
/* Records of the view before and after the position, each up to its cap. */
ENGRESULT fileRowWindow(Cursor *c, FileOrder &o, uint16_t &before, uint16_t &after);

/* ---- shared with cursor.cpp ------------------------------------------- */

/* The key a seek or a range bound on `fields` key fields (0: all) with the
 * partial length len starts from: those fields of key, the last one cut to
 * len bytes when it is a text that is not blank.  True when it was cut: the
 * compare of cut texts then does not follow the order (a case or an accent
 * in the cut-off part ranks neighbours that the cut leaves equal), so the
 * records from the cut key on are compared one by one up to the first that
 * matches.  No record before the cut key matches: a text's cut never sorts
 * after the text.  In a descending order every text that begins with the
 * cut one comes before it, so the cut key leaves the text out and the
 * compares start at the group of the fields before (empty: the order's
 * start). */
bool partialKeyCut(const Cursor *c, const Row &key, uint16_t fields, uint16_t len, Row &cut);

/* The values a linked detail must match, from the master's current record;
 * false when the master stands on no record. */
bool masterKey(Cursor *c, Row &key);
/* Loads a record into the caller's buffer (with the record lock asked for). */
ENGRESULT loadRecord(Cursor *c, uint32_t recNo, const Row &row, uint16_t lock, void *buf);
/* The record properties of the record the cursor stands on. */
void fillRecProps(Cursor *c, uint32_t recNo, uint32_t seq, bool deleted, ENGRECPROPS *props);

} // namespace kavro

#endif /* KAVRO_CURSOR_FILE_H */
