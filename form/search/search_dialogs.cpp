// The search dialogs: "Feld suchen" (502, a list of every field), "Wert
// suchen" (503) and "Suchen und ersetzen" (504) (a combo box of the
// searchable fields, the search text, the replacement, case and the kind of
// match), "Datensatznummer suchen" (501) and the question at each match of
// a replace, "Übereinstimmung gefunden" (320). Each entry runs its dialog
// modally through the host's dialog service and hands the choices back in
// the caller's request (fmsearch.h SEARCHREQ, SEARCHSEQREQ).
//
// The fields offered are those of the request link's virtual tuple (its top
// and the one-to-one details below it, in field order); with a master the
// entries carry their table's name. The procedures find their request
// under the window properties "LO SRCH"/"HI SRCH" (502-504), "LO SRCH
// SEQ"/"HI SRCH SEQ" (501) and "L"/"H" (320): the whole pointer under the
// first name, the second marking it set; they are set after WM_INITDIALOG
// and removed before the dialog ends, and a message that comes while they
// are missing is ignored.
//
// Notifications of controls come as on Windows 3.1: WM_COMMAND with the
// control's id in wParam and its code in the high word of lParam.
//
// Results: 0 (OK), FMERR_CANCELLED (never shown) when cancelled,
// FMERR_NOTHING when the dialog could not be made; SEARCHSEQ also
// FMERR_FILTEREDSET, FMERR_NORECNOS, FMERR_EMPTYTABLE, the engine's error of
// the count and the move's result. Invalid input keeps OK disabled, and
// Enter on it beeps.
#include "fmsearch.h"

#include "cvwform.h"
#include "fieldref.h"
#include "fmfilter.h"
#include "fmquery.h"
#include "fmrecord.h"

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const char kReqLo[] = "LO SRCH", kReqHi[] = "HI SRCH";
const char kSeqLo[] = "LO SRCH SEQ", kSeqHi[] = "HI SRCH SEQ";
const char kAnswerLo[] = "L", kAnswerHi[] = "H";
enum : uint16_t { FIELD_NAME_FLAGS = 0x08A0, RECNO_TEXTMAX = 20 };

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

// Only the address is stored, so p must outlive the dialog. The entries meet this because run()
// returns only after the modal dialog has ended, while the request still sits in their own frame
// or in the caller's.
void keep(HWND dlg, const char *lo, const char *hi, void *p) {
  SetProp(dlg, lo, reinterpret_cast<HANDLE>(p));
  SetProp(dlg, hi, reinterpret_cast<HANDLE>(uintptr_t(1)));
}
// The cast is unchecked: T must be the type that was given to keep() under the same two names.
template <class T> T *kept(HWND dlg, const char *lo, const char *hi) {
  if (!GetProp(dlg, hi)) return nullptr;
  return reinterpret_cast<T *>(GetProp(dlg, lo));
}
void forget(HWND dlg, const char *lo, const char *hi) {
  RemoveProp(dlg, lo);
  RemoveProp(dlg, hi);
}
// The properties go before EndDialog, so a message that still arrives while the dialog closes
// finds no request and is ignored. OK ends with 1 and cancel with 0, and the callers take a
// negative result as a dialog that could not be made.
void end(HWND dlg, const char *lo, const char *hi, int result) {
  forget(dlg, lo, hi);
  EndDialog(dlg, result);
}

// The owner of a dialog: the given window, else the host's desktop.
HWND ownerOf(uintptr_t host, uintptr_t owner) {
  if (owner) return hwnd(owner);
  HWND desktop = SrvDesktopWindowOf(hwnd(host));
  return desktop ? desktop : hwnd(host);
}

// The handle travels in the request as its low 16 bits, and help() widens it to a window again.
uint16_t desktopOf(uintptr_t host) {
  HWND desktop = SrvDesktopWindowOf(hwnd(host));
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(desktop ? desktop : hwnd(host)));
}

// The request reaches the procedure as the lParam of WM_INITDIALOG; later messages find it only
// through the window properties.
int run(uint16_t templateId, HWND owner, SRVDLGPROC proc, void *request) {
  return SrvRunDialog(reinterpret_cast<HINSTANCE>(FMinstance), 0, templateId, owner, proc,
                      reinterpret_cast<intptr_t>(request));
}

void help(HWND dlg, uint16_t desktop, uint16_t topic) {
  SendMessage(hwnd(desktop), HM_SHOWHELP, 0, topic);
  (void)dlg;
}

// ---- the field list -----------------------------------------------------------------------

using Entry = std::pair<TABLELINK *, uint16_t>;

// A table's own fields come first, then each one-to-one detail with everything below it. With
// three fields in the top table and two in its detail, entries 0 to 2 are the top's and entries 3
// and 4 the detail's. Field numbers start at 1, entry positions at 0.
void collect(TABLELINK *l, bool searchableOnly, std::vector<Entry> &out) {
  for (uint16_t n = 1; n <= l->props.fieldCount; ++n)
    if (!searchableOnly || SRCHisSearchableField(l, n)) out.emplace_back(l, n);
  for (TABLELINK *c = l->oneToOne; c; c = c->next) collect(c, searchableOnly, out);
}

// The list starts from the top of the tuple whichever of its links is given, so it can be rebuilt
// at any time and a position still means the same field. A null link gives an empty list.
std::vector<Entry> entriesOf(TABLELINK *link, bool searchableOnly) {
  std::vector<Entry> out;
  if (TABLELINK *top = link ? FLTOPOFVTUPLE(link) : nullptr) collect(top, searchableOnly, out);
  return out;
}

std::string entryName(TABLELINK *requestLink, const Entry &e) {
  char name[256] = {0};
  // The request link's master decides, not the entry's, so the names of one list are all written
  // in the same way.
  if (requestLink->master) {
    FIELDREF ref{};
    ref.kind = FR_FIELD;
    ref.link = e.first;
    ref.field = e.second;
    ref.row = -1;
    FMfieldRefDisplayName(&ref, name, sizeof name, FIELD_NAME_FLAGS);
  } else {
    FMFIELDNAME(e.first, e.second, name);
  }
  return name;
}

bool hasControl(HWND dlg, int id) { return GetDlgItem(dlg, id) != nullptr; }

// The dialogs share one procedure and are told apart by their controls. The combo box also means
// that only searchable fields are offered, while the plain list offers every field.
int listId(HWND dlg) {
  return hasControl(dlg, IDC_SRCH_FIELDCOMBO) ? IDC_SRCH_FIELDCOMBO : IDC_SRCH_FIELDLIST;
}

// The position is -1 when nothing is selected. It serves as an index into entriesOf(), so the
// control must keep the strings in the order they were added and must not sort them.
int selection(HWND dlg) {
  int id = listId(dlg);
  return static_cast<int>(
      SendDlgItemMessage(dlg, id, id == IDC_SRCH_FIELDCOMBO ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
}

// Reads the dialog into the request; false when no field is chosen.
bool readDialog(HWND dlg, SEARCHREQ *r, bool apply) {
  int at = selection(dlg);
  // The entries are collected again rather than kept, so the searchable-only choice here must be
  // the one initSearch made, or the position would name another field.
  std::vector<Entry> entries = entriesOf(r->link, listId(dlg) == IDC_SRCH_FIELDCOMBO);
  if (at < 0 || at >= static_cast<int>(entries.size())) return false;
  // Without apply this is a mere check that leaves the request untouched; updateOk relies on that.
  if (!apply) return true;
  // The link may change here: when the chosen field belongs to a one-to-one detail, the request
  // leaves with that detail's link, not the one the caller passed in.
  r->link = entries[at].first;
  r->field = entries[at].second;
  if (hasControl(dlg, IDC_SRCH_VALUE)) GetDlgItemText(dlg, IDC_SRCH_VALUE, r->text, sizeof r->text);
  // The kind of match is not read here, because clickRadio has already put it into the options.
  if (hasControl(dlg, IDC_SRCH_CASE)) {
    if (IsDlgButtonChecked(dlg, IDC_SRCH_CASE))
      r->options |= SO_CASE;
    else
      r->options &= static_cast<uint16_t>(~SO_CASE);
  }
  if (hasControl(dlg, IDC_SRCH_REPLACE)) GetDlgItemText(dlg, IDC_SRCH_REPLACE, r->replace, sizeof r->replace);
  return true;
}

// Only the choice of a field counts; an empty search text or replacement leaves OK enabled.
void updateOk(HWND dlg, SEARCHREQ *r) { EnableWindow(GetDlgItem(dlg, IDOK), readDialog(dlg, r, false)); }

void initSearch(HWND dlg, SEARCHREQ *r) {
  SrvInitDialog(dlg);
  int id = listId(dlg);
  bool combo = id == IDC_SRCH_FIELDCOMBO;
  std::vector<Entry> entries = entriesOf(r->link, combo);
  // The first entry stays chosen when the request's field is not in the list, for example when it
  // is 0.
  int chosen = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string name = entryName(r->link, entries[i]);
    SendDlgItemMessage(dlg, id, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(name.c_str()));
    // Both link and number must match, since field numbers start again in each table: field 2 of
    // the top table and field 2 of a detail are different entries.
    if (entries[i].first == r->link && entries[i].second == r->field) chosen = static_cast<int>(i);
  }
  // An empty list gets no selection, so readDialog fails and OK stays disabled.
  if (!entries.empty()) SendDlgItemMessage(dlg, id, combo ? CB_SETCURSEL : LB_SETCURSEL, chosen, 0);
  if (hasControl(dlg, IDC_SRCH_VALUE)) {
    SetDlgItemText(dlg, IDC_SRCH_VALUE, r->text);
    // One character less than SRCH_TEXTMAX leaves room for the terminating zero. The text is then
    // selected whole, so typing replaces it.
    SendDlgItemMessage(dlg, IDC_SRCH_VALUE, EM_LIMITTEXT, SRCH_TEXTMAX - 1, 0);
    SendDlgItemMessage(dlg, IDC_SRCH_VALUE, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dlg, IDC_SRCH_VALUE));
    // Exact wins should both bits be set; wildcards have no bit of their own and stand for
    // neither.
    int radio = (r->options & SO_EXACT)     ? IDC_SRCH_EXACT
                : (r->options & SO_PATTERN) ? IDC_SRCH_PATTERN
                                            : IDC_SRCH_WILDCARDS;
    CheckRadioButton(dlg, IDC_SRCH_EXACT, IDC_SRCH_PATTERN, radio);
    CheckDlgButton(dlg, IDC_SRCH_CASE, (r->options & SO_CASE) ? BST_CHECKED : BST_UNCHECKED);
  } else {
    SetFocus(GetDlgItem(dlg, id));
  }
  if (hasControl(dlg, IDC_SRCH_REPLACE)) {
    SetDlgItemText(dlg, IDC_SRCH_REPLACE, r->replace);
    SendDlgItemMessage(dlg, IDC_SRCH_REPLACE, EM_LIMITTEXT, SRCH_TEXTMAX - 1, 0);
    SendDlgItemMessage(dlg, IDC_SRCH_REPLACE, EM_SETSEL, 0, -1);
  }
  // The request is attached last. Filling the edit controls sends EN_CHANGE while the dialog is
  // half built, and the procedure drops these messages as long as the properties are missing;
  // therefore the state of OK is worked out here directly.
  updateOk(dlg, r);
  keep(dlg, kReqLo, kReqHi, r);
}

// The options change at the click, not at OK. All three match bits are cleared first, SO_EXACTMEMO
// included, so at most one is set afterwards and wildcards leave none.
void clickRadio(HWND dlg, SEARCHREQ *r, int id) {
  CheckRadioButton(dlg, IDC_SRCH_EXACT, IDC_SRCH_PATTERN, id);
  r->options &= static_cast<uint16_t>(~(SO_EXACTMEMO | SO_EXACT | SO_PATTERN));
  if (id == IDC_SRCH_EXACT) r->options |= SO_EXACT;
  if (id == IDC_SRCH_PATTERN) r->options |= SO_PATTERN;
}

int searchCommand(HWND dlg, SEARCHREQ *r, int id, int code) {
  switch (id) {
  case IDOK:
    if (code != BN_CLICKED) return 0;
    // The choice is checked again, since this command does not depend on the button being enabled;
    // on failure the dialog stays open.
    if (readDialog(dlg, r, true))
      end(dlg, kReqLo, kReqHi, 1);
    else
      MessageBeep(0);
    return 1;
  case IDCANCEL: end(dlg, kReqLo, kReqHi, 0); return 1;
  case IDC_SRCH_FIELDLIST:
    if (code == LBN_SELCHANGE) updateOk(dlg, r);
    // A double click takes the same path as OK, with the same check.
    if (code == LBN_DBLCLK) return searchCommand(dlg, r, IDOK, BN_CLICKED);
    return 1;
  case IDC_SRCH_FIELDCOMBO:
    if (code == CBN_SELCHANGE) updateOk(dlg, r);
    return 1;
  case IDC_SRCH_VALUE:
  case IDC_SRCH_REPLACE:
    if (code == EN_CHANGE) updateOk(dlg, r);
    return 1;
  case IDC_SRCH_EXACT:
  case IDC_SRCH_WILDCARDS:
  case IDC_SRCH_PATTERN: clickRadio(dlg, r, id); return 1;
  case IDC_SRCH_HELP: {
    // The replacement is tested first because the replace dialog has the search text too; the
    // other order would show it the topic of the value search.
    uint16_t topic = hasControl(dlg, IDC_SRCH_REPLACE) ? HELP_SEARCHREPLACE
                     : hasControl(dlg, IDC_SRCH_VALUE) ? HELP_SEARCHVALUE
                                                       : HELP_SEARCHFIELD;
    help(dlg, r->desktop, topic);
    return 1;
  }
  default: return 0;
  }
}

// ---- the record number --------------------------------------------------------------------

bool readRecNo(HWND dlg, SEARCHSEQREQ *r, uint32_t *out) {
  char text[SRCH_RECNOTEXTMAX] = {0};
  GetDlgItemText(dlg, IDC_SRCH_RECNO, text, sizeof text);
  int32_t n = 0;
  // A nonzero result means the text could not be read as a number. Zero is refused as well, since
  // record numbers start at 1.
  if (SrvParseLong(text, r->format, &n) || n == 0) return false;
  // The unsigned comparison also catches negative input. With a count of 120, 120 passes and 121
  // fails, and -1 becomes 4294967295 and fails too. With an unknown count there is no upper limit,
  // so the next line refuses negative numbers itself.
  if (r->count != SRCH_COUNTUNKNOWN && static_cast<uint32_t>(n) > r->count) return false;
  if (r->count == SRCH_COUNTUNKNOWN && n < 0) return false;
  *out = static_cast<uint32_t>(n);
  return true;
}

void updateSeqOk(HWND dlg, SEARCHSEQREQ *r) {
  uint32_t n = 0;
  EnableWindow(GetDlgItem(dlg, IDOK), readRecNo(dlg, r, &n));
}

void initSeq(HWND dlg, SEARCHSEQREQ *r) {
  SrvInitDialog(dlg);
  char text[64] = {0};
  if (r->count == SRCH_COUNTUNKNOWN) {
    ShowWindow(GetDlgItem(dlg, IDC_SRCH_COUNTLABEL), SW_HIDE);
    ShowWindow(GetDlgItem(dlg, IDC_SRCH_RECCOUNT), SW_HIDE);
  } else {
    SrvFormatLong(text, 0, static_cast<int32_t>(r->count), r->format);
    SetDlgItemText(dlg, IDC_SRCH_RECCOUNT, text);
  }
  SrvFormatLong(text, 0, static_cast<int32_t>(r->recNo), r->format);
  SetDlgItemText(dlg, IDC_SRCH_RECNO, text);
  SendDlgItemMessage(dlg, IDC_SRCH_RECNO, EM_LIMITTEXT, RECNO_TEXTMAX, 0);
  // As in initSearch, the request is attached only after the controls are filled. A starting
  // number of 0 opens the dialog with OK disabled.
  updateSeqOk(dlg, r);
  keep(dlg, kSeqLo, kSeqHi, r);
}

int seqCommand(HWND dlg, SEARCHSEQREQ *r, int id, int code) {
  switch (id) {
  case IDOK: {
    if (code != BN_CLICKED) return 0;
    uint32_t n = 0;
    // The request's number changes only when valid input is confirmed; cancelling leaves it as it
    // was.
    if (readRecNo(dlg, r, &n)) {
      r->recNo = n;
      end(dlg, kSeqLo, kSeqHi, 1);
    } else {
      MessageBeep(0);
    }
    return 1;
  }
  case IDCANCEL: end(dlg, kSeqLo, kSeqHi, 0); return 1;
  case IDC_SRCH_RECNO:
    if (code == EN_CHANGE) updateSeqOk(dlg, r);
    return 1;
  case IDC_SRCH_HELP: help(dlg, r->desktop, HELP_SEARCHRECNO); return 1;
  default: return 0;
  }
}

// ---- the replace question -------------------------------------------------------------------

struct ReplaceAnswer {
  // Never null: REPLACETHIS puts a variable of its own here when its caller wants no answer.
  uint16_t *answer;
  HWND owner;
};

int replaceProc(HWND dlg, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_INITDIALOG) {
    auto *a = reinterpret_cast<ReplaceAnswer *>(lParam);
    SrvInitDialog(dlg);
    // The preselected button and the answer are set together, so OK without any click still yields
    // an answer.
    CheckRadioButton(dlg, IDC_REPLACE_KEEP, IDC_REPLACE_ALL, IDC_REPLACE_ONE);
    *a->answer = RA_REPLACE;
    keep(dlg, kAnswerLo, kAnswerHi, a);
    return 1;
  }
  auto *a = kept<ReplaceAnswer>(dlg, kAnswerLo, kAnswerHi);
  if (!a) return 0;
  if (message == HM_HELPREQUEST) {
    SendMessage(a->owner, HM_SHOWHELP, 0, HELP_SEARCHREPLACETHIS);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  int id = LOWORD(wParam);
  switch (id) {
  // The answer is the button's distance from IDC_REPLACE_KEEP, which itself gives 0, so the
  // control ids and the RA_ values must keep the same order.
  case IDC_REPLACE_KEEP:
  case IDC_REPLACE_ONE:
  case IDC_REPLACE_ALL:
    *a->answer = static_cast<uint16_t>(id - IDC_REPLACE_KEEP);
    CheckRadioButton(dlg, IDC_REPLACE_KEEP, IDC_REPLACE_ALL, id);
    return 1;
  case IDOK: end(dlg, kAnswerLo, kAnswerHi, 1); return 1;
  case IDCANCEL: end(dlg, kAnswerLo, kAnswerHi, 0); return 1;
  case IDC_SRCH_HELP: SendMessage(a->owner, HM_SHOWHELP, 0, HELP_SEARCHREPLACETHIS); return 1;
  default: return 0;
  }
}

uint16_t runSearch(uint16_t templateId, uintptr_t host, uintptr_t owner, TABLELINK *link, SEARCHREQ *r) {
  if (!link || !r) return FMERR_NOTHING;
  r->link = link;
  r->desktop = desktopOf(host);
  // A request without a field starts on the first searchable field of the given link itself. If
  // that link has none, the field stays 0 and the dialog selects its first entry.
  if (!r->field) {
    for (uint16_t n = 1; n <= link->props.fieldCount && !r->field; ++n)
      if (SRCHisSearchableField(link, n)) r->field = n;
  }
  int result = run(templateId, ownerOf(host, owner), SEARCHDLGPROC, r);
  if (result < 0) return FMERR_NOTHING;
  return result == 1 ? 0 : uint16_t{FMERR_CANCELLED};
}

} // namespace

int SRCHisSearchableField(TABLELINK *l, uint16_t n) {
  const FLDDESC *d = FMFLDDESC(l, n);
  // A field without a descriptor, or one whose rights value is 2, is not offered.
  if (!d || FMFIELDRIGHTS(l, n) == 2) return 0;
  if (d->type == ENG_FLD_BLOB &&
      (d->subType == ENG_SUB_GRAPHIC || d->subType == ENG_SUB_OLEOBJ || d->subType == ENG_SUB_DBSOLEOBJ))
    return 0;
  // Graphic and OLE blobs are already out; the host's own test then refuses the remaining blobs it
  // counts as binary.
  return SrvIsBinaryBlobField(d->type, d->subType) ? 0 : 1;
}

extern "C" {

int SEARCHDLGPROC(HWND dlg, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_INITDIALOG) {
    initSearch(dlg, reinterpret_cast<SEARCHREQ *>(lParam));
    return 0; // the focus is set
  }
  auto *r = kept<SEARCHREQ>(dlg, kReqLo, kReqHi);
  if (!r) return 0;
  if (message == WM_COMMAND) return searchCommand(dlg, r, LOWORD(wParam), HIWORD(lParam));
  if (message == HM_HELPREQUEST) return searchCommand(dlg, r, IDC_SRCH_HELP, BN_CLICKED);
  return 0;
}

int SEQDLGPROC(HWND dlg, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_INITDIALOG) {
    initSeq(dlg, reinterpret_cast<SEARCHSEQREQ *>(lParam));
    // initSeq sets no focus, so the 1 lets Windows give it to the dialog's first control;
    // SEARCHDLGPROC returns 0 to keep the focus it has set.
    return 1;
  }
  auto *r = kept<SEARCHSEQREQ>(dlg, kSeqLo, kSeqHi);
  if (!r) return 0;
  if (message == WM_COMMAND) return seqCommand(dlg, r, LOWORD(wParam), HIWORD(lParam));
  // A help request is handled as a click on the help button.
  if (message == HM_HELPREQUEST) return seqCommand(dlg, r, IDC_SRCH_HELP, BN_CLICKED);
  return 0;
}

uint16_t SEARCHFIELD(uintptr_t host, uintptr_t owner, TABLELINK *link, uint16_t *field) {
  if (!field) return FMERR_NOTHING;
  // The dialog works on a request of its own, so the caller's field number stays unchanged on
  // cancel or failure.
  SEARCHREQ r{};
  r.link = link;
  r.field = *field;
  r.desktop = desktopOf(host);
  if (!link) return FMERR_NOTHING;
  int result = run(DLG_SEARCHFIELD, ownerOf(host, owner), SEARCHDLGPROC, &r);
  if (result < 0) return FMERR_NOTHING;
  if (result != 1) return FMERR_CANCELLED;
  *field = r.field;
  return 0;
}

// This and SEARCHREPLACE differ only in the template; the shared procedure reads and fills
// whatever controls it finds there. After 0 the caller must take the link from the request, as it
// may be a detail's.
uint16_t SEARCHVALUE(uintptr_t host, uintptr_t owner, TABLELINK *link, SEARCHREQ *r) {
  return runSearch(DLG_SEARCHVALUE, host, owner, link, r);
}

uint16_t SEARCHREPLACE(uintptr_t host, uintptr_t owner, TABLELINK *link, SEARCHREQ *r) {
  return runSearch(DLG_SEARCHREPLACE, host, owner, link, r);
}

uint16_t SEARCHSEQ(uintptr_t host, uintptr_t owner, TABLELINK *link) {
  if (!link || !link->cursor) return FMERR_BADTABLE;
  if (link->filter || (link->flags3 & TL3_NOSEQNOS)) return FMERR_FILTEREDSET;
  // Read as a signed number, a table type with its top bit set is negative and is refused.
  if (static_cast<int16_t>(link->props.tableType) < 0) return FMERR_NORECNOS;
  SEARCHSEQREQ r{};
  r.recNo = static_cast<uint32_t>(FMRECNO(link));
  // The count is taken before the dialog opens, as it is the upper limit for the input; with no
  // records no number could be accepted, so an empty table ends here.
  if (uint16_t e = EngRecordCount(link->cursor, &r.count)) return e;
  if (r.count == 0) return FMERR_EMPTYTABLE;
  r.format = SRVFMT_INTEGER;
  SrvDefaultFormat(SRVFMTKIND_NUMBER, &r.format);
  r.desktop = desktopOf(host);
  int result = run(DLG_SEARCHRECNO, ownerOf(host, owner), SEQDLGPROC, &r);
  if (result < 0) return FMERR_NOTHING;
  if (result != 1) return FMERR_CANCELLED;
  // The move comes only after the dialog has closed, and its result becomes the result of the
  // whole call.
  return FMMOVERECNO(link, static_cast<int32_t>(r.recNo));
}

// Returns 1 for OK and 0 otherwise, not an FMERR code, so a dialog that could not be made looks
// like a cancelled one. The answer counts only with 1, because a click changes it even if the user
// then cancels.
uint16_t REPLACETHIS(uintptr_t owner, uint16_t *answer) {
  uint16_t ignored = 0;
  ReplaceAnswer a{answer ? answer : &ignored, hwnd(owner)};
  int result = run(DLG_REPLACETHIS, hwnd(owner), replaceProc, &a);
  return result == 1 ? 1 : 0;
}

} // extern "C"
