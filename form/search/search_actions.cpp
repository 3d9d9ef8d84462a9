// The search actions of data mode: locate a value (ACT_LOCATE_VALUE),
// locate the next match (ACT_LOCATE_NEXT), locate and replace
// (ACT_LOCATE_REPLACE, the replace loop) and go to a record number
// (ACT_LOCATE_RECNO). Each finds the object the search works on (a Field
// bound to a table field, or a Record with a link), presets and runs the
// dialog, prepares a search context, moves the form to the match and keeps
// the context in the document for the next locate-next; between actions
// the context's search handle is released.
//
// Moving to a match posts a locked record first, moves the focus to the
// target (unless it is the active Field already), brings the searched link
// onto the found record, repaints and refreshes the document and the
// status line.
//
// The replace loop asks at each match (dialog 320) unless "Alle Vorkommen
// ersetzen" was answered. It first finds every match from the start to the
// end of the search, then visits each found record once, by its bookmark,
// if it still matches: a replacement that moves its record in the order of
// an index on the field (earlier or later), or that still matches, neither
// brings a record back nor makes the loop pass one by, so replacing "a" by
// "aa" ends after one pass.
//
// Results: 0; FMERR_NOTSEARCHABLE no searchable Field or Record
// at the focus; FMERR_NOMATCH nothing (further) found, already
// reported with the search text; FMERR_PRESSF9 a replace on a
// field no Field of the form shows; FMERR_FILTEREDSET (not shown)
// a record number on a filtered native table; FMERR_CANCELLED (never
// shown) a dialog or the question cancelled, Abort in the refusal
// box; SRCH_NOTFOUND (1) the end of a replace-all; FMERR_NOMEM.
#include "search_internal.h"

#include "cvwform.h"
#include "ffvalue.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmobject.h"
#include "fmquery.h"
#include "fmrecactions.h"
#include "formfield.h"

#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

enum : uint16_t { STR_NOMATCH = 1030, STR_FIELDREADONLY = 1005, ERRSHOW_NOW = 5 };

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

RS2OBJECT *head(void *o) { return Rs2Head(o); }

bool isField(void *o) { return o && FFisField(o); }

TABLELINK *linkOfRecord(void *record) {
  NOTIFYPACKET np{};
  np.type = NP_DATAMODEL;
  FOnotify(record, &np);
  return static_cast<TABLELINK *>(np.answer);
}

// The Record child of a TableFrame or Multirecord.
void *recordOf(void *region) {
  for (RS2OBJECT *c = head(region)->firstChild; c; c = c->next)
    if (FOisKind(c, CID_RECORD)) return c;
  return nullptr;
}

FORMOBJ *activeField(FORMMGR *d) {
  if (FORMOBJ *f = FFfindActiveField(d)) return f;
  return isField(d->activeObject) ? static_cast<FORMOBJ *>(d->activeObject) : nullptr;
}

bool qualifies(FORMOBJ *o, uint16_t allowRecNo) {
  if (!isField(o)) return false;
  const FIELDREF &b = FFfield(o)->binding;
  if (!b.link) return false;
  return b.kind == FR_FIELD || (allowRecNo && b.kind == FR_SPECIAL && b.special == SPF_RECNO);
}

const FIELDREF &bindingOf(FORMOBJ *o) { return FFfield(o)->binding; }

// The display format of the Field for an engine type.
uint16_t formatFor(FORMOBJ *f, uint16_t type) {
  const uint16_t *formats = FFfield(f)->formats;
  switch (type) {
  case ENG_FLD_DATE: return formats[0];
  case ENG_FLD_BOOL: return formats[4];
  case ENG_FLD_INT16:
  case ENG_FLD_INT32:
  case ENG_FLD_FLOAT:
  case ENG_FLD_BCD:
  case ENG_FLD_UINT16:
  case ENG_FLD_UINT32:
  case ENG_FLD_FLOATIEEE: return formats[1];
  case ENG_FLD_TIME: return formats[2];
  case ENG_FLD_TIMESTAMP: return formats[3];
  default: return 0;
  }
}

void findFields(RS2OBJECT *o, TABLELINK *l, uint16_t n, FORMOBJ **last) {
  for (RS2OBJECT *c = o->firstChild; c; c = c->next) {
    if (isField(c)) {
      const FIELDREF &b = FFfield(c)->binding;
      if (b.kind == FR_FIELD && b.link == l && b.field == n) *last = reinterpret_cast<FORMOBJ *>(c);
    }
    findFields(c, l, n, last);
  }
}

void repaint(FORMMGR *d) {
  Rs2InvalidateObject(d, 0, 0);
  if (auto refresh = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) refresh(d);
}

// Before the form moves: the active field's edited value is committed and
// the searched link's record posted, then any other locked record.
uint16_t postBeforeMove(FORMMGR *d, TABLELINK *l) {
  if (uint16_t e = FDMleaveRecord(d, d, l, 0, nullptr)) return e;
  return FDMleaveRecord(d, d, nullptr, 0, nullptr);
}

uint16_t focusTo(FORMMGR *d, FORMOBJ *target) {
  if (target == activeField(d)) return 0;
  if (isField(target)) return JOVMOVETO(d, target, JOVMR_ORDINARY);
  auto move = Rs2Slot<FO_MOVEFOCUS>(head(target)->cls, FO_moveFocus);
  return move ? move(target, nullptr, ACT_NEXT_FIELD) : 0;
}

// Moving to a match: post, focus, the link onto the found record, repaint.
uint16_t moveToMatch(FORMMGR *d, SEARCHCTX *c, FORMOBJ *target, bool moveFocus) {
  if (uint16_t e = postBeforeMove(d, c->link)) return e;
  if (moveFocus) focusTo(d, target);
  uint16_t e = SRCHmoveLinkToMatch(c);
  repaint(d);
  FDMstatusLineThrottled(d, 1);
  return e;
}

uint16_t reportNoMatch(FORMMGR *d, const char *text) {
  char format[128] = {0}, message[SRCH_TEXTMAX + 128] = {0};
  FMloadString(STR_NOMATCH, format, sizeof format);
  std::snprintf(message, sizeof message, format, text ? text : "");
  FmErrorFrame frame(d);
  SrvErrorPostText(d->sessionRecord, FMERR_NOMATCH, 1, message);
  d->dataModeFlags |= DMF_ERRORPOSTED;
  return FMERR_NOMATCH;
}

uint16_t fail(FORMMGR *d, void *object, uint16_t code) {
  FMERROR(d, object, code, 1);
  return code;
}

void copyText(char *to, const char *from) { std::snprintf(to, SRCH_TEXTMAX, "%s", from ? from : ""); }

// Step 2 of a locate: the request from the kept context or afresh.
uint16_t preset(FORMMGR *d, FORMOBJ *target, SEARCHREQ &r, bool *reused) {
  auto *kept = static_cast<SEARCHCTX *>(d->searchContext);
  *reused = false;
  // A kept search whose link left the data model is not reused.
  if (kept && kept->link && isField(target) && FMisLinkInTree(d->dataModel, kept->link)) {
    const FIELDREF &b = bindingOf(target);
    FORMOBJ *record = FRfindRecord(target);
    bool sameTuple = b.link && FLTOPOFVTUPLE(b.link) == FLTOPOFVTUPLE(kept->link);
    bool sameField = (record && linkOfRecord(record) == kept->link) ||
                     (b.kind == FR_FIELD && !b.summaryOp && b.field == kept->field);
    if (sameTuple && sameField) {
      r.link = kept->link;
      r.field = kept->field;
      copyText(r.text, kept->text);
      r.options = kept->options & (SO_EXACT | SO_CASE | SO_PATTERN);
      *reused = true;
      return 0;
    }
  }
  if (isField(target)) {
    const FIELDREF &b = bindingOf(target);
    if (!FDMshowsLink(target, FLTOPOFVTUPLE(b.link)) && !FDMshowsLink(target, b.link))
      return FMERR_NOTSEARCHABLE;
    r.link = b.link;
    r.field = b.kind == FR_FIELD ? b.field : 1;
  } else {
    TABLELINK *l = linkOfRecord(target);
    if (!l) return FMERR_NOTSEARCHABLE;
    r.link = l;
    r.field = 1;
  }
  return 0;
}

// Steps 3 and 4: the dialog and the new context (kept in the document). A
// text the preparation refuses is shown and the dialog comes back; the same
// refused request twice ends the action with the refusal.
uint16_t askAndPrepare(FORMMGR *d, FORMOBJ **target, SEARCHREQ &r, bool replace, SEARCHCTX **out) {
  SEARCHREQ refused{};
  bool haveRefused = false;
  for (;;) {
    uint16_t e = replace ? SEARCHREPLACE(d->hostWindow, d->window, r.link, &r)
                         : SEARCHVALUE(d->hostWindow, d->window, r.link, &r);
    if (e == FMERR_NOMEM) return fail(d, *target, e);
    if (e) return e;
    SRCHEND(d->searchContext);
    d->searchContext = nullptr;
    uint16_t format = isField(*target) ? FDMfindFieldFor(target, r.link, r.field) : 0;
    e = SRCHPREPARE(r.link, r.field, format, r.text, replace ? r.replace : nullptr, r.options, out);
    if (!e) {
      (*out)->link = r.link;
      d->searchContext = *out;
      return 0;
    }
    if (e == FMERR_NOMEM) return fail(d, *target, e);
    {
      FmErrorFrame frame(d);
      FMpostError(d, e, 1);
      SrvErrorShow(d->sessionRecord, ERRSHOW_NOW);
      SrvErrorClear(d->sessionRecord);
    }
    bool same = haveRefused && refused.link == r.link && refused.field == r.field &&
                refused.options == r.options && std::strcmp(refused.text, r.text) == 0;
    if (same) return e;
    refused = r;
    haveRefused = true;
  }
}

uint16_t setText(FORMOBJ *field, const char *text) {
  VALUEREC v;
  Rs2InitValue(&v);
  if (Rs2SetTextValue(&v, text ? text : "")) return FMERR_NOMEM;
  std::memcpy(v.formats, FFfield(field)->formats, sizeof v.formats);
  auto set = Rs2Slot<RS2_SETPROP>(head(field)->cls, FO_setProperty);
  uint16_t e = set ? set(field, FFP_VALUE, 0, &v) : uint16_t{FMERR_FIELDREADONLY};
  Rs2FreeValue(&v);
  return e;
}

// Step 5d: the replacement into the Field; Abort ends the loop (cancelled).
uint16_t replaceOne(FORMMGR *d, FORMOBJ *field, const char *text) {
  for (;;) {
    if (setText(field, text) == 0) {
      Rs2InvalidateObject(field, 0, 0);
      repaint(d);
      return 0;
    }
    char message[128] = {0};
    FMloadString(STR_FIELDREADONLY, message, sizeof message);
    int answer = MessageBox(hwnd(d->window), message, Rs2GetObjectName(field), MB_ABORTRETRYIGNORE);
    if (answer == IDABORT) return FMERR_CANCELLED;
    if (answer != IDRETRY) return 0;
  }
}

// The records the replace loop visits: every match from where the search
// starts to its end, found before anything is replaced, each once.
uint16_t collectMatches(SEARCHCTX *c, uint16_t flags, std::vector<SRCHIDENTITY> &out) {
  for (;;) {
    uint16_t e = SRCHFIND2(c, flags);
    if (e == SRCH_NOTFOUND) return 0;
    if (e) return e;
    out.push_back(SRCHmatchIdentity(c));
    flags = SRCHF_CONTINUE | SRCHF_REPLACE;
  }
}

// While it lives, the posts of a replace of every match go into the table
// in shared commits (the engine's write group) instead of one commit and
// its syncs per record: each record is still posted on its own.
class WriteGroup {
 public:
  void open(TABLELINK *link) {
    if (cursor_ || !link || !link->cursor) return;
    if (EngSetProperty(link->cursor, ENG_PROP_GROUPWRITES, 1) == 0) cursor_ = link->cursor;
  }
  ~WriteGroup() {
    if (cursor_) EngSetProperty(cursor_, ENG_PROP_GROUPWRITES, 0);
  }

 private:
  ENGCUR cursor_ = nullptr;
};

// Step 5: the replace loop, over the matches found first: a replacement
// moves its record in the order of an index on the field, so a walk that
// went on from it could meet it again or pass others by.
uint16_t replaceLoop(FORMMGR *d, SEARCHCTX *c, FORMOBJ *target, const SEARCHREQ &r, uint16_t flags) {
  std::vector<SRCHIDENTITY> matches;
  if (uint16_t e = collectMatches(c, flags | SRCHF_REPLACE, matches)) {
    SRCHCLEAR(c);
    return fail(d, target, e);
  }
  uint16_t answer = RA_KEEP;
  bool all = false;
  WriteGroup group;
  for (const SRCHIDENTITY &match : matches) {
    uint16_t e = SRCHfindAgain(c, match);
    if (e == SRCH_NOTFOUND) continue; // gone or changed since it was found
    if (e) {
      SRCHCLEAR(c);
      return fail(d, target, e);
    }
    if (uint16_t m = moveToMatch(d, c, target, true)) {
      SRCHCLEAR(c);
      return fail(d, target, m);
    }
    target = FDMsearchTarget(d, nullptr, 0);
    if (!target) {
      SRCHCLEAR(c);
      return fail(d, nullptr, FMERR_NOTSEARCHABLE);
    }
    FDMfindFieldFor(&target, r.link, r.field);
    if (!all) {
      if (!REPLACETHIS(d->window, &answer)) {
        SRCHCLEAR(c);
        return FMERR_CANCELLED;
      }
      all = answer == RA_REPLACEALL;
      if (all) group.open(r.link);
    }
    if (answer == RA_KEEP) continue;
    if (uint16_t x = replaceOne(d, target, c->replace)) {
      SRCHCLEAR(c);
      return x;
    }
  }
  SRCHCLEAR(c);
  return all ? uint16_t{SRCH_NOTFOUND} : reportNoMatch(d, c->text);
}

// Locate and replace after the target and the request are set.
uint16_t locateReplace(FORMMGR *d, FORMOBJ *target, SEARCHREQ &r, uint16_t flags) {
  if (!isField(target)) return fail(d, target, FMERR_NOTSEARCHABLE);
  SEARCHCTX *c = nullptr;
  if (uint16_t e = askAndPrepare(d, &target, r, true, &c)) return e;
  const FIELDREF &b = bindingOf(target);
  if (b.kind != FR_FIELD || b.link != r.link || b.field != r.field) {
    SRCHCLEAR(c);
    return fail(d, target, FMERR_PRESSF9);
  }
  return replaceLoop(d, c, target, r, flags);
}

} // namespace

FORMOBJ *FDMsearchTarget(FORMMGR *d, void *object, uint16_t allowRecNo) {
  if (!d) return nullptr;
  FORMOBJ *candidate = nullptr;
  bool fromWalk = false;
  for (RS2OBJECT *o = object ? head(object) : nullptr; o && !(o->objFlags & OF_DOCUMENT); o = o->container) {
    if (isField(o)) {
      candidate = reinterpret_cast<FORMOBJ *>(o);
      fromWalk = true;
      break;
    }
    if (FOisKind(o, CID_RECORD)) {
      if (linkOfRecord(o)) return reinterpret_cast<FORMOBJ *>(o);
      break;
    }
    if (FOisKind(o, CID_TABLEFRAME) || FOisKind(o, CID_MULTIRECORD)) {
      void *record = recordOf(o);
      if (record && linkOfRecord(record)) return static_cast<FORMOBJ *>(record);
      break;
    }
  }
  if (!candidate) candidate = activeField(d);
  if (qualifies(candidate, allowRecNo)) return candidate;
  if (fromWalk) {
    FORMOBJ *active = activeField(d);
    if (active != candidate && qualifies(active, allowRecNo)) return active;
  }
  return nullptr;
}

int FDMshowsLink(FORMOBJ *o, TABLELINK *l) {
  if (!o || !l) return 0;
  if (isField(o)) {
    if (bindingOf(o).link == l) return 1;
    FORMOBJ *record = FRfindRecord(o);
    return record && linkOfRecord(record) == l;
  }
  return FOisKind(o, CID_RECORD) && linkOfRecord(o) == l;
}

uint16_t FDMfindFieldFor(FORMOBJ **field, TABLELINK *l, uint16_t n) {
  if (!field || !isField(*field)) return 0;
  const FIELDREF &b = bindingOf(*field);
  if (!(b.kind == FR_FIELD && b.link == l && b.field == n)) {
    FORMOBJ *scope = FRfindRecord(*field);
    FORMMGR *d = FOdocumentOf(*field);
    FORMOBJ *last = nullptr;
    findFields(scope ? head(scope) : head(d), l, n, &last);
    if (!last) return 0;
    *field = last;
  }
  return formatFor(*field, FMFIELDTYPE(l, n));
}

uint16_t FDMlocate(FORMMGR *d, void *object, uint16_t continueFlag) {
  if (!d) return FMERR_NOTHING;
  uint16_t flags = continueFlag ? SRCHF_CONTINUE : SRCHF_START;
  bool replace = d->runFlags & RF_REPLACE;
  FORMOBJ *target = FDMsearchTarget(d, object, 0);
  if (!target) {
    d->runFlags &= static_cast<uint16_t>(~RF_REPLACE);
    return fail(d, object, FMERR_NOTSEARCHABLE);
  }
  SEARCHREQ r{};
  bool reused = false;
  if (uint16_t e = preset(d, target, r, &reused)) {
    d->runFlags &= static_cast<uint16_t>(~RF_REPLACE);
    return fail(d, target, e);
  }
  if (replace && reused) {
    if (!(d->runFlags & RF_EDITMODE))
      replace = false; // outside edit mode a kept search goes on as a plain locate
    else
      copyText(r.replace, static_cast<SEARCHCTX *>(d->searchContext)->replace);
  }
  d->runFlags &= static_cast<uint16_t>(~RF_REPLACE);
  if (replace) return locateReplace(d, target, r, flags);
  SEARCHCTX *c = nullptr;
  if (uint16_t e = askAndPrepare(d, &target, r, false, &c)) return e;
  uint16_t e = SRCHFIND2(c, flags);
  if (e == 0)
    e = moveToMatch(d, c, target, true);
  else if (e == SRCH_NOTFOUND)
    e = reportNoMatch(d, c->text);
  else
    fail(d, target, e);
  SRCHCLEAR(c);
  return e;
}

uint16_t FDMlocateNext(FORMMGR *d, void *object) {
  if (!d) return FMERR_NOTHING;
  auto *c = static_cast<SEARCHCTX *>(d->searchContext);
  if (!c || !c->link || !FMisLinkInTree(d->dataModel, c->link)) return FDMlocate(d, object, 1);
  FORMOBJ *target = FDMsearchTarget(d, object, 0);
  if (!target) return fail(d, object, FMERR_NOTSEARCHABLE);
  TABLELINK *l = c->link;
  if (!FDMshowsLink(target, l) || c->field > l->props.fieldCount) return FDMlocate(d, object, 1);
  bool wasActive = target == activeField(d);
  if (isField(target)) FDMfindFieldFor(&target, l, c->field);
  if (uint16_t e = SRCHUPDATE(c, l)) return fail(d, target, e);
  uint16_t e = SRCHFIND2(c, SRCHF_CONTINUE);
  if (e == 0)
    e = moveToMatch(d, c, target, !wasActive);
  else if (e == SRCH_NOTFOUND)
    e = reportNoMatch(d, c->text);
  else
    fail(d, target, e);
  SRCHCLEAR(c);
  repaint(d);
  if (!e) FDMstatusLineThrottled(d, 1);
  return e;
}

uint16_t FDMlocateRecNo(FORMMGR *d, void *object) {
  if (!d) return FMERR_NOTHING;
  FORMOBJ *target = FDMsearchTarget(d, object, 1);
  if (!target) return fail(d, object, FMERR_NOTSEARCHABLE);
  TABLELINK *l = nullptr;
  if (isField(target)) {
    l = FLTOPOFVTUPLE(bindingOf(target).link);
    if (bindingOf(target).link != l && !FRfindRecord(target)) return fail(d, target, FMERR_NOTSEARCHABLE);
  } else {
    l = linkOfRecord(target);
  }
  if (!l) return fail(d, target, FMERR_NOTSEARCHABLE);
  if (FMisNativeTable(l) && (l->filter || (l->flags3 & TL3_NOSEQNOS))) return FMERR_FILTEREDSET;
  TABLELINK *clone = FMCREATECLONEDCURSOR(l, CL_BUFFER | CL_CURSOR | CL_READONLY);
  if (!clone) return fail(d, target, FMERR_NOMEM);
  uint16_t e = SEARCHSEQ(d->hostWindow, d->window, clone);
  if (!e) e = postBeforeMove(d, l);
  if (!e) {
    focusTo(d, target);
    e = SRCHbringLinkTo(l, clone->cursor);
    repaint(d);
    FDMstatusLineThrottled(d, 1);
  }
  FMDELETECLONEDCURSOR(clone);
  return e;
}
