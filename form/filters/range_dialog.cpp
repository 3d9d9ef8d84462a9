// range_dialog.cpp - the range dialog (dialog 700 "Wertebereich für Index
// festlegen"): the explicit range of a filter structure on the structure's
// index, as exact values of the leading key fields (rows 721-725, a sixth
// value in the hidden row 726) and, in range mode (check box 711), a low
// (706) and a high (707) value of the key field in the range row, which
// take the place of that row's edit and the next row's. A text key field
// in range mode may match by its leading characters (709).
//
// Window properties: the state under "LPTR"/"HPTR", the index list under
// "LIDX"/"IDX" (each a pointer split in two halves), the range row under
// "LAST EDIT" (outside range mode the row edit that last lost the focus).
//
// OK takes the rows from row 1 until the first empty one; every value is
// put into a blank record of the table as the range will be, so a value
// that does not fit its key field keeps the dialog open with the reason
// in text 714; so does a filled row after an empty one (string 747). The
// range is stored with FLSETORDERRANGE and the dialog ends with 0. Cancel
// ends with FMERR_CANCELLED. An index list that cannot be made ends the dialog at
// once with the engine's code. Errors other than the cancel code are posted
// into the window's error context.
#include "fmfilter.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmneighbours.h"
#include "fmrecord.h"
#include "range_texts.h"
#include "tablelink.h"

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The key put of the range layer: the link's range texts as key buffers.
extern "C" uint16_t FMbuildRangeKeys(TABLELINK *l, void **low, void **high, uint16_t *partial,
                                     uint16_t *count);

namespace {

enum : uint16_t {
  DLG_RANGE = 700,
  IDC_LOW = 706,
  IDC_HIGH = 707,
  IDC_HIGHLABEL = 708,
  IDC_PARTIAL = 709,
  IDC_RANGEMODE = 711,
  IDC_HINT = 714,
  IDC_INDEXTEXT = 716,
  IDC_FIRSTEDIT = 721, // rows 721 .. 726
  IDC_FIRSTLABEL = 731,
  IDC_HELPBUTTON = 998,
  ROWS_ALL = 6, // FL_RANGEROWS and the hidden sixth row
  DESCRIPTION_MAX = 82,
  STR_HINT_HIGH = 740,
  STR_HINT_LOW = 741,
  STR_HINT_PARTIAL = 744,
  STR_HINT_RANGEMODE = 745,
  STR_HINT_VALUE = 746,
  STR_EMPTYROW = 747, // "Für das Feld %d kann kein leerer Wert angegeben werden."
  STR_INDEXUNUSABLE = 750,
  BN_NOTIFY3 = 3, // button notifications that show a button's hint
  BN_NOTIFY4 = 4,
};

const char kLastEdit[] = "LAST EDIT";
const char *const kPairs[][2] = {{"LPTR", "HPTR"}, {"LIDX", "IDX"}};

struct RangeRun {
  FLRANGEDIALOG *state;
  uint16_t result = FMERR_CANCELLED;
};

RangeRun *runOf(HWND dlg) { return static_cast<RangeRun *>(FMgetPropPair(dlg, FL_PROP_STATE)); }
INDEXLIST *listOf(HWND dlg) { return static_cast<INDEXLIST *>(FMgetPropPair(dlg, FL_PROP_INDEXLIST)); }

const INDEXINFO *chosenIndex(HWND dlg) {
  INDEXLIST *l = listOf(dlg);
  return l && l->position < l->count ? &l->index[l->position] : nullptr;
}

bool noIndexEntry(const INDEXINFO *i) { return !i || !i->fldsInKey; }

// Rows that stand for key fields (at most six: five shown, one hidden).
int keyRows(HWND dlg) {
  const INDEXINFO *i = chosenIndex(dlg);
  return i ? std::min<int>(i->fldsInKey, ROWS_ALL) : 0;
}

int lastEdit(HWND dlg) { return static_cast<int>(reinterpret_cast<intptr_t>(GetProp(dlg, kLastEdit))); }
void setLastEdit(HWND dlg, int row) { SetProp(dlg, kLastEdit, reinterpret_cast<HANDLE>(intptr_t(row))); }

std::string editText(HWND dlg, int id) {
  char buf[FL_RANGEVALUEMAX + 1] = {0};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}
std::string rowText(HWND dlg, int row) { return editText(dlg, IDC_FIRSTEDIT + row - 1); }
void setRowText(HWND dlg, int row, const std::string &t) {
  SetDlgItemText(dlg, IDC_FIRSTEDIT + row - 1, t.c_str());
}

std::string resourceText(uint16_t id) {
  char buf[256] = {0};
  FMloadString(id, buf, sizeof buf - 1);
  return buf;
}

void showHint(HWND dlg, uint16_t id) { SetDlgItemText(dlg, IDC_HINT, resourceText(id).c_str()); }

bool rangeMode(HWND dlg) { return IsDlgButtonChecked(dlg, IDC_RANGEMODE) == BST_CHECKED; }

// The key field the range row stands for (0 when none).
uint16_t rangeField(HWND dlg, int row) {
  const INDEXINFO *i = chosenIndex(dlg);
  return i && row >= 1 && row <= i->fldsInKey ? i->keyFields[row - 1] : 0;
}

bool isTextField(TABLELINK *link, uint16_t field) {
  const FLDDESC *d = field ? FMFLDDESC(link, field) : nullptr;
  return d && d->type == ENG_FLD_ZSTRING;
}

// The place of a control in the dialog's client coordinates.
RECT placeOf(HWND dlg, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dlg, id), &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(dlg, &a);
  ScreenToClient(dlg, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

void moveOnto(HWND dlg, int id, int placeId) {
  RECT r = placeOf(dlg, placeId);
  MoveWindow(GetDlgItem(dlg, id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void show(HWND dlg, int id, bool on) { ShowWindow(GetDlgItem(dlg, id), on ? SW_SHOW : SW_HIDE); }

// Labels, rows and the range controls for the chosen index and mode.
void FMrangeLayout(HWND dlg) {
  RangeRun *run = runOf(dlg);
  TABLELINK *link = run->state->link;
  const INDEXINFO *index = chosenIndex(dlg);
  bool none = noIndexEntry(index);
  bool ranged = !none && rangeMode(dlg);
  if (none) CheckDlgButton(dlg, IDC_RANGEMODE, BST_UNCHECKED);
  int keys = keyRows(dlg), row = ranged ? std::clamp(lastEdit(dlg), 1, std::max(1, keys)) : 0;
  for (int r = 1; r <= FL_RANGEROWS; ++r) {
    int label = IDC_FIRSTLABEL + r - 1, edit = IDC_FIRSTEDIT + r - 1;
    uint16_t field = r <= keys ? index->keyFields[r - 1] : 0;
    if (field) {
      const char *name = FMNAMEOFFIELD(link, field);
      SetDlgItemText(dlg, label, name ? name : "");
      EnableWindow(GetDlgItem(dlg, label), FMFIELDRIGHTS(link, field) == 0);
    }
    bool shown = field && (!ranged || r < row);
    show(dlg, label, shown || (ranged && r == row));
    show(dlg, edit, shown);
  }
  show(dlg, IDC_FIRSTEDIT + int(FL_RANGEROWS), false); // the sixth value stays hidden
  show(dlg, IDC_FIRSTLABEL + int(FL_RANGEROWS), false);
  if (ranged) {
    moveOnto(dlg, IDC_LOW, IDC_FIRSTEDIT + row - 1);
    moveOnto(dlg, IDC_HIGH, IDC_FIRSTEDIT + row);
    moveOnto(dlg, IDC_HIGHLABEL, IDC_FIRSTLABEL + row);
  }
  for (int id : {IDC_LOW, IDC_HIGH, IDC_HIGHLABEL}) show(dlg, id, ranged);
  show(dlg, IDC_RANGEMODE, !none);
  show(dlg, IDC_PARTIAL, ranged && isTextField(link, rangeField(dlg, row)));
}

// The structure's explicit range split into its texts.
std::vector<std::string> rangeTexts(FILTERSTRUCT *filter, uint16_t *flag) {
  char *text = nullptr;
  uint16_t length = 0;
  if (FLGETORDERRANGE(filter, &text, &length, flag) || !text) return {};
  std::vector<std::string> v = FMsplitRangeTexts(text, length);
  SrvFree(text);
  return v;
}

// Fills the rows, the bounds and the two boxes from the structure's range.
void fillFromRange(HWND dlg, FILTERSTRUCT *filter) {
  uint16_t flag = 0;
  std::vector<std::string> t = rangeTexts(filter, &flag);
  size_t exact = t.size() >= 2 ? t.size() - 2 : 0;
  int lastFilled = 0;
  for (size_t i = 0; i < exact && i < ROWS_ALL; ++i) {
    setRowText(dlg, static_cast<int>(i) + 1, t[i]);
    if (!t[i].empty()) lastFilled = static_cast<int>(i) + 1;
  }
  std::string lo = t.size() >= 2 ? t[t.size() - 2] : "", hi = t.size() >= 2 ? t.back() : "";
  SetDlgItemText(dlg, IDC_LOW, lo.c_str());
  SetDlgItemText(dlg, IDC_HIGH, hi.c_str());
  bool ranged = !lo.empty() || !hi.empty();
  CheckDlgButton(dlg, IDC_RANGEMODE, ranged ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, IDC_PARTIAL, flag ? BST_CHECKED : BST_UNCHECKED);
  setLastEdit(dlg, ranged ? lastFilled + 1 : 0);
}

void init(HWND dlg, RangeRun *run) {
  SrvInitDialog(dlg);
  FMsetPropPair(dlg, run, FL_PROP_STATE);
  INDEXLIST *list = nullptr;
  if (uint16_t e = FMindexList(run->state->link, &list)) {
    run->result = e;
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  INDEXINFO *index = nullptr;
  uint16_t flags = 0;
  FLGETFILTERINDEX(run->state->filter, &flags, &index);
  FMselectListIndex(list, index);
  FMsetPropPair(dlg, list, FL_PROP_INDEXLIST);
  for (int r = 0; r < ROWS_ALL; ++r)
    SendDlgItemMessage(dlg, IDC_FIRSTEDIT + r, EM_LIMITTEXT, FL_RANGEVALUEMAX, 0);
  for (int id : {IDC_LOW, IDC_HIGH}) SendDlgItemMessage(dlg, id, EM_LIMITTEXT, FL_RANGEVALUEMAX, 0);
  fillFromRange(dlg, run->state->filter);
  char description[DESCRIPTION_MAX + 1] = {0};
  FMindexDescription(run->state->link, chosenIndex(dlg), description, sizeof description);
  SetDlgItemText(dlg, IDC_INDEXTEXT, description);
  FMrangeLayout(dlg);
  bool toLow = rangeMode(dlg) && lastEdit(dlg) == 1;
  SetFocus(GetDlgItem(dlg, toLow ? IDC_LOW : IDC_FIRSTEDIT));
}

bool isRowEdit(int id) { return id >= IDC_FIRSTEDIT && id < IDC_FIRSTEDIT + int(FL_RANGEROWS); }

// Check box 711: the low value goes back into the remembered row, or the
// remembered row's value becomes the low value.
void switchRangeMode(HWND dlg) {
  int keys = keyRows(dlg);
  if (rangeMode(dlg)) {
    // A row edit that still has the focus loses it to the box in a click.
    HWND focus = GetFocus();
    int focusId = focus && GetParent(focus) == dlg ? GetDlgCtrlID(focus) : 0;
    int row = isRowEdit(focusId) ? focusId - IDC_FIRSTEDIT + 1 : lastEdit(dlg);
    if (row < 1 || row > FL_RANGEROWS) {
      row = 0;
      for (int r = 1; r <= FL_RANGEROWS; ++r)
        if (!rowText(dlg, r).empty()) row = r;
    }
    row = std::clamp(row, 1, std::max(1, std::min(keys, static_cast<int>(FL_RANGEROWS))));
    CheckDlgButton(dlg, IDC_PARTIAL, BST_CHECKED);
    SetDlgItemText(dlg, IDC_LOW, rowText(dlg, row).c_str());
    for (int r = row; r <= ROWS_ALL; ++r) setRowText(dlg, r, "");
    setLastEdit(dlg, row);
  } else {
    int row = std::clamp(lastEdit(dlg), 1, static_cast<int>(FL_RANGEROWS));
    setRowText(dlg, row, editText(dlg, IDC_LOW));
    SetDlgItemText(dlg, IDC_LOW, "");
  }
  SetDlgItemText(dlg, IDC_HIGH, "");
  FMrangeLayout(dlg);
}

// The texts as the range layer's block: each text zero-ended.
std::string rangeBlock(const std::vector<std::string> &texts) {
  std::string b;
  for (const std::string &t : texts) b.append(t).push_back('\0');
  return b;
}

// Puts the range into key buffers of the link's table on the chosen index,
// as opening the table with it will; the put's code.
uint16_t tryRange(TABLELINK *link, const INDEXINFO *index, const std::string &block, uint16_t partial) {
  bool opened = false;
  if (!link->cursor) {
    if (uint16_t e = FMOPENTABLE(link, OT_NOINTERACTION)) return e;
    opened = true;
  }
  INDEXINFO savedIndex = link->index;
  char *savedTexts = link->rangeTexts;
  uint16_t savedLength = link->rangeLength, savedFlags = link->linkFlags;
  link->index = *index;
  link->rangeTexts = const_cast<char *>(block.data());
  link->rangeLength = static_cast<uint16_t>(block.size());
  link->linkFlags =
      static_cast<uint16_t>(partial ? (savedFlags | TL_FILTERRANGE) : (savedFlags & ~TL_FILTERRANGE));
  void *low = nullptr, *high = nullptr;
  uint16_t p = 0, count = 0;
  uint16_t e = FMbuildRangeKeys(link, &low, &high, &p, &count);
  if (high != low) SrvFree(high);
  SrvFree(low);
  link->index = savedIndex;
  link->rangeTexts = savedTexts;
  link->rangeLength = savedLength;
  link->linkFlags = savedFlags;
  if (opened) FMCLOSETABLE(link);
  return e;
}

void refuseEmptyRow(HWND dlg, int row) {
  char text[256] = {0};
  std::snprintf(text, sizeof text, resourceText(STR_EMPTYROW).c_str(), row);
  MessageBeep(0);
  SetFocus(GetDlgItem(dlg, IDC_FIRSTEDIT + row - 1)); // before the text: the focus shows its own hint
  SetDlgItemText(dlg, IDC_HINT, text);
}

// OK: the rows as a range of the structure; false keeps the dialog open.
bool FMcollectRange(HWND dlg, RangeRun *run) {
  const INDEXINFO *index = chosenIndex(dlg);
  if (!index) return false;
  bool ranged = !noIndexEntry(index) && rangeMode(dlg);
  int keys = keyRows(dlg), row = ranged ? std::clamp(lastEdit(dlg), 1, std::max(1, keys)) : 0;
  int exactRows = ranged ? row - 1 : keys;
  std::vector<std::string> texts;
  int firstEmpty = 0;
  for (int r = 1; r <= exactRows; ++r) {
    std::string t = rowText(dlg, r);
    if (t.empty()) {
      if (!firstEmpty) firstEmpty = r;
    } else if (firstEmpty) {
      refuseEmptyRow(dlg, firstEmpty);
      return false;
    } else {
      texts.push_back(t);
    }
  }
  if (ranged && firstEmpty) {
    refuseEmptyRow(dlg, firstEmpty);
    return false;
  }
  FILTERSTRUCT *filter = run->state->filter;
  if (!ranged && texts.empty()) {
    FLSETORDERRANGE(filter, nullptr, 0, 0);
    run->result = 0;
    return true;
  }
  texts.push_back(ranged ? editText(dlg, IDC_LOW) : "");
  texts.push_back(ranged ? editText(dlg, IDC_HIGH) : "");
  uint16_t flag = ranged && isTextField(run->state->link, rangeField(dlg, row)) &&
                          IsDlgButtonChecked(dlg, IDC_PARTIAL) == BST_CHECKED
                      ? 1
                      : 0;
  std::string block = rangeBlock(texts);
  if (uint16_t e = tryRange(run->state->link, index, block, flag)) {
    char reason[256] = {0};
    SrvErrorText(e, reason, sizeof reason);
    SetDlgItemText(dlg, IDC_HINT, reason);
    return false;
  }
  char *copy = static_cast<char *>(SrvAlloc(block.size()));
  if (!copy) {
    run->result = FMERR_NOMEM;
    return true;
  }
  std::memcpy(copy, block.data(), block.size());
  uint16_t e = FLSETORDERRANGE(filter, copy, static_cast<uint16_t>(block.size()), flag);
  if (e == FL_RANGEINDEXUNUSABLE) {
    MessageBeep(0);
    showHint(dlg, STR_INDEXUNUSABLE);
    return false;
  }
  if (e) {
    char reason[256] = {0};
    SrvErrorText(e, reason, sizeof reason);
    SetDlgItemText(dlg, IDC_HINT, reason);
    return false;
  }
  run->result = 0;
  return true;
}

void finish(HWND dlg, RangeRun *run) {
  SrvFree(listOf(dlg));
  FMremovePropPair(dlg, FL_PROP_STATE);
  FMremovePropPair(dlg, FL_PROP_INDEXLIST);
  RemoveProp(dlg, kLastEdit);
  EndDialog(dlg, run->result);
}

void help(RangeRun *run) { SendMessage(run->state->owner, HM_SHOWHELP, 0, HELP_RANGEDIALOG); }

void focusHint(HWND dlg, int id) {
  switch (id) {
  case IDC_LOW: return showHint(dlg, STR_HINT_LOW);
  case IDC_HIGH: return showHint(dlg, STR_HINT_HIGH);
  case IDC_PARTIAL: return showHint(dlg, STR_HINT_PARTIAL);
  case IDC_RANGEMODE: return showHint(dlg, STR_HINT_RANGEMODE);
  default: return showHint(dlg, STR_HINT_VALUE);
  }
}

int rangeProc(HWND dlg, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_INITDIALOG) {
    init(dlg, reinterpret_cast<RangeRun *>(lParam));
    return 0; // the focus is set
  }
  RangeRun *run = runOf(dlg);
  if (!run) return 0;
  switch (message) {
  case WM_COMMAND: {
    // A control's notification code is in the high word of lParam.
    int id = LOWORD(wParam), code = HIWORD(lParam);
    if (id == IDOK) {
      if (FMcollectRange(dlg, run)) finish(dlg, run);
      return 1;
    }
    if (id == IDCANCEL) return finish(dlg, run), 1;
    if (id == IDC_HELPBUTTON) return help(run), 1;
    if (code == EN_SETFOCUS ||
        ((id == IDC_PARTIAL || id == IDC_RANGEMODE) && (code == BN_NOTIFY3 || code == BN_NOTIFY4)))
      return focusHint(dlg, id), 1;
    if (code == EN_KILLFOCUS && isRowEdit(id) && !rangeMode(dlg)) {
      setLastEdit(dlg, id - IDC_FIRSTEDIT + 1);
      return 1;
    }
    if (id == IDC_RANGEMODE && code == BN_CLICKED) {
      focusHint(dlg, id);
      switchRangeMode(dlg);
      return 1;
    }
    return 0;
  }
  case HM_HELPREQUEST: help(run); return 1;
  }
  return 0;
}

} // namespace

extern "C" {

void FMsetPropPair(HWND window, void *pointer, uint16_t pair) {
  if (!window || pair >= std::size(kPairs)) return;
  auto v = reinterpret_cast<uintptr_t>(pointer);
  SetProp(window, kPairs[pair][0], reinterpret_cast<HANDLE>(v & 0xFFFFFFFFu));
  SetProp(window, kPairs[pair][1], reinterpret_cast<HANDLE>(uint64_t(v) >> 32));
}

void *FMgetPropPair(HWND window, uint16_t pair) {
  if (!window || pair >= std::size(kPairs)) return nullptr;
  auto lo = reinterpret_cast<uintptr_t>(GetProp(window, kPairs[pair][0]));
  auto hi = reinterpret_cast<uintptr_t>(GetProp(window, kPairs[pair][1]));
  return reinterpret_cast<void *>((uint64_t(hi) << 32) | (lo & 0xFFFFFFFFu));
}

void FMremovePropPair(HWND window, uint16_t pair) {
  if (!window || pair >= std::size(kPairs)) return;
  RemoveProp(window, kPairs[pair][0]);
  RemoveProp(window, kPairs[pair][1]);
}

uint16_t FMrangeDialog(FLRANGEDIALOG *state, HWND owner, HWND window) {
  if (!state || !state->link || !state->filter) return FMERR_BADTABLE;
  RangeRun run{state};
  int r = SrvRunDialog(reinterpret_cast<HINSTANCE>(FMinstance), 0, DLG_RANGE, owner, rangeProc,
                       reinterpret_cast<intptr_t>(&run));
  // A dialog ended from outside (IDCANCEL) counts as cancelled.
  uint16_t code = r < 0 || r == IDCANCEL ? uint16_t(FMERR_CANCELLED) : static_cast<uint16_t>(r);
  if (code && code != FMERR_CANCELLED) SrvErrorPost(SrvErrorContextOf(window), code, 1);
  return code;
}

} // extern "C"
