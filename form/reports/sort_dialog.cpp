// The dialog "Datensatzabschnitt sortieren" (dialog 210): the record
// band's sort order is edited on a working copy, list 213, against the
// fields still available, list 258; OK stores the copy in the band,
// Cancel leaves the band as it was. Each line of the order shows "+ " or
// "- " and the field's display text. Entries of links with link flag 0x08
// always sort ascending.
#include "fmreport.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "tablelink.h"

#include <srv.h>
#include <hostmsg.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum : int {
  ID_FIELDS = 258,
  ID_ADD = 207,
  ID_REMOVE = 211,
  ID_CLEAR = 212,
  ID_ORDER = 213,
  ID_DIRECTION = 214,
  ID_UP = 216,
  ID_DOWN = 217,
  ID_HELP = 998,
  HELP_SORT = 330,
  NAME_MAX = 144,
};
enum : uint16_t { TL_ASCENDINGONLY = 0x0008, NAME_FLAGS = 2208 };

// Row i of list 258 or 213 stands for element i of fields or order, so a change to either vector
// has to be followed by fill. The object lives in RMsortDialog while the dialog runs.
struct SortState {
  FORMMGR *d;
  std::vector<FIELDREF> order, fields;
};

HWND item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
intptr_t send(HWND dlg, int id, unsigned msg, uintptr_t w = 0, intptr_t l = 0) {
  return SendDlgItemMessage(dlg, id, msg, w, l);
}

// An entry without a link may be sorted either way.
bool ascendingOnly(const FIELDREF &f) { return f.link && (f.link->linkFlags & TL_ASCENDINGONLY); }

std::string nameOf(const FIELDREF &f) {
  char text[NAME_MAX + 2] = {0};
  FMfieldRefDisplayName(&f, text, NAME_MAX, NAME_FLAGS);
  return text;
}
std::string lineOf(const FIELDREF &f) { return std::string(f.sortDescending ? "- " : "+ ") + nameOf(f); }

// Returns the selected rows in ascending order; callers take front() as the topmost and back() as
// the lowest. LB_GETSELCOUNT answers a negative number for a single-selection list.
std::vector<int> selected(HWND dlg, int id) {
  intptr_t n = send(dlg, id, LB_GETSELCOUNT);
  if (n < 0) {
    // A list of single selection: its current item.
    intptr_t cur = send(dlg, id, LB_GETCURSEL);
    return cur >= 0 ? std::vector<int>{int(cur)} : std::vector<int>{};
  }
  std::vector<int> out(static_cast<size_t>(n));
  if (n > 0) send(dlg, id, LB_GETSELITEMS, uintptr_t(n), reinterpret_cast<intptr_t>(out.data()));
  std::sort(out.begin(), out.end());
  return out;
}

// Resetting a list drops its selection too, so callers read selected() before this call and mark
// rows again after it.
void fill(HWND dlg, const SortState &s) {
  send(dlg, ID_FIELDS, LB_RESETCONTENT);
  for (const FIELDREF &f : s.fields)
    send(dlg, ID_FIELDS, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(nameOf(f).c_str()));
  send(dlg, ID_ORDER, LB_RESETCONTENT);
  for (const FIELDREF &f : s.order)
    send(dlg, ID_ORDER, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(lineOf(f).c_str()));
}

void selectRows(HWND dlg, int id, const std::vector<int> &rows) {
  // Row -1 addresses the whole list; without this the new rows would join those already marked.
  send(dlg, id, LB_SETSEL, 0, -1);
  for (int r : rows) send(dlg, id, LB_SETSEL, 1, r);
}

void updateButtons(HWND dlg, const SortState &s) {
  std::vector<int> sel = selected(dlg, ID_ORDER);
  int n = int(s.order.size());
  bool one = sel.size() == 1;
  // sel[0] is read only after one has shown that it exists.
  EnableWindow(item(dlg, ID_DIRECTION), one && !ascendingOnly(s.order[size_t(sel[0])]));
  EnableWindow(item(dlg, ID_REMOVE), !sel.empty());
  // A selection moves as a whole or not at all: of four entries, rows {1, 3} may go up but not
  // down, because row 3 is the last.
  EnableWindow(item(dlg, ID_UP), n > 1 && !sel.empty() && sel.front() > 0 && sel.back() > 0);
  EnableWindow(item(dlg, ID_DOWN), n > 1 && !sel.empty() && sel.front() < n - 1 && sel.back() < n - 1);
  EnableWindow(item(dlg, ID_CLEAR), n > 0);
  EnableWindow(item(dlg, ID_ADD), !selected(dlg, ID_FIELDS).empty());
}

void add(HWND dlg, SortState &s) {
  std::vector<int> pick = selected(dlg, ID_FIELDS), at = selected(dlg, ID_ORDER);
  if (pick.empty()) return;
  // New entries go below the lowest selected row, or at the end when none is selected. With row 1
  // of three selected and two fields picked, pos is 2 and the fields land in rows 2 and 3.
  size_t pos = at.empty() ? s.order.size() : size_t(at.back()) + 1;
  std::vector<int> inserted;
  for (size_t k = 0; k < pick.size(); ++k) {
    FIELDREF f = s.fields[size_t(pick[k])];
    // An entry taken out of the order keeps its direction while it sits in fields, so it is reset
    // here and starts ascending.
    f.sortDescending = 0;
    s.order.insert(s.order.begin() + long(pos + k), f);
    inserted.push_back(int(pos + k));
  }
  // Erasing from the highest index down keeps the remaining indices in pick valid. It waits until
  // the loop above has copied the fields, since that loop uses the same indices.
  for (size_t k = pick.size(); k-- > 0;) s.fields.erase(s.fields.begin() + pick[k]);
  fill(dlg, s);
  if (!s.fields.empty()) send(dlg, ID_FIELDS, LB_SETSEL, 1, 0);
  selectRows(dlg, ID_ORDER, inserted);
  updateButtons(dlg, s);
  SetFocus(item(dlg, ID_FIELDS));
}

void removeAll(HWND dlg, SortState &s) {
  for (FIELDREF &f : s.order) s.fields.push_back(f);
  s.order.clear();
  fill(dlg, s);
  updateButtons(dlg, s);
}

void remove(HWND dlg, SortState &s) {
  std::vector<int> sel = selected(dlg, ID_ORDER);
  if (sel.empty()) return;
  // Leaves at least one entry for the code below, so the row computed for next is never -1.
  if (sel.size() == s.order.size()) return removeAll(dlg, s);
  for (int r : sel) s.fields.push_back(s.order[size_t(r)]);
  for (size_t k = sel.size(); k-- > 0;) s.order.erase(s.order.begin() + sel[k]);
  fill(dlg, s);
  // Selects the row that moved up into the first gap, or the last row if the gap was at the end:
  // removing rows 3 and 4 of five gives min(3, 2) = 2.
  int next = std::min(sel.front(), int(s.order.size()) - 1);
  selectRows(dlg, ID_ORDER, {next});
  updateButtons(dlg, s);
  SetFocus(item(dlg, ID_FIELDS));
}

void toggleDirection(HWND dlg, SortState &s) {
  std::vector<int> sel = selected(dlg, ID_ORDER);
  if (sel.size() != 1) return;
  FIELDREF &f = s.order[size_t(sel[0])];
  // A double click on the list gets here even while the direction button is disabled, so the
  // ascending-only rule is enforced again.
  f.sortDescending = ascendingOnly(f) ? 0 : !f.sortDescending;
  fill(dlg, s);
  selectRows(dlg, ID_ORDER, sel);
  updateButtons(dlg, s);
}

void move(HWND dlg, SortState &s, int by) {
  std::vector<int> sel = selected(dlg, ID_ORDER);
  if (sel.empty()) return;
  // Moving down starts with the lowest row. For rows {1, 2}, 2 goes to 3 and then 1 to 2; in
  // ascending order the second swap would pick up the entry just moved.
  if (by > 0) std::reverse(sel.begin(), sel.end());
  for (int &r : sel) {
    int to = r + by;
    // The row nearest the edge comes first, so this return is taken before anything has been
    // swapped.
    if (to < 0 || to >= int(s.order.size())) return;
    std::swap(s.order[size_t(r)], s.order[size_t(to)]);
    r = to;
  }
  fill(dlg, s);
  selectRows(dlg, ID_ORDER, sel);
  updateButtons(dlg, s);
  SetFocus(item(dlg, ID_ORDER));
}

// Gives null before WM_INITDIALOG and after end, as both properties are then missing; sortProc
// leaves such messages unhandled.
SortState *stateOf(HWND dlg) {
  auto lo = reinterpret_cast<uintptr_t>(GetProp(dlg, "l")),
       hi = reinterpret_cast<uintptr_t>(GetProp(dlg, "h"));
  return reinterpret_cast<SortState *>((hi << 16) | (lo & 0xFFFF));
}

// The pointer is split into its low 16 bits and the rest; stateOf must join them in the same way.
void keepState(HWND dlg, SortState *s) {
  auto v = reinterpret_cast<uintptr_t>(s);
  SetProp(dlg, "l", reinterpret_cast<HANDLE>(v & 0xFFFF));
  SetProp(dlg, "h", reinterpret_cast<HANDLE>(v >> 16));
}

int end(HWND dlg, int result) {
  RemoveProp(dlg, "l");
  RemoveProp(dlg, "h");
  EndDialog(dlg, result);
  return 1;
}

int command(HWND dlg, SortState &s, int id, int code) {
  switch (id) {
  case IDOK: return end(dlg, 1);
  case IDCANCEL: return end(dlg, 0);
  case ID_FIELDS:
    if (code == LBN_DBLCLK)
      add(dlg, s);
    else if (code == LBN_SELCHANGE)
      updateButtons(dlg, s);
    return 1;
  case ID_ORDER:
    if (code == LBN_DBLCLK)
      toggleDirection(dlg, s);
    else if (code == LBN_SELCHANGE)
      updateButtons(dlg, s);
    return 1;
  case ID_ADD: add(dlg, s); return 1;
  case ID_REMOVE: remove(dlg, s); return 1;
  case ID_CLEAR: removeAll(dlg, s); return 1;
  case ID_DIRECTION: toggleDirection(dlg, s); return 1;
  case ID_UP: move(dlg, s, -1); return 1;
  case ID_DOWN: move(dlg, s, 1); return 1;
  case ID_HELP: SendMessage(reinterpret_cast<HWND>(s.d->hostWindow), HM_SHOWHELP, 0, HELP_SORT); return 1;
  default: return 0;
  }
}

int sortProc(HWND dlg, unsigned msg, uintptr_t w, intptr_t l) {
  if (msg == WM_INITDIALOG) {
    SrvInitDialog(dlg);
    auto *s = reinterpret_cast<SortState *>(l);
    keepState(dlg, s);
    // Corrects directions in the working copy; the band receives them only through OK.
    for (FIELDREF &f : s->order)
      if (ascendingOnly(f)) f.sortDescending = 0;
    fill(dlg, *s);
    EnableWindow(item(dlg, ID_CLEAR), !s->order.empty());
    for (int id : {ID_ADD, ID_REMOVE, ID_UP, ID_DOWN, ID_DIRECTION}) EnableWindow(item(dlg, id), 0);
    return 1;
  }
  SortState *s = stateOf(dlg);
  if (!s) return 0;
  // The control's notification code comes in the high word of lParam.
  if (msg == WM_COMMAND) return command(dlg, *s, int(LOWORD(w)), int(HIWORD(l)));
  if (msg == HM_HELPREQUEST) return command(dlg, *s, ID_HELP, 0);
  return 0;
}

// The copy is made before the old list is freed, so on SRVERR_NOMEM the band still has its former
// order.
uint16_t store(FMBAND *band, const std::vector<FIELDREF> &order) {
  if (order.empty()) {
    RMfreeSortList(band->sortList);
    band->sortList = nullptr;
    return 0;
  }
  RMSORTLIST l{static_cast<uint16_t>(order.size()), const_cast<FIELDREF *>(order.data())};
  RMSORTLIST *copy = RMcopySortList(&l);
  if (!copy) return SRVERR_NOMEM;
  RMfreeSortList(band->sortList);
  band->sortList = copy;
  return 0;
}

} // namespace

// Returns 0 after Cancel as well as after a stored order, so a caller can't tell them apart by the
// result. The design is marked changed only once store has succeeded.
uint16_t RMsortDialog(FMBAND *band) {
  FORMMGR *d = band ? FOdocumentOf(band) : nullptr;
  if (!d || !d->dataModel) return FMERR_NOSORTTABLE;
  if (d->dataModel->oneToOne && RMlookupTreeHasXBase(d->dataModel->oneToOne)) return FMERR_QDDBASEMASTER;
  SortState s{d, {}, {}};
  if (band->sortList)
    s.order.assign(band->sortList->entries, band->sortList->entries + band->sortList->count);
  // Passing the band's list as leaveOut keeps a field from appearing in both lists at the start.
  s.fields = RMsortableFields(d->dataModel, d, band->sortList);
  int r = SrvRunDialog(reinterpret_cast<HINSTANCE>(FMinstance), 0, RMS_SORT_DIALOG,
                       reinterpret_cast<HWND>(d->hostWindow), sortProc, reinterpret_cast<intptr_t>(&s));
  if (r != 1) return 0;
  uint16_t e = store(band, s.order);
  if (!e) FMDIRTYDESIGN(d);
  return e;
}
