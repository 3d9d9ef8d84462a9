// Enabling and checking the frame menu for a document (WM_INITMENU and
// command 7462), and the help topics of help requests.
//
// Each menu rule is one row of a table: the items it governs and a rule
// routine that gives, for the document, whether those items are enabled,
// greyed or left alone and whether they are checked. FMupdateMenu applies
// every row to the menu; items the menu does not hold are left out by the
// Windows layer. The help table lists the 135 command ids that have a topic
// in the help file; ranges share a topic, three ids depend on the document.
#include "cvwform.h"
#include "fmclipboard.h"
#include "fmneighbours.h"
#include "fmwindow.h"

#include <hostmsg.h>
#include <windows.h>

#include <iterator>

namespace {

// Works out how menu items look for a document and which help topic a request gets. FMupdateMenu
// runs the rows of kMenuRules over their id ranges and hands the results to Windows, while
// FMmenuItemState answers for a single id. A rule reports enabling and checking separately, and
// either can be left alone. FMhelpRequest finds its topic through FMhelpTopic or kindTopics and
// sends it to the host window. Nothing is cached: states and topics are worked out from the
// document at each call.
HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

constexpr uint16_t kRestricted = RF_MENURESTRICTED;
constexpr uint16_t kArrangeFree = 0x2000, kArrangeAcross = 0x4000;
constexpr uint16_t kLayoutGrid = 0x0020, kLayout230 = 0x0040;

bool design(const FORMMGR *d) { return d->docFlags & DF_DESIGNMODE; }
bool report(const FORMMGR *d) { return d->docFlags & DF_REPORT; }
bool restricted(const FORMMGR *d) { return d->runFlags & kRestricted; }

// A check of -1 leaves the check mark untouched, as MI_KEEP does for enabling.
FMMENUSTATE en(bool on) { return {on ? MI_ENABLE : MI_GREY, -1}; }
FMMENUSTATE keep() { return {MI_KEEP, -1}; }
FMMENUSTATE check(bool on) { return {MI_KEEP, int8_t(on ? 1 : 0)}; }

// Pages count from 1 in child order, and other children are skipped. If no page is marked current
// the answer is 1, even when there are no pages.
int32_t currentPage(const FORMMGR *d) {
  int32_t n = 0;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
    if (Rs2IsKindOf(o->cls, &PageClass)) {
      ++n;
      if (reinterpret_cast<FORMOBJ *>(o)->selFlags & SEL_CURRENT) return n;
    }
  return 1;
}

FMMENUSTATE pageItem(FORMMGR *d, uint16_t item) {
  if (report(d) && !design(d)) return keep();
  if (item >= CMD_PAGESFREE && item <= CMD_PAGESSTACKED) {
    // Free is tested by its bit alone and across by equality, because arrangePages can leave
    // 0x4000 set under free: 0x6000 checks only free, 0x4000 only across, 0 only stacked.
    uint16_t a = d->viewFlags[0] & (kArrangeFree | kArrangeAcross);
    bool on = item == CMD_PAGESFREE     ? (a & kArrangeFree)
              : item == CMD_PAGESACROSS ? a == kArrangeAcross
                                        : a == 0;
    FMMENUSTATE s = check(on);
    s.enable = (d->pageCount == 1 || restricted(d)) ? MI_GREY : MI_ENABLE;
    return s;
  }
  if (d->pageCount == 1 || restricted(d)) return en(false);
  int32_t page = currentPage(d);
  if ((item == CMD_FIRSTPAGE || item == CMD_PREVPAGE) && page <= 1) return en(false);
  // The count is compared only when positive, so a count of 0 leaves last and next enabled. On
  // page 3 of 3 these two are grey while first and previous stay enabled.
  if ((item == CMD_LASTPAGE || item == CMD_NEXTPAGE) && d->pageCount > 0 && page >= d->pageCount)
    return en(false);
  return en(true);
}

FMMENUSTATE zoomItem(FORMMGR *d, uint16_t item) {
  FMMENUSTATE s = check(int16_t(d->zoom) + CMD_ZOOM100 == item);
  int32_t right, bottom;
  FMtopLevelEdges(d, &right, &bottom, nullptr);
  // Fit width needs the right edge within the limit, fit height the bottom edge, and fit both
  // needs the two together. Other zoom items keep their enabling and get only the check mark.
  bool w = right <= FM_FITLIMIT, h = bottom <= FM_FITLIMIT;
  if (item == CMD_ZOOM100 + int(ZM_FITWIDTH)) s.enable = w ? MI_ENABLE : MI_GREY;
  if (item == CMD_ZOOM100 + int(ZM_FITHEIGHT)) s.enable = h ? MI_ENABLE : MI_GREY;
  if (item == CMD_ZOOM100 + int(ZM_FITBOTH)) s.enable = w && h ? MI_ENABLE : MI_GREY;
  return s;
}

FMMENUSTATE clipboardItem(FORMMGR *d, uint16_t item) {
  if (restricted(d)) return en(false);
  // Matches Form_command, which ignores a paste while tables are held.
  if (item == CMD_PASTE && d->holdCount) return en(false);
  // The distance from CMD_CUT is the operation number, so cut asks with 0. An answer of 0 enables
  // the item.
  bool ok = FMCUTCOPYPASTE(d, uint16_t(item - CMD_CUT)) == 0;
  if (item == CMD_PASTE && !ok && d->activeObject && FOisKind(d->activeObject, CID_OLE))
    ok = FormOLE_insertObject(d, 0xFFFF) == 0;
  return en(ok);
}

// Data-mode items that need a data model (and no menu restriction).
FMMENUSTATE dataItem(FORMMGR *d, bool extra) {
  // In design mode these items keep the state the menu already has; they are not greyed here.
  if (design(d)) return keep();
  return en(d->dataModel && !restricted(d) && extra);
}

// Both ends belong to the range, so a single id is given twice. The rule is a plain function
// pointer, so a lambda used here must not capture anything.
struct MenuRule {
  uint16_t first, last; // items first..last
  FMMENUSTATE (*rule)(FORMMGR *d, uint16_t item);
};

// Keep the ranges from overlapping: FMupdateMenu would let the later row win, while
// FMmenuItemState takes the earlier one.
const MenuRule kMenuRules[] = {
    {150, 150, [](FORMMGR *d, uint16_t) { return en(!design(d) && FDMRECORDLOCKED(d)); }},
    {7416, 7416, [](FORMMGR *, uint16_t) { return check(true); }},
    {120, 121, [](FORMMGR *d, uint16_t) { return en(design(d)); }},
    {7311, 7311, [](FORMMGR *d, uint16_t) { return en(design(d)); }},
    {CMD_SHOWDELETED, CMD_SHOWDELETED,
     [](FORMMGR *d, uint16_t) {
       if (report(d)) return keep();
       // Without a data model the item is greyed and its check mark stays as it was.
       if (!d->dataModel) return en(false);
       FMMENUSTATE s = check(d->docFlags & DF_SHOWDELETED);
       s.enable = restricted(d) ? MI_GREY : MI_ENABLE;
       return s;
     }},
    {7405, 7405, pageItem},
    {CMD_FIRSTPAGE, CMD_PAGESSTACKED, pageItem},
    {CMD_ZOOMFIRST, CMD_ZOOMLAST, zoomItem},
    {7300, 7300, [](FORMMGR *d, uint16_t) { return check(d->viewFlags[0] & kLayout230); }},
    {7317, 7317, [](FORMMGR *d, uint16_t) { return check(d->viewFlags[0] & kLayoutGrid); }},
    {CMD_CUT, CMD_PASTE, clipboardItem},
    {154, 154,
     [](FORMMGR *d, uint16_t) {
       if (!design(d)) return en((d->runFlags & RF_EDITMODE) && !restricted(d));
       // The question clipboardItem asks for cut, but without the test for a restricted menu.
       return en(FMCUTCOPYPASTE(d, 0) == 0);
     }},
    {158, 158,
     [](FORMMGR *d, uint16_t) { return en(design(d) || ((d->runFlags & 0x0180) && !restricted(d))); }},
    {CMD_FILTER, CMD_FILTER, [](FORMMGR *d, uint16_t) { return en(d->dataModel && !restricted(d)); }},
    {7420, 7426, [](FORMMGR *d, uint16_t) { return dataItem(d, true); }},
    {7433, 7433, [](FORMMGR *d, uint16_t) { return dataItem(d, true); }},
    {7444, 7445, [](FORMMGR *d, uint16_t) { return dataItem(d, true); }},
    {7430, 7432, [](FORMMGR *d, uint16_t) { return dataItem(d, d->runModeFlags & 0x0800); }},
    {7434, 7434, [](FORMMGR *d, uint16_t) { return dataItem(d, d->runModeFlags & 0x0800); }},
    {7448, 7449, [](FORMMGR *d, uint16_t) { return dataItem(d, FDMRECORDLOCKED(d)); }},
    {7394, 7394, [](FORMMGR *d, uint16_t) { return design(d) ? keep() : check(d->runFlags & 0x0008); }},
    {7410, 7410, [](FORMMGR *d, uint16_t) { return design(d) ? keep() : check(!(d->runFlags & 0x0008)); }},
    {7446, 7446, [](FORMMGR *d, uint16_t) { return en(d->dataModel && !restricted(d)); }},
};

// ---- help topics ------------------------------------------------------------------------
struct HelpRange {
  uint16_t first, last;
  uint16_t topic; // shared by the range; 0: each id its own topic (kOwnTopicBase + position)
};
// The command ids with a topic, in ascending order (135 ids).
const HelpRange kHelp[] = {
    {0, 0, 0},         {136, 136, 0},     {160, 162, 0},   {5132, 5132, 0},   {5134, 5135, 0},
    {5137, 5137, 0},   {5139, 5139, 0},   {5141, 5141, 0}, {5143, 5143, 0},   {5146, 5146, 0},
    {5148, 5150, 0},   {5153, 5153, 0},   {5155, 5156, 0}, {5158, 5159, 0},   {5162, 5162, 0},
    {5165, 5165, 0},   {5178, 5179, 0},   {5191, 5193, 0}, {7104, 7104, 0},   {7201, 7204, 0},
    {7205, 7210, 183}, {7212, 7214, 0},   {7217, 7218, 0}, {7220, 7221, 0},   {7223, 7224, 0},
    {7300, 7300, 0},   {7301, 7308, 214}, {7309, 7312, 0}, {7317, 7319, 0},   {7322, 7322, 0},
    {7327, 7329, 0},   {7341, 7341, 0},   {7392, 7394, 0}, {7401, 7402, 0},   {7404, 7405, 0},
    {7408, 7410, 0},   {7414, 7414, 0},   {7416, 7416, 0}, {7418, 7418, 0},   {7420, 7426, 0},
    {7430, 7434, 0},   {7444, 7445, 0},   {7447, 7449, 0}, {7451, 7455, 215}, {7456, 7458, 221},
    {7460, 7461, 0},   {7465, 7465, 0},   {7520, 7520, 0}, {7641, 7663, 368}, {7704, 7704, 0},
};
// A topic follows from the id's position, so adding or removing an id without a fixed topic shifts
// the topics of the later ones, and the help file has to match.
constexpr uint16_t kOwnTopicBase = 600; // topics of the ids without a fixed one, in table order

// command0 serves a request for command id 0, general a request that names no command.
struct KindTopics {
  uint16_t general, command0;
};
KindTopics kindTopics(const FORMMGR *d) {
  switch (d->designType) {
  case DT_SCRIPT: return {440, 440};
  case DT_LIBRARY: return {246, 246};
  case DT_REPORT:
  case DT_MAILMERGE: return {401, 416}; // a mail merge is helped as a report
  default: return {173, 199};
  }
}

} // namespace

FMMENUSTATE FMmenuItemState(FORMMGR *d, uint16_t item) {
  for (const MenuRule &r : kMenuRules)
    if (item >= r.first && item <= r.last) return r.rule(d, item);
  return keep();
}

void FMupdateMenu(FORMMGR *d, uintptr_t menu) {
  if (!d || !menu) return;
  // Such a document is passed over entirely, so it gets no verb menu either.
  if ((d->runFlags & RF_DIALOGLIKE) && (d->windowFlags & FW_NOMENU)) return;
  HMENU m = reinterpret_cast<HMENU>(menu);
  for (const MenuRule &r : kMenuRules)
    for (uint32_t item = r.first; item <= r.last; ++item) {
      FMMENUSTATE s = r.rule(d, uint16_t(item));
      if (s.enable != MI_KEEP)
        EnableMenuItem(m, item, MF_BYCOMMAND | (s.enable == MI_GREY ? MF_GRAYED : MF_ENABLED));
      if (s.check >= 0) CheckMenuItem(m, item, MF_BYCOMMAND | (s.check ? MF_CHECKED : MF_UNCHECKED));
    }
  FormOLE_addVerbMenu(d, menu);
}

uint16_t FMhelpTopic(const FORMMGR *d, uint16_t command, bool canUngroup) {
  if (command == 0) return kindTopics(d).command0;
  if (command == 7201) return canUngroup ? 190 : 189;
  if (command == 161) return (d->designType == DT_FORM) ? 39 : 363;
  if (command == CMD_TOGGLEMODE) return (d->docFlags & DF_DESIGNMODE) ? 196 : 192;
  // Traced for 5132: id 0 takes 600, 136 takes 601 and 160 to 162 take 602 to 604, so 5132 gets
  // 605. A range with a shared topic does not advance the count: 7205 to 7210 all answer 183. Ids
  // answered above, such as 161, still use up their place.
  uint16_t own = kOwnTopicBase;
  for (const HelpRange &r : kHelp) {
    if (command >= r.first && command <= r.last)
      return r.topic ? r.topic : uint16_t(own + (command - r.first));
    if (!r.topic) own = uint16_t(own + (r.last - r.first + 1));
  }
  return 0;
}

uint16_t FMhelpRequest(FORMMGR *d, uintptr_t wParam, intptr_t lParam) {
  if (!d) return 0;
  // Only a wParam of 2 brings a command id, in the low 16 bits of lParam; other requests get the
  // general topic for the kind of document.
  uint16_t topic =
      wParam == 2 ? FMhelpTopic(d, uint16_t(lParam), FMgroupInfo(d) != 0) : kindTopics(d).general;
  // Topic 0 means the command has none: the host is not asked, and the answer 0 tells the caller
  // so.
  if (!topic) return 0;
  SendMessage(hwnd(d->hostWindow), HM_SHOWHELP, 0, topic);
  return 1;
}
