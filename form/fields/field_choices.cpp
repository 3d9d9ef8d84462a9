// Lists of choices of list-style fields: the fill of a list of choices from
// a table column (FFvalueListFromTable), and keeping a list field's List
// child in step with the field's value.
//
// The fill reads the column through a read-only clone of the link's
// cursor, so the link itself never moves. It takes at most
// FF_LIST_MAXITEMS entries: a table of more records gives an empty list
// and FMERR_LISTTOOLONG ("Die maximale Anzahl an Einträgen in einer Liste
// ist 2500.", reported and returned), so that a List never shows a part
// of a table as if it were all of it. A record count the engine cannot
// tell (-1) is no count: the fill goes as far as the table does, and a
// table found to hold more than the limit is refused the same way. A
// count grown stale below the table's size fills the room it made and
// tells the user. The end of the table
// (ENGERR_BOF/ENGERR_EOF from a move) ends the fill as its normal end; any other
// error frees what was filled and is returned. Every entry is the field's
// value as text in the display format given (an owned text value).
#include "ffvalue.h"

#include "cvwform.h"
#include "fmservices.h"

#include <eng.h>

#include <cstring>

namespace {

constexpr uint16_t kCloneForList = CL_BUFFER | CL_CURSOR | CL_READONLY; // 0x010A
constexpr uint16_t kWarning = 0;                                        // severity of a note (FMERROR)

bool endOfTable(uint16_t e) { return e == ENGERR_EOF || e == ENGERR_BOF; }

// Reads field n of the clone's records into list (capacity entries).
uint16_t fill(TABLELINK *clone, uint16_t n, VALUELIST *list, uint16_t capacity, uint16_t format, bool *cut) {
  *cut = false;
  uint16_t e = FMMOVEBOF(clone);
  if (endOfTable(e)) e = 0;
  HWND window = clone->session ? clone->session->desktopWindow : nullptr;
  while (!e) {
    int16_t moved = 0;
    e = FMMOVERECORD(clone, 1, &moved);
    if (endOfTable(e) || (!e && !moved) || (clone->state & RS_EOF)) return 0;
    if (e) break;
    if (list->count == capacity) {
      *cut = true;
      return 0;
    }
    VALUEREC read;
    e = FMFIELDGETVALUEPROP(clone, n, &read);
    VALUEREC &entry = list->values[list->count];
    Rs2InitValue(&entry);
    if (!e && read.type == RS2VT_TEXT)
      entry = read; // taken over as it stands
    else if (!e)
      e = Rs2ConvertValue(&read, &entry, RS2VT_TEXT, format, window);
    if (read.type != RS2VT_TEXT || e) Rs2FreeValue(&read);
    if (!e) ++list->count;
  }
  return e;
}

} // namespace

extern "C" {

uint16_t FFvalueListFromTable(TABLELINK *l, uint16_t n, VALUELIST *out, uint16_t format) {
  if (!out) return FMERR_NOTHING;
  Rs2InitValueList(out);
  if (!l || !l->cursor) return FMERR_TABLESNOTOPENED;
  TABLELINK *clone = FMCREATECLONEDCURSOR(l, kCloneForList);
  if (!clone) return SRVERR_NOMEM;
  int32_t count = FMNUMBERRECORDS(l);
  if (count > FF_LIST_MAXITEMS) {
    FMDELETECLONEDCURSOR(clone);
    FMERROR(l->document, nullptr, FMERR_LISTTOOLONG, FF_SEVERITY_ERROR);
    return FMERR_LISTTOOLONG;
  }
  // An unknown count (-1) or a table beyond the limit: room for the limit.
  uint16_t capacity = count < 0 ? uint16_t{FF_LIST_MAXITEMS} : uint16_t(count);
  uint16_t e = 0;
  bool cut = false;
  if (capacity) {
    out->values = static_cast<VALUEREC *>(SrvAlloc(sizeof(VALUEREC) * capacity));
    e = out->values ? fill(clone, n, out, capacity, format, &cut) : uint16_t{SRVERR_NOMEM};
  }
  FMDELETECLONEDCURSOR(clone);
  if (!e && cut && capacity == FF_LIST_MAXITEMS) e = FMERR_LISTTOOLONG;
  if (e == FMERR_LISTTOOLONG) FMERROR(l->document, nullptr, FMERR_LISTTOOLONG, FF_SEVERITY_ERROR);
  if (e) {
    Rs2FreeValueList(out);
    return e;
  }
  if (cut) FMERROR(l->document, nullptr, FMERR_LISTTOOLONG, FF_SEVERITY_ERROR);
  return 0;
}

uint16_t FFsyncListSelection(FORMOBJ *o) {
  VALUEREC v;
  FFgetValue(o, &v);
  uint16_t matched = FFselectListValue(o, &v);
  Rs2FreeValue(&v);
  return matched;
}

} // extern "C"
