// The table filter dialog (dialog 219 "Tabellen filtern"): the filter texts
// of every filterable table of a data model, edited on copies of the links'
// filter structures and applied when the user presses OK.
//
// Tables: the top links and the one-to-many details of the model that are
// not internal and whose table information is loaded or can be loaded; a
// model without one shows no dialog (0). Fields: every field but BLOBs,
// fields without rights (2) and the detail link fields of the link; ten
// rows at a time, with a scroll bar beyond ten (range 1 .. fields - 9).
//
// A field text is stored when its edit loses the focus, before OK and
// before a scroll or another table is chosen; a refused text keeps the
// dialog open with the caret before the failing position. OK applies every
// changed table's structure (the link owns it from then on); the first
// failure is posted into the error context and shown, and the dialog stays
// open.
//
// Sorting: a top link shows its indexes (index_lists.cpp) with the chosen
// one selected; the sort box switches between that index and natural
// order, a chosen index puts its key fields first (marked " *"), and
// "Bereich" runs the range dialog (range_dialog.cpp) on an index with key
// fields. A dBASE table may get another index file (edit 249, taken when OK
// is pressed with the focus in it; FMERR_READ when it cannot be opened). A
// detail keeps the index it is linked on: its sort controls stay disabled,
// and so do those of a report's root link, which is read in natural order.
#include "fmfilter.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fieldref.h"
#include "fmneighbours.h"
#include "fmquery.h"
#include "fmwindow.h"
#include "formobj.h"
#include "tablelink.h"

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum : uint16_t {
  DLG_TABLEFILTER = 219,
  IDC_SCROLL = 220,
  IDC_TABLES = 223,
  IDC_FIRSTLABEL = 224, // labels 224, 226 ... 242, edits 225, 227 ... 243
  IDC_SORT = 247,
  IDC_RANGE = 248,
  IDC_INDEXFILE = 249,
  IDC_INDEXFILELABEL = 250,
  IDC_INDEXES = 244,
  IDC_HELPBUTTON = 998,
  HELP_TABLEFILTER = 86,
  ROWS = 10,
  TEXT_MAX = 511,
  DF_APPLYONLY = 0x0004,
};

enum : uint16_t {
  TE_CHANGED = 0x0001,
  TE_ORDERED = 0x0002, // ordered by an index
  TE_NATURAL = 0x0004, // natural order, no index choice
  TE_STORING = 0x0008, // a field text is being stored
  TE_ERROR = 0x0010,
  KEYMARK_MAX = 64,
};

struct TableEntry {
  TABLELINK *link = nullptr;
  FILTERSTRUCT *copy = nullptr;
  std::vector<uint16_t> fields;
  INDEXLIST *indexes = nullptr; // the table's indexes, made when the table is first shown
  uint16_t flags = 0;
  uint16_t withText = 0; // fields with a filter text
};

struct TableFilterState {
  FORMMGR *document;
  HWND owner;
  SRVERRCTX *errors;
  uint16_t applyOnly;
  size_t selected = 0;
  int top = 0; // first field shown in row 1
  std::vector<TableEntry> tables;
};

const char kStateLo[] = "l", kStateHi[] = "h";

TableFilterState *stateOf(HWND dlg) { return reinterpret_cast<TableFilterState *>(GetProp(dlg, kStateLo)); }

uint16_t countTexts(FILTERSTRUCT *f) {
  uint16_t n = 0;
  for (uint16_t i = 1; f && i <= f->fieldCount; ++i) {
    const char *t = FLGETFLDFILTEREXPR(f, i);
    if (t && *t) ++n;
  }
  return n;
}

void collect(TableFilterState &s, TABLELINK *l) {
  for (; l; l = l->next) {
    bool kind = !l->master || (l->linkFlags & TL_ONETOMANY);
    if (kind && !(l->linkFlags & TL_INTERNAL) && ((l->mode & LM_INFOLOADED) || FMOPENTABLE(l, 0) == 0)) {
      TableEntry e;
      e.link = l;
      e.copy = FLGETFILTERSTRUCT(l, FL_LINKFIELDCOUNT);
      if (e.copy) e.copy->flags &= static_cast<uint16_t>(~FS_STALE);
      e.withText = countTexts(e.copy);
      if (l->master || (!l->index.name[0] && !l->index.primary)) e.flags |= TE_NATURAL;
      s.tables.push_back(e);
    }
    collect(s, l->oneToOne);
    collect(s, l->oneToMany);
  }
}

bool isDetailLinkField(TABLELINK *l, uint16_t f) {
  for (uint8_t k = 0; l->master && k < l->pairCount; ++k)
    if (l->detailFields[k] == f) return true;
  return false;
}

bool filterable(TABLELINK *l, uint16_t f) {
  return FMFIELDTYPE(l, f) != ENG_FLD_BLOB && FMFIELDRIGHTS(l, f) != 2 && !isDetailLinkField(l, f);
}

// The index the entry is ordered by, or null in natural order.
const INDEXINFO *orderIndex(TableEntry &e) {
  if (!(e.flags & TE_ORDERED) || !e.copy) return nullptr;
  INDEXINFO *index = nullptr;
  uint16_t flags = 0;
  FLGETFILTERINDEX(e.copy, &flags, &index);
  return index;
}

bool isKeyField(const INDEXINFO *index, uint16_t f) {
  for (uint16_t k = 0; index && k < index->fldsInKey && k < 16; ++k)
    if (index->keyFields[k] == f) return true;
  return false;
}

// The key fields of the chosen index first, then the other filterable fields.
void buildFields(TableEntry &e) {
  if (!e.fields.empty()) return;
  const INDEXINFO *index = orderIndex(e);
  for (uint16_t k = 0; index && k < index->fldsInKey && k < 16; ++k)
    if (index->keyFields[k] >= 1 && index->keyFields[k] <= e.link->props.fieldCount &&
        filterable(e.link, index->keyFields[k]))
      e.fields.push_back(index->keyFields[k]);
  for (uint16_t f = 1; f <= e.link->props.fieldCount; ++f)
    if (!isKeyField(index, f) && filterable(e.link, f)) e.fields.push_back(f);
}

std::string listText(const TableEntry &e) {
  char name[128] = {0};
  FMlinkDisplayName(e.link, name, sizeof name - 1, 0);
  return std::string(e.withText ? "*" : " ") + " " + name;
}

void fillTableList(HWND dlg, TableFilterState &s) {
  SendDlgItemMessage(dlg, IDC_TABLES, LB_RESETCONTENT, 0, 0);
  for (const TableEntry &e : s.tables) {
    std::string t = listText(e);
    SendDlgItemMessage(dlg, IDC_TABLES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  SendDlgItemMessage(dlg, IDC_TABLES, LB_SETCURSEL, s.selected, 0);
}

void showRows(HWND dlg, TableFilterState &s) {
  TableEntry &e = s.tables[s.selected];
  for (int r = 0; r < ROWS; ++r) {
    int label = IDC_FIRSTLABEL + 2 * r, edit = label + 1;
    size_t i = static_cast<size_t>(s.top + r);
    bool used = i < e.fields.size();
    ShowWindow(GetDlgItem(dlg, label), used ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dlg, edit), used ? SW_SHOW : SW_HIDE);
    if (!used) continue;
    const char *name = FMNAMEOFFIELD(e.link, e.fields[i]);
    std::string shown = name ? name : "";
    if (isKeyField(orderIndex(e), e.fields[i])) shown += " *";
    SetDlgItemText(dlg, label, shown.c_str());
    const char *text = e.copy ? FLGETFLDFILTEREXPR(e.copy, e.fields[i]) : nullptr;
    SetDlgItemText(dlg, edit, text ? text : "");
  }
  int n = static_cast<int>(e.fields.size());
  HWND bar = GetDlgItem(dlg, IDC_SCROLL);
  ShowWindow(bar, n > ROWS ? SW_SHOW : SW_HIDE);
  if (n > ROWS) {
    SetScrollRange(bar, SB_CTL, 1, n - (ROWS - 1), FALSE);
    SetScrollPos(bar, SB_CTL, s.top + 1, TRUE);
  }
}

void enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }

bool isReportRoot(const TableFilterState &s, const TABLELINK *l) {
  return s.document && (s.document->docFlags & DF_REPORT) && l == s.document->dataModel;
}

// Fills list 244 with the entry's index descriptions; the selected row.
int fillIndexList(HWND dlg, TableEntry &e) {
  SendDlgItemMessage(dlg, IDC_INDEXES, LB_RESETCONTENT, 0, 0);
  if (!e.indexes) return -1;
  for (uint16_t i = 0; i < e.indexes->count; ++i) {
    char text[128] = {0};
    FMindexDescription(e.link, &e.indexes->index[i], text, sizeof text);
    SendDlgItemMessage(dlg, IDC_INDEXES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  const INDEXINFO *index = nullptr;
  if (e.copy) {
    INDEXINFO *chosen = nullptr;
    uint16_t flags = 0;
    FLGETFILTERINDEX(e.copy, &flags, &chosen);
    index = chosen;
  }
  for (uint16_t i = 0; index && i < e.indexes->count; ++i)
    if (FMsameIndex(e.link, &e.indexes->index[i], index)) {
      e.indexes->position = i;
      SendDlgItemMessage(dlg, IDC_INDEXES, LB_SETCURSEL, i, 0);
      return i;
    }
  return -1;
}

uint16_t indexChoice(TableEntry &e) {
  uint16_t flags = 0;
  if (!e.copy || FLGETFILTERINDEX(e.copy, &flags, nullptr)) return FS_NOINDEX;
  return flags & FS_INDEXMASK;
}

bool hasKeyFields(const INDEXINFO *i) { return i && i->fldsInKey > 0; }

// The sort state, the index list and the buttons of the selected table.
void showSorting(HWND dlg, TableFilterState &s) {
  TableEntry &e = s.tables[s.selected];
  uint16_t choice = indexChoice(e);
  bool sorting = choice == FS_KEEPINDEX || choice == FS_OWNINDEX;
  bool detail = e.link->master != nullptr, report = isReportRoot(s, e.link);
  if (report || (detail && (e.flags & TE_NATURAL))) sorting = false;
  if (!detail && !report && !e.indexes) {
    if (uint16_t err = FMindexList(e.link, &e.indexes)) {
      SrvErrorPost(s.errors, err, 1);
      SrvErrorShow(s.errors, 1);
    }
  }
  int row = fillIndexList(dlg, e);
  if (!detail && !report && row < 0 && e.copy) {
    // The current index is not among the table's: natural order.
    FLSETFILTERINDEX(e.copy, FS_LEAVEINDEX, nullptr);
    sorting = false;
  }
  e.flags = static_cast<uint16_t>(sorting ? (e.flags | TE_ORDERED) : (e.flags & ~TE_ORDERED));
  CheckDlgButton(dlg, IDC_SORT, sorting ? BST_CHECKED : BST_UNCHECKED);
  bool own = !detail && !report && row >= 0;
  enable(dlg, IDC_SORT, own);
  enable(dlg, IDC_INDEXES, own && sorting);
  enable(dlg, IDC_RANGE, own && sorting && hasKeyFields(orderIndex(e)));
  bool dbase = own && FMISXBASE(e.link);
  enable(dlg, IDC_INDEXFILE, dbase);
  enable(dlg, IDC_INDEXFILELABEL, dbase);
  if (detail && sorting) {
    // The index a detail is linked on, described.
    char text[128] = {0};
    FMindexDescription(e.link, &e.link->index, text, sizeof text);
    SendDlgItemMessage(dlg, IDC_INDEXES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessage(dlg, IDC_INDEXES, LB_SETCURSEL, 0, 0);
  }
}

void showTable(HWND dlg, TableFilterState &s) {
  TableEntry &e = s.tables[s.selected];
  showSorting(dlg, s);
  buildFields(e);
  s.top = 0;
  showRows(dlg, s);
}

// A new order for the entry: its field list follows the key fields.
void reorder(HWND dlg, TableFilterState &s) {
  TableEntry &e = s.tables[s.selected];
  e.flags |= TE_CHANGED;
  e.fields.clear();
  showTable(dlg, s);
}

// Stores the text of an edit row; false when the text is refused (the
// dialog then keeps the focus and the caret on it).
bool storeRow(HWND dlg, TableFilterState &s, int row) {
  TableEntry &e = s.tables[s.selected];
  size_t i = static_cast<size_t>(s.top + row);
  if (row < 0 || row >= ROWS || i >= e.fields.size() || !e.copy) return true;
  char buf[TEXT_MAX + 1] = {0};
  GetDlgItemText(dlg, IDC_FIRSTLABEL + 2 * row + 1, buf, sizeof buf);
  std::string text = buf;
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  const char *now = FLGETFLDFILTEREXPR(e.copy, e.fields[i]);
  if (text == (now ? now : "")) return true;
  uint16_t pos = 0;
  if (FLSETFLDFILTEREXPR(e.copy, s.errors, e.fields[i], text.c_str(), &pos) != 0) {
    HWND edit = GetDlgItem(dlg, IDC_FIRSTLABEL + 2 * row + 1);
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), 1);
    int at = pos ? pos - 1 : 0;
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(at), at);
    e.flags |= TE_ERROR;
    return false;
  }
  e.flags = static_cast<uint16_t>((e.flags | TE_CHANGED) & ~TE_ERROR);
  uint16_t before = e.withText;
  e.withText = countTexts(e.copy);
  if ((before == 0) != (e.withText == 0)) fillTableList(dlg, s);
  return true;
}

bool storeAll(HWND dlg, TableFilterState &s) {
  for (int r = 0; r < ROWS; ++r)
    if (!storeRow(dlg, s, r)) return false;
  return true;
}

void scroll(HWND dlg, TableFilterState &s, int code, int pos) {
  if (!storeAll(dlg, s)) return;
  int n = static_cast<int>(s.tables[s.selected].fields.size()), last = std::max(0, n - ROWS);
  int top = s.top;
  switch (code) {
  case SB_LINEUP: --top; break;
  case SB_LINEDOWN: ++top; break;
  case SB_PAGEUP: top -= ROWS; break;
  case SB_PAGEDOWN: top += ROWS; break;
  case SB_TOP: top = 0; break;
  case SB_BOTTOM: top = last; break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK: top = pos - 1; break;
  default: return;
  }
  s.top = std::clamp(top, 0, last);
  showRows(dlg, s);
}

// List 244: the chosen index becomes the structure's.
void selectIndex(HWND dlg, TableFilterState &s) {
  TableEntry &e = s.tables[s.selected];
  int sel = static_cast<int>(SendDlgItemMessage(dlg, IDC_INDEXES, LB_GETCURSEL, 0, 0));
  if (!e.indexes || !e.copy || sel < 0 || sel >= e.indexes->count || !storeAll(dlg, s)) return;
  e.indexes->position = static_cast<uint16_t>(sel);
  FLSETFILTERINDEX(e.copy, FS_OWNINDEX, &e.indexes->index[sel]);
  reorder(dlg, s);
}

// Box 247: the list's index, or natural order.
void toggleSort(HWND dlg, TableFilterState &s) {
  TableEntry &e = s.tables[s.selected];
  if (!e.copy || !storeAll(dlg, s)) return;
  if (IsDlgButtonChecked(dlg, IDC_SORT) == BST_CHECKED && e.indexes && e.indexes->count) {
    uint16_t at = e.indexes->position < e.indexes->count ? e.indexes->position : 0;
    FLSETFILTERINDEX(e.copy, FS_OWNINDEX, &e.indexes->index[at]);
  } else {
    FLSETFILTERINDEX(e.copy, FS_NOINDEX, nullptr);
  }
  reorder(dlg, s);
}

// "Bereich": the range dialog on the entry's structure.
void editRange(HWND dlg, TableFilterState &s) {
  TableEntry &e = s.tables[s.selected];
  if (!e.copy || !storeAll(dlg, s)) return;
  FLRANGEDIALOG range{e.link, e.copy, s.owner};
  if (FMrangeDialog(&range, dlg, dlg) == 0) e.flags |= TE_CHANGED;
  showTable(dlg, s);
}

// OK with the focus in edit 249: another index file of a dBASE table.
// True when the edit held a name (the dialog then stays open).
bool takeIndexFile(HWND dlg, TableFilterState &s) {
  HWND edit = GetDlgItem(dlg, IDC_INDEXFILE);
  char name[SRV_MAXPATH] = {0}, engineName[SRV_MAXPATH] = {0};
  if (GetFocus() != edit || GetWindowText(edit, name, sizeof name) <= 0) return false;
  TableEntry &e = s.tables[s.selected];
  SrvNameToEngine(name, engineName);
  uint16_t err = e.link->cursor ? EngOpenIndexFile(e.link->cursor, engineName, 0) : uint16_t(FMERR_READ);
  if (err) err = FMERR_READ;
  if (!err) err = EngGetCurProps(e.link->cursor, &e.link->props);
  if (!err) {
    SrvFree(e.indexes);
    e.indexes = nullptr;
    err = FMindexList(e.link, &e.indexes);
  }
  if (err) {
    SrvErrorPost(s.errors, err, 1);
    SrvErrorShow(s.errors, 1);
    return true;
  }
  fillIndexList(dlg, e);
  SetWindowText(edit, "");
  SetFocus(GetDlgItem(dlg, IDC_INDEXES));
  return true;
}

void ok(HWND dlg, TableFilterState &s) {
  if (takeIndexFile(dlg, s)) return;
  if (!storeAll(dlg, s)) return;
  for (TableEntry &e : s.tables) {
    if (!(e.flags & TE_CHANGED) || !e.copy) continue;
    uint16_t pos = 0;
    uint16_t r = FLAPPLYFILTERSTRUCT(e.link, e.link->document, s.applyOnly, e.copy, &pos);
    if (r) {
      SrvErrorPost(s.errors, r, 1);
      SrvErrorShow(s.errors, 1);
      return;
    }
    e.copy = nullptr; // the link's now
    e.flags &= static_cast<uint16_t>(~TE_CHANGED);
  }
  EndDialog(dlg, 1);
}

int tableFilterProc(HWND dlg, unsigned message, uintptr_t wParam, intptr_t lParam) {
  TableFilterState *s = stateOf(dlg);
  switch (message) {
  case WM_INITDIALOG:
    SrvInitDialog(dlg);
    SetProp(dlg, kStateLo, reinterpret_cast<HANDLE>(lParam));
    SetProp(dlg, kStateHi, reinterpret_cast<HANDLE>(uintptr_t(1)));
    s = reinterpret_cast<TableFilterState *>(lParam);
    for (int r = 0; r < ROWS; ++r) SendDlgItemMessage(dlg, IDC_FIRSTLABEL + 2 * r + 1, EM_LIMITTEXT, 255, 0);
    fillTableList(dlg, *s);
    showTable(dlg, *s);
    return 1;
  case WM_VSCROLL:
    // wParam the code, the thumb position in the low word of lParam.
    if (s) scroll(dlg, *s, LOWORD(wParam), static_cast<int16_t>(LOWORD(lParam)));
    return 1;
  case WM_COMMAND: {
    // A control's notification code is in the high word of lParam.
    int id = LOWORD(wParam), code = HIWORD(lParam);
    if (!s) return 0;
    if (id == IDOK) return ok(dlg, *s), 1;
    if (id == IDCANCEL) return EndDialog(dlg, 0), 1;
    if (id == IDC_HELPBUTTON) return SendMessage(s->owner, HM_SHOWHELP, 0, HELP_TABLEFILTER), 1;
    if (id == IDC_INDEXES && code == LBN_SELCHANGE) return selectIndex(dlg, *s), 1;
    if (id == IDC_SORT && code == BN_CLICKED) return toggleSort(dlg, *s), 1;
    if (id == IDC_RANGE && code == BN_CLICKED) return editRange(dlg, *s), 1;
    if (id == IDC_TABLES && code == LBN_SELCHANGE) {
      int sel = static_cast<int>(SendDlgItemMessage(dlg, IDC_TABLES, LB_GETCURSEL, 0, 0));
      if (sel >= 0 && static_cast<size_t>(sel) < s->tables.size() && storeAll(dlg, *s)) {
        s->selected = static_cast<size_t>(sel);
        showTable(dlg, *s);
      }
      return 1;
    }
    if (code == EN_KILLFOCUS && id > IDC_FIRSTLABEL && id <= IDC_FIRSTLABEL + 2 * ROWS &&
        (id - IDC_FIRSTLABEL) % 2)
      storeRow(dlg, *s, (id - IDC_FIRSTLABEL - 1) / 2);
    return 0;
  }
  case HM_HELPREQUEST:
    if (s) SendMessage(s->owner, HM_SHOWHELP, 0, HELP_TABLEFILTER);
    return 1;
  }
  return 0;
}

// The dialog over a model (owner: the window the dialog belongs to; the
// error context is the document's, else the window's session).
uint16_t tableFilterDialog(FORMMGR *document, HWND owner, TABLELINK *root, uint16_t applyOnly) {
  if (!root) return 0;
  TableFilterState s{document, owner, document ? document->sessionRecord : SrvSessionOfWindow(owner),
                     applyOnly};
  collect(s, root);
  TABLELINK *top = FLTOPOFVTUPLE(root);
  for (size_t i = 0; i < s.tables.size(); ++i)
    if (s.tables[i].link == top) s.selected = i;
  int r = 0;
  if (!s.tables.empty())
    r = SrvRunDialog(reinterpret_cast<HINSTANCE>(FMinstance), 0, DLG_TABLEFILTER, owner, tableFilterProc,
                     reinterpret_cast<intptr_t>(&s));
  for (TableEntry &e : s.tables) {
    FLFREEFILTERSTRUCT(e.copy);
    SrvFree(e.indexes);
  }
  if (document && r == 1) FMDIRTYDESIGN(document);
  // The document's extent follows what its tables now show, either way.
  if (document)
    if (auto extent = Rs2Slot<RS2_SETEXTENT>(document->head.cls, SLOT_Form_setExtent))
      extent(document, nullptr, nullptr, 1);
  return r == 1 ? 1 : 0;
}

} // namespace

extern "C" uint16_t FMTABLEFILTERDLG(FORMMGR *document) {
  if (!document) return 0;
  return tableFilterDialog(document, reinterpret_cast<HWND>(document->hostWindow), document->dataModel,
                           (document->docFlags & DF_APPLYONLY) ? 1 : 0);
}
