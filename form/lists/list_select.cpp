// The List's selection: scrolling a row into view, selecting and choosing
// rows, finding rows by text and by first letter, the drop-down opened,
// closed and ended, the announcement that closes an open drop-down when
// another object is pressed, the value a list-style Field takes from its
// List, the commit into the Field, the fill from a table column and the
// List's own scrolling of its content.
//
// A row is checked against the item count before anything is done with
// it: a row above the count changes nothing, row 0 means none.
#include "listinternal.h"

#include "cvwform.h"
#include "ffvalue.h"
#include "fieldref.h"
#include "fmdatamode.h"
#include "fmeditor.h"
#include "fmerrors.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "tablelink.h"

#include <rs2edit.h>
#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// Turns a row number, a y position, a typed letter or a text into the List's selected row, keeps
// that row in view and hands its value to the owning Field. Selection ends in LSselectRow, which
// sets the row and refreshes the current value from it. A notified selection marks Field and List
// as being edited, and LScommitToField later writes the value for a Field so marked; a drop-down
// choice writes it at once. Scrolling through the slot ends in scrollTo, so the origin stays
// within the content. Filling from a table builds a separate value list first and passes it on as
// the items property.
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

// The low four bits of a scroll code name the kind and the top two the axes: 0xC00A masked with
// 0x000F is 0x000A, a scroll by a distance.
enum : uint16_t {
  DOC_PRINTING = 0x0001,
  DOC_PRINTING2 = 0x0002,
  SCROLL_KIND = 0x000F,
  SCROLL_HORIZONTAL = 0x8000,
  SCROLL_LINEBACK = 0,
  SCROLL_LINEFORWARD = 1,
  SCROLL_THUMB = 4,
  SCROLL_FOCUSON = 8,
  SCROLL_FOCUSOFF = 9,
  SCROLL_BY = 0x000A, // by a distance (with 0x4000 vertical only, 0xC000 both)
  SCROLL_BYBOTH = 0xC00A,
  SCROLL_BYVERTICAL = 0x400A,
  SCROLL_TO = 0x000B, // to a point
  OPEN_MODE_TEMP = 2, // FMOPENTABLE mode of a temporary link
  MOVE_TOLIST = 1,
};

// The List's content scrolled to (x, y), kept within the content extent.
void scrollTo(FORMLIST *l, int64_t x, int64_t y) {
  RS2RECT a = LScontentArea(l);
  // The furthest origin still fills the visible area: a content height of 2400 in an area of 1000
  // gives 1400. Content smaller than the area gives 0, which pins the origin.
  int64_t maxX = std::max<int64_t>(0, int64_t(l->contentWidth) - (a.right - a.left));
  int64_t maxY = std::max<int64_t>(0, int64_t(l->contentHeight) - (a.bottom - a.top));
  int32_t nx = int32_t(std::clamp<int64_t>(x, 0, maxX)), ny = int32_t(std::clamp<int64_t>(y, 0, maxY));
  // Compared after clamping, so a scroll request past either end causes no repaint.
  if (nx == l->obj.head.rs2Values[0] && ny == l->obj.head.rs2Values[1]) return;
  l->obj.head.rs2Values[0] = nx;
  l->obj.head.rs2Values[1] = ny;
  LSrepaint(l);
}

// Line and thumb codes are first rewritten as a distance or a point, so the switch below has just
// those two to carry out. Answers 1 when it handled the code, 0 otherwise.
uint16_t List_scroll(void *self, uint16_t code, int32_t x, int32_t y, uint16_t state) {
  FORMLIST *l = LSlist(self);
  uint16_t kind = code & SCROLL_KIND;
  bool horizontal = code & SCROLL_HORIZONTAL;
  int32_t *origin = l->obj.head.rs2Values;
  if (kind == SCROLL_LINEBACK || kind == SCROLL_LINEFORWARD) {
    int32_t sign = kind == SCROLL_LINEBACK ? -1 : 1;
    x = horizontal ? sign * l->charWidth : 0;
    y = horizontal ? 0 : sign * l->lineHeight;
    // Both axis bits are set so that neither distance is dropped below; the axis not scrolled
    // already has distance 0.
    code = SCROLL_BYBOTH;
  } else if (kind == SCROLL_THUMB) {
    // Without the framework's scroll record the span is the content's.
    int32_t span = horizontal ? l->contentWidth : l->contentHeight;
    // For a thumb, x over y is the position as a fraction of the span, rounded to whole units.
    // With x 1, y 3, a span of 4000 and a unit of 240, 1333 becomes 1440. A y of 0 means the
    // start.
    int32_t unit = horizontal ? l->charWidth : l->lineHeight;
    int32_t pos = y ? int32_t(int64_t(x) * span / y) : 0;
    pos = LSroundToMultiple(pos, unit);
    if (horizontal)
      y = origin[1], x = pos;
    else
      y = pos, x = origin[0];
    code = uint16_t((code & 0xC000) | SCROLL_TO);
  } else if ((kind == SCROLL_FOCUSON || kind == SCROLL_FOCUSOFF) && horizontal) {
    // A focus code redraws the highlight but leaves the kind as it is, so the switch still answers
    // 0.
    LSdrawSelection(&l->obj, l->selected, kind == SCROLL_FOCUSON);
  }
  (void)state;
  switch (code & SCROLL_KIND) {
  case SCROLL_BY:
    if ((code & 0xC000) == 0x4000) x = 0;
    scrollTo(l, int64_t(origin[0]) + x, int64_t(origin[1]) + y);
    return 1;
  case SCROLL_TO: scrollTo(l, x, y); return 1;
  default: return 0;
  }
}

// A missing document counts as no notification, so callers need no separate null test.
bool noNotify(FORMMGR *d) { return !d || (d->objectFlags & (DOC_PRINTING | DOC_PRINTING2)); }

// Shows the chosen text in the Field's text editor.
void showInEditor(FORMLIST *l, FORMFIELD *f) {
  if (!f->valueObject || !(f->valueFlags & FVL_TEXTEDITOR)) return;
  char text[256];
  Rs2ValueToText(&LScurrent(l), 0, text, sizeof text);
  // The text is set just when the editor is open, while the update call below is made either way.
  if (Rs2EditIsOpen(f->valueObject)) Rs2EditSetText(f->valueObject, text, strlen(text));
  FORMMGR *d = LSdocument(l);
  Rs2EditSuspendUpdate(f->valueObject, 0, d && (d->objectFlags & (DOC_PRINTING | DOC_PRINTING2)) ? 0 : 1);
}

// Writes through the Field's own property slot; FMERR_NOTHING when that slot is empty.
uint16_t setFieldValue(FORMFIELD *f, VALUEREC *v) {
  auto set = LSownSlot<RS2_SETPROP>(f, FO_setProperty);
  return set ? set(f, FFP_VALUE, 0, v) : uint16_t{FMERR_NOTHING};
}

// The temporary link a fill opens when the document's model has no such table.
TABLELINK *openTemporary(FORMMGR *d, const char *table, uint16_t *e) {
  // On success the caller owns the link and gives it back with dropTemporary. On failure the
  // answer is null, the reason is in e and nothing is left allocated here.
  TABLELINK *t = FMCREATETABLELINK(d->sessionRecord, table);
  if (!t) return *e = SRVERR_NOMEM, nullptr;
  FMSETTABLESESSION(d, t);
  if ((*e = FMOPENTABLE(t, OPEN_MODE_TEMP))) {
    FMFREETABLELINK(t);
    return nullptr;
  }
  return t;
}

// Null is accepted, so a caller using the document's own link passes null and that link stays
// open.
void dropTemporary(TABLELINK *t) {
  if (!t) return;
  FMCLOSETABLE(t);
  FMFREETABLELINK(t);
}

} // namespace

void LSrepaint(FORMLIST *l) {
  if (LSdocument(l)) Rs2InvalidateObject(l, 0, 0);
}

extern "C" {

// Moves by the least distance that shows the row, answering 1 if a move was needed. With a line
// height of 240, an origin of 480 and 4 visible rows, rows 3 to 6 show; row 8 needs 480 more. Row
// 1 is accepted even for an empty List.
int LSscrollToRow(FORMOBJ *list, uint16_t row, uint16_t erase, uint16_t byScrolling) {
  FORMLIST *l = LSlist(list);
  if (!row || l->lineHeight <= 0 || row > std::max<uint16_t>(l->items.count, 1)) return 0;
  int64_t first = l->obj.head.rs2Values[1] / l->lineHeight + 1;
  int64_t last = first + std::max<int64_t>(LSvisibleRows(list), 1) - 1;
  int64_t distance = 0;
  if (row < first)
    distance = (int64_t(row) - first) * l->lineHeight;
  else if (row > last)
    distance = (int64_t(row) - last) * l->lineHeight;
  if (!distance) return 0;
  // The highlight is erased while the origin still matches what is on screen; after the move it
  // would be drawn elsewhere.
  if (erase) LSdrawSelection(list, 0, 0);
  int32_t by = int32_t(std::clamp<int64_t>(distance, INT32_MIN, INT32_MAX));
  if (byScrolling) {
    if (auto scroll = LSownSlot<RS2_SCROLL>(l, FO_scroll)) scroll(l, SCROLL_BYVERTICAL, 0, by, 0);
  } else {
    // Sets the origin without asking for a repaint; LSopenDropDown uses this path and has already
    // invalidated the List.
    l->obj.head.rs2Values[1] = int32_t(std::max<int64_t>(0, int64_t(l->obj.head.rs2Values[1]) + by));
  }
  return 1;
}

void LSselectRow(FORMOBJ *list, uint16_t row, uint16_t notify) {
  FORMLIST *l = LSlist(list);
  if (row > l->items.count) return;
  l->selected = row;
  // Reads the selected row, so it must follow the assignment. It clears the selection again if the
  // value cannot be copied.
  LSsetCurrentFromSelection(l);
  FORMFIELD *f = LSowner(l);
  if (!notify || !f || noNotify(LSdocument(l))) return;
  // The editing bits are set before the change is raised, so whoever handles it can already
  // commit: LScommitToField does nothing without the Field's bit.
  f->obj.selFlags |= LSR_EDITING;
  l->obj.selFlags |= LSR_EDITING;
  FFraiseValueChanged(&f->obj, 1);
}

// Choosing the row already selected answers that row without touching the Field. Otherwise a
// refusal from FFCANEDIT is passed back before the selection changes, and 0 means the row was
// taken.
uint16_t LSchooseRow(FORMOBJ *list, uint16_t row) {
  FORMLIST *l = LSlist(list);
  if (row == l->selected) return row;
  FORMFIELD *f = LSowner(l);
  if (!f) return 0;
  FFopenEditor(&f->obj);
  if (uint16_t refused = FFCANEDIT(&f->obj, 0)) return refused;
  f->obj.selFlags |= LSR_ARRIVED;
  if (l->form == LSF_LISTFORM || LSisOpen(l)) {
    // Scrolling comes first so that the highlight is drawn at the row's final position.
    LSscrollToRow(list, row, 1, 1);
    LSdrawSelection(list, row, 1);
  }
  if (l->form == LSF_LISTFORM) {
    LSselectRow(list, row, 1);
    return 0;
  }
  LSselectRow(list, row, 0);
  showInEditor(l, f);
  // The Field is given a separate copy, freed here, so the List's current value stays its own. If
  // the copy fails the Field keeps its value.
  VALUEREC v;
  if (!Rs2CopyValue(&v, &LScurrent(l))) {
    setFieldValue(f, &v);
    Rs2FreeValue(&v);
  }
  return 0;
}

// Unless the List is held, y is ignored and the row is the selected one, which then passes just
// with force.
int LSselectAtY(FORMOBJ *list, int32_t y, uint16_t force) {
  FORMLIST *l = LSlist(list);
  int64_t row = l->selected;
  if ((l->state & LSS_HELD) && l->lineHeight > 0) {
    RS2RECT a = LScontentArea(l);
    RS2RECT own;
    Rs2GetObjectFormRect(l, &own);
    int64_t inArea = int64_t(y) + l->obj.head.rs2Values[1] - (a.top - own.top);
    // A negative position is tested apart because division truncates toward zero: -100 / 240 + 1
    // would give row 1. With a line height of 240, a position of 760 gives row 4.
    row = inArea < 0 ? 0 : inArea / l->lineHeight + 1;
  }
  if ((row == l->selected && !force) || !l->items.count || row <= 0 || row > l->items.count) return 0;
  uint16_t r = uint16_t(row);
  if (!LSscrollToRow(list, r, 1, 1) && !(l->state & LSS_OUTSIDE)) LSdrawSelection(list, r, 1);
  // Outside the List the row is scrolled into view but not selected.
  if (l->state & LSS_OUTSIDE) return 1;
  // Filled once, while still 0, so it keeps the row selected before the first change.
  if (!l->pressedRow) l->pressedRow = l->selected;
  LSselectRow(list, r, force);
  return 1;
}

// Matches the start of an item without regard to case: "ap" finds "Apple". The search begins at
// the selected row itself and wraps: with 5 rows and row 3 selected, the order is 3, 4, 5, 1, 2.
// Answers 0 when nothing matches.
uint16_t LSfindText(FORMOBJ *list, const char *text, uint16_t length) {
  FORMLIST *l = LSlist(list);
  if (!text || !l->items.count) return 0;
  size_t n = std::min<size_t>({length, strlen(text), 255});
  char wanted[256];
  memcpy(wanted, text, n);
  wanted[n] = 0;
  uint16_t start = l->selected ? l->selected : 1;
  auto matches = [&](uint16_t row) {
    char t[256];
    LSitemText(l, row, t);
    // Cutting the item to the wanted length turns the whole-string comparison into a prefix match.
    t[std::min(strlen(t), n)] = 0;
    return lstrcmpi(t, wanted) == 0;
  };
  for (uint16_t row = start; row <= l->items.count; ++row)
    if (matches(row)) return row;
  for (uint16_t row = 1; row < start; ++row)
    if (matches(row)) return row;
  return 0;
}

// Starts after the selected row, so repeating a letter steps through its matches and then wraps.
// The selected row is not tested; if it is the sole match the answer is 0.
uint16_t LSfindByLetter(FORMOBJ *list, char ch) {
  FORMLIST *l = LSlist(list);
  if (!l->items.count) return 0;
  char wanted[2] = {ch, 0};
  AnsiLower(wanted);
  auto matches = [&](uint16_t row) {
    char t[256];
    LSitemText(l, row, t);
    t[1] = 0;
    AnsiLower(t);
    return t[0] && t[0] == wanted[0];
  };
  // A 32-bit counter keeps 65535 + 1 from wrapping to row 0.
  for (uint32_t row = uint32_t(l->selected) + 1; row <= l->items.count; ++row)
    if (matches(uint16_t(row))) return uint16_t(row);
  for (uint16_t row = 1; l->selected && row < l->selected; ++row)
    if (matches(row)) return row;
  return 0;
}

void LSopenDropDown(FORMOBJ *list) {
  FORMLIST *l = LSlist(list);
  FORMFIELD *f = LSowner(l);
  FORMMGR *d = LSdocument(l);
  if (!f || !d) return;
  // Must be set before LSplaceInField, which reads it to choose the dropped rectangle below the
  // Field instead of the arrow.
  l->state |= LSS_OPEN;
  d->dataModeObject = l;
  l->obj.head.classLayoutFlags = uint16_t((l->obj.head.classLayoutFlags | LSL_SCROLLBITS) & ~LSL_OPENCLEARED);
  LSplaceInField(list, &f->obj);
  l->obj.head.rs2Values[0] = l->obj.head.rs2Values[1] = 0;
  FFopenEditor(&f->obj);
  FFswitchEditState(&f->obj, 0, 0);
  Rs2InvalidateObject(f, 0, 0);
  LSrepaint(l);
  // Row 1 stands for a Field that is blank or cannot be read as text. A text found in no item
  // gives row 0, no selection.
  uint16_t row = 1;
  VALUEREC v;
  Rs2InitValue(&v);
  if (!FFgetValueAs(&f->obj, &v, RS2VT_TEXT) && !(v.flags & RS2VF_BLANK) && v.data.text)
    row = LSfindText(list, v.data.text, uint16_t(std::min<size_t>(strlen(v.data.text), 255)));
  Rs2FreeValue(&v);
  LSselectRow(list, std::min<uint16_t>(row, l->items.count), 0);
  // Aims four rows past the selection so that following items show too: row 7 of 20 aims at 11,
  // row 18 at 20. An empty List gives 0, which scrolls nothing.
  LSscrollToRow(list, uint16_t(std::min<uint32_t>(uint32_t(l->selected) + 4, l->items.count)), 0, 0);
  JOVEDITSETFOCUS(&f->obj);
  if (auto refresh = LSownSlot<RS2_REFRESH>(d, SLOT_Form_refresh)) refresh(d);
}

void LScloseDropDown(FORMOBJ *list) {
  FORMLIST *l = LSlist(list);
  FORMFIELD *f = LSowner(l);
  FORMMGR *d = LSdocument(l);
  LSrepaint(l); // the former rectangle
  // Cleared after the repaint request and before the placement below, which then shrinks the List
  // back to the arrow.
  l->state &= uint8_t(~LSS_OPEN);
  // Another object may hold the data mode by now; its entry is left alone.
  if (d && d->dataModeObject == l) d->dataModeObject = nullptr;
  l->obj.head.classLayoutFlags = uint16_t((l->obj.head.classLayoutFlags & ~LSL_SCROLLBITS) | LSL_CLOSEDBITS);
  if (f) LSplaceInField(list, &f->obj);
  l->obj.head.rs2Values[0] = l->obj.head.rs2Values[1] = 0;
  if (f) JOVEDITREMOVEFOCUS(&f->obj);
  if (f) Rs2InvalidateObject(f, 0, 0);
}

void LSendDropDown(FORMOBJ *list) {
  FORMLIST *l = LSlist(list);
  if (LSisOpen(l)) LScloseDropDown(list);
  // Cleared even when the drop-down was already closed, so no held or pending state outlives it.
  l->state &= uint8_t(~(LSS_HELD | LSS_PENDING));
  if (FORMFIELD *f = LSowner(l)) FFswitchEditState(&f->obj, 1, 0);
}

void LSnotifySelection(FORMOBJ *list, uint16_t) {
  // The document names its open drop-down, or another data-mode object.
  if (!list || !list->head.cls || list->head.cls->id != CID_LIST) return;
  FORMLIST *l = LSlist(list);
  if (!LSisOpen(l)) return;
  FORMMGR *d = LSdocument(l);
  if (d) FDMDOACTION(d, l, LS_ACT_SELECT);
}

// Brings the selection in line with the Field's text, without notifying, so the Field is not
// marked as edited. A blank text or one without a match leaves the selection as it is.
uint16_t LSselectFieldText(FORMOBJ *list) {
  FORMLIST *l = LSlist(list);
  FORMFIELD *f = LSowner(l);
  if (!f) return 0;
  VALUEREC v;
  Rs2InitValue(&v);
  if (uint16_t e = FFgetValueAs(&f->obj, &v, RS2VT_TEXT)) return e;
  if (!(v.flags & RS2VF_BLANK) && v.data.text && *v.data.text) {
    uint16_t row = LSfindText(list, v.data.text, uint16_t(std::min<size_t>(strlen(v.data.text), 255)));
    if (row) {
      if (LSisOpen(l)) {
        LSscrollToRow(list, row, 1, 1);
        LSdrawSelection(list, row, 1);
      }
      LSselectRow(list, row, 0);
    }
  }
  Rs2FreeValue(&v);
  return 0;
}

uint16_t LSfocusField(FORMOBJ *list, uint16_t mode) {
  FORMLIST *l = LSlist(list);
  FORMFIELD *f = LSowner(l);
  FORMMGR *d = LSdocument(l);
  if (!f || !d) return 0;
  d->moveSequence = uint16_t(d->moveSequence - 1);
  return JOVMOVETO(d, f, mode);
}

// Answers the selected item converted to the Field's bound type and format, or a blank of that
// type when the child is no List or has no selection. The caller frees the value.
uint16_t LSfieldValue(FORMOBJ *field, VALUEREC *out) {
  if (!field || !out || !FFisField(field)) return FMERR_NOTHING;
  FORMFIELD *f = FFfield(field);
  uint16_t type = FFvalueTypeOfBinding(field, 1);
  Rs2InitValue(out);
  void *child = f->child;
  if (child && Rs2Head(child)->cls && Rs2Head(child)->cls->id == CID_LIST && LSlist(child)->selected) {
    FORMLIST *l = LSlist(child);
    FORMFIELD *owner = LSowner(l);
    return Rs2ConvertValue(&LScurrent(l), out, uint8_t(type), owner ? FFgetFormatId(&owner->obj) : 0,
                           nullptr);
  }
  out->type = uint8_t(type);
  out->flags = RS2VF_BLANK;
  // A blank text still points at an empty string, so readers of the text do not meet null.
  if (type == RS2VT_TEXT || type == RS2VT_FMTTEXT) out->data.text = const_cast<char *>("");
  return 0;
}

uint16_t LScommitToField(FORMOBJ *field) {
  if (!field || !FFisField(field) || !(field->selFlags & LSR_EDITING)) return 0;
  FORMFIELD *f = FFfield(field);
  VALUEREC v;
  if (uint16_t e = LSfieldValue(field, &v)) return e;
  uint16_t kept = f->valueFlags;
  f->valueFlags |= FVL_READTHROUGH;
  uint16_t e = setFieldValue(f, &v);
  // Restores just the read-through bit to what it was; other flags changed during the call are
  // kept.
  f->valueFlags = uint16_t((f->valueFlags & ~FVL_READTHROUGH) | (kept & FVL_READTHROUGH));
  Rs2FreeValue(&v);
  // After a failed write the editing bit stays, so the commit can be tried again.
  if (!e) field->selFlags &= uint16_t(~LSR_EDITING);
  return e;
}

// Coordinates are relative to the Field's top left corner; the right and bottom edges are already
// outside.
int LSpointInArrow(FORMOBJ *field, int32_t x, int32_t y) {
  if (!field) return 0;
  int32_t w = field->head.width;
  return x >= w - LS_ARROW_WIDTH && x < w && y >= 0 && y < field->head.height;
}

uint16_t LSfillFromTable(FORMOBJ *list, const char *text) {
  FORMLIST *l = LSlist(list);
  if (!text || !*text) {
    LSfreeItems(l);
    LSclearCurrent(l);
    return 0;
  }
  FORMMGR *d = LSdocument(l);
  if (!d) return FMERR_NOTHING;
  char table[256] = "", field[256] = "";
  uint16_t op = 0;
  FMparseSummaryOp(text, table, field, &op);
  // A text that parses as a summary operation is refused, since the fill needs a plain column.
  if (op) return FMERR_BADVALUE;
  if (!*table) return FMERR_BADVALUE;
  uint16_t e = 0;
  TABLELINK *link = FMTABLEFROMNAME(d, table, 0), *temporary = nullptr;
  if (!link && !(link = temporary = openTemporary(d, table, &e))) return e;
  // With no field named, column 1 is used; a column number of 0 from the lookup means the name was
  // not found.
  uint16_t n = 1;
  if (*field && !(n = FMFIELDNUMBER(link, field, 0))) {
    dropTemporary(temporary);
    FMERROR(d, l, FMERR_BADFIELD, FF_SEVERITY_ERROR);
    return FMERR_BADFIELD;
  }
  FORMFIELD *owner = LSowner(l);
  VALUELIST built;
  e = FFvalueListFromTable(link, n, &built, owner ? FFgetFormatId(&owner->obj) : 0);
  // The link is needed just to build the list, so a temporary one is closed here whether or not
  // that succeeded.
  dropTemporary(temporary);
  if (e) return e; // the items stay as they were
  auto set = LSownSlot<RS2_SETPROP>(l, FO_setProperty);
  e = set ? set(l, LSP_ITEMS, 0, &built) : uint16_t{FMERR_NOTHING};
  // The built list belongs to this method and is released whatever the property call answered.
  Rs2FreeValueList(&built);
  return e;
}

} // extern "C"

// LSscrollToRow looks the scroll method up through this slot, so a class that replaces it also
// changes how rows are brought into view.
void LSinstallSelectSlots(OBJCLASS &c) { c.slots[FO_scroll] = P(List_scroll); }
