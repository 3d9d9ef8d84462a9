// One page of a running report (RMlayoutPage): the band walk from the
// page's restart band with the continuation the previous page left, the
// replay of the open group headers at the top of the page, the page header
// and footer, and the continuation record for the next page.
//
// Rules of the walk kept here:
// - A band that places nothing on a page where nothing was completed yet
//   does not fit on any page: string 238 with its name, code 0x8501.
// - A group header placed while no record of the page follows it is held
//   back (pending); the page ending before a record follows moves it, with
//   every inner pending header, to the next page.
// - A band that splits (a continuation comes back) keeps what fitted on
//   this page and goes on from the continuation on the next page; a band
//   that places nothing here starts afresh on the next page. No record is
//   output twice and none is left out.
// - The page header is laid out last, above the body; page header and
//   footer are left off the first page unless flagged BNF_FIRSTPAGE.
#include "fmreportrun.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmneighbours.h"
#include "fmpages.h"
#include "fmplace.h"
#include "fmreport.h"
#include "tablelink.h"

#include <rs2report.h>
#include <srv.h>

#include <algorithm>
#include <cstdio>

void RMmoveOutputToPage(void *page, void *output);
FMBAND *RMbackUpToPendingHeader(FMBAND *band, FORMMGR *report);
void RMcommitPendingHeaders(void *page, FORMMGR *report);

namespace {

bool isHeader(const FMBAND *b) { return b && (b->bandFlags & BNF_HEADER); }
bool isRecordBand(const FMBAND *b) { return b && b->kind == BAND_KIND_RECORD; }
bool isGroupHeader(const FMBAND *b) { return b && b->kind == BAND_KIND_GROUP && isHeader(b); }

uint16_t instantiate(FMBAND *b, FOLAYOUTENTRY *cont, int32_t avail, int32_t y, void *page, void **out,
                     FOLAYOUTENTRY **next) {
  *out = nullptr;
  *next = nullptr;
  auto slot = Rs2Slot<FO_INSTANTIATE>(b->obj.head.cls, FO_instantiate);
  if (!slot) return FMERR_NOTHERE;
  uint16_t saved = b->obj.head.layoutFlags & LF_CLIP;
  b->obj.head.layoutFlags &= ~LF_CLIP;
  uint16_t r = slot(b, cont, std::max<int32_t>(avail, 1), 0, y, page, out, next);
  b->obj.head.layoutFlags |= saved;
  return r;
}

void release(FMBAND *b, FOLAYOUTENTRY *cont) {
  if (!b || !cont) return;
  if (auto f = Rs2Slot<FO_FREECONT>(b->obj.head.cls, FO_freeContinuations)) f(b, cont, 0);
}

FOLAYOUTENTRY *copyOf(FMBAND *b, FOLAYOUTENTRY *cont) {
  if (!b || !cont) return nullptr;
  auto f = Rs2Slot<FO_COPYCONT>(b->obj.head.cls, FO_copyContinuations);
  return f ? f(b, cont) : nullptr;
}

struct PageFill {
  FORMMGR *P, *D;
  RMRUN *run, *out;
  TABLELINK *M;
  FMBAND *B, *H, *F;
  void *page = nullptr;
  FOLAYOUTENTRY *cont = nullptr; // B's continuation
  bool contOwned = false;        // made on this page (else the page table's)
  FMBAND *target = nullptr;      // restart target of a replay
  FOLAYOUTENTRY *targetCont = nullptr;
  uint16_t targetFlags = 0;
  RMOPENHEADER *replayNode = nullptr;
  bool replayNoted = false;
  bool completed = false, recordPlaced = false, anything = false;
  bool headerPlaced = false;
  int32_t headerY = 0, avail = 0, y = 0;
  uint16_t savedLevel = 0;
  bool endedInBand = false; // the walk stopped before B (B begins the next page)

  void setCont(FOLAYOUTENTRY *c, bool owned) {
    if (contOwned) release(B, cont);
    cont = c;
    contOwned = owned;
  }
};

uint16_t fail(PageFill &f, uint16_t code) {
  f.out->runFlags &= ~RRF_FILLING;
  for (RMOPENHEADER *n = f.run->openHeaders; n; n = n->next) n->pending = nullptr;
  if (code == SRVERR_NOMEM)
    FMERROR(f.D, nullptr, FMERR_RUNNOMEM, 1);
  else if (code != FMERR_STOPPED && code != FMERR_NOFIT)
    FMERROR(f.D, nullptr, code, 1);
  if (!(f.run->runFlags & RRF_DATACHANGED)) f.run->state |= RST_FAILED;
  if (f.M) Rs2PageFillEnd(f.P);
  if (f.contOwned) release(f.B, f.cont);
  if (f.page) Rs2DestroyObject(f.page);
  return code;
}

void postTooBig(PageFill &f) {
  uint16_t pending = 0;
  SrvErrorPending(f.D->sessionRecord, &pending);
  if (pending == FMERR_NOFIT) return;
  char fmt[128], text[400];
  if (FMloadString(PL_STRING_TOOBIG, fmt, sizeof fmt) <= 0) std::snprintf(fmt, sizeof fmt, "%%s");
  std::snprintf(text, sizeof text, fmt, Rs2GetObjectName(f.B));
  SrvErrorPostText(f.D->sessionRecord, FMERR_NOFIT, 1, text);
}

RMOPENHEADER *nodeOf(RMRUN *run, const FMBAND *b) {
  for (RMOPENHEADER *n = run->openHeaders; n; n = n->next)
    if (n->band == b) return n;
  return nullptr;
}

RMOPENHEADER *lastNode(RMRUN *run) {
  RMOPENHEADER *n = run->openHeaders;
  while (n && n->next) n = n->next;
  return n;
}

void noteReplay(PageFill &f, FMBAND *b) {
  if (f.M && (b->bandFlags & BNF_RECORDDEP)) {
    int16_t n = 0;
    for (RS2OBJECT *o = &b->obj.head; o; o = o->next)
      if (RMisBand(o)) {
        if (static_cast<FMBAND *>(static_cast<void *>(o))->kind == BAND_KIND_RECORD) break;
        ++n;
      }
    Rs2PageFillStep(f.P, n, -1);
    f.replayNoted = true;
  }
}

// Step 4: where the walk begins.
void chooseStart(PageFill &f, RMPAGECONTINUATION *rec) {
  RMBANDRESUME *resume = rec ? rec->resume : nullptr;
  f.cont = rec ? rec->continuation : nullptr;
  if (resume) {
    f.target = resume->band;
    f.targetFlags = resume->runFlags;
    f.targetCont = resume->continuation;
    RMOPENHEADER *n = nodeOf(f.run, f.B);
    if (n && f.B != resume->band) {
      f.run->runFlags |= RRF_REPLAY;
      f.replayNode = n;
      f.cont = nullptr;
      noteReplay(f, f.B);
    } else {
      f.B = resume->band;
      f.cont = resume->continuation;
      f.run->runFlags = resume->runFlags;
      f.target = nullptr;
    }
    return;
  }
  f.target = f.B;
  f.targetFlags = f.run->runFlags;
  f.targetCont = f.cont;
  RMOPENHEADER *first = f.run->openHeaders;
  if (first && first->band != f.B) {
    f.B = first->band;
    f.replayNode = first;
    f.run->runFlags |= RRF_REPLAY;
    f.run->runFlags &= ~RRF_NEWPAGE;
    f.cont = nullptr;
    noteReplay(f, f.B);
  } else {
    f.target = nullptr;
  }
}

// Step 7.9 and 7.10: the band after B.
FMBAND *advance(PageFill &f, bool continues) {
  if (continues) return f.B;
  FMBAND *next = nullptr;
  if (f.run->runFlags & RRF_REPLAY) {
    RMOPENHEADER *n = f.replayNode ? f.replayNode->next : nullptr;
    while (n && (n->band->bandFlags & BNF_FIRSTPAGE)) n = n->next;
    f.replayNode = n;
    if (n) {
      next = n->band;
      if (next != f.target) {
        if (f.M && (next->bandFlags & BNF_RECORDDEP))
          noteReplay(f, next);
        else if (f.replayNoted) {
          Rs2RepeatGroupHeader(f.P, f.run->currentPage);
          f.replayNoted = false;
        }
      }
    } else {
      next = f.B == f.target ? RMnextBand(f.B) : f.target;
      if (isRecordBand(next)) f.out->optionBits |= RRO_ATRECORD;
    }
  } else {
    next = RMnextBand(f.B);
  }
  if (next && next == f.target) {
    f.run->runFlags = f.targetFlags;
    f.setCont(f.targetCont, false);
    if (f.replayNoted && f.M) {
      Rs2RepeatGroupHeader(f.P, f.run->currentPage);
      f.M->breakLevel = f.savedLevel;
      f.replayNoted = false;
    }
  } else {
    f.setCont(nullptr, false);
  }
  return next;
}

// A group footer closing a header that still waits for a record (a header
// replayed at the top of a page that begins with its group's footer) drops
// that header here and gives its height back: everything placed below it
// moves up, so the page keeps no gap where nothing is shown.
void dropHeaderClosedByFooter(PageFill &f) {
  if (isHeader(f.B) || isRecordBand(f.B) || f.B->kind != BAND_KIND_GROUP) return;
  RMOPENHEADER *last = lastNode(f.run);
  if (!last || last->band != f.B->partner || !last->pending) return;
  RS2OBJECT *held = Rs2Head(last->pending);
  int32_t top = held->top, h = held->height;
  Rs2DestroyObject(last->pending);
  last->pending = nullptr;
  for (RS2OBJECT *c = Rs2Head(f.page)->firstChild; c; c = c->next)
    if (c->top >= top + h) c->top -= h;
  for (RMOPENHEADER *n = f.run->openHeaders; n; n = n->next)
    if (n->pending && Rs2Head(n->pending)->top >= top + h) Rs2Head(n->pending)->top -= h;
  f.y -= h;
  f.avail += h;
}

// Step 7: the band loop. 0, or the error that fails the page.
uint16_t bandLoop(PageFill &f) {
  while (f.B && (f.avail > 0 || f.B->obj.head.height == 0)) {
    bool replaying = f.run->runFlags & RRF_REPLAY;
    if (isHeader(f.B) && f.B->kind != BAND_KIND_REPORT && (f.B->bandFlags & BNF_NEWPAGE) && f.anything) {
      f.endedInBand = true; // the group begins the next page
      return 0;
    }
    dropHeaderClosedByFooter(f);
    void *output = nullptr;
    FOLAYOUTENTRY *next = nullptr;
    uint16_t r = instantiate(f.B, f.cont, f.avail, f.y, f.page, &output, &next);
    if (r == FMERR_NOTHERE || r == FMERR_NOOUTPUT) r = 0;
    if (r == 0 && next && output && !Rs2Head(output)->firstChild) {
      // Nothing of the band fitted here: it begins the next page whole.
      Rs2DestroyObject(output);
      release(f.B, next);
      output = nullptr, next = nullptr;
      r = FMERR_NOFIT;
    }
    if (r && r != FMERR_NOFIT) return r;
    if (r == FMERR_NOFIT) {
      if (!f.completed) {
        postTooBig(f);
        return FMERR_NOFIT;
      }
      f.setCont(nullptr, false);
      if ((isHeader(f.B) || isRecordBand(f.B)) && f.recordPlaced) f.B = RMbackUpToPendingHeader(f.B, f.D);
      f.endedInBand = true;
      return 0;
    }
    if (!replaying) f.anything = true;
    if (f.B == f.target) f.target = nullptr;
    if (!f.target) f.completed = true;
    int32_t h = output ? Rs2Head(output)->height : 0;
    f.y += h;
    if (output && Rs2Head(output)->width > f.P->pageW) {
      Rs2Head(f.page)->width = Rs2Head(output)->width;
      f.P->pageW = Rs2Head(output)->width;
      if (PRINTERROR(f.D, 0, 1, 217) == 0) {
        Rs2DestroyObject(output);
        release(f.B, next);
        return FMERR_STOPPED;
      }
    }
    f.avail = next ? 0 : f.avail - h;
    RMOPENHEADER *last = lastNode(f.run);
    // A group header waits for a record of its own group below it.
    if (isGroupHeader(f.B) && last && last->band == f.B) f.recordPlaced = false;
    if (output && isGroupHeader(f.B) && !f.recordPlaced && last && last->band == f.B && !last->pending)
      last->pending = output;
    else if (output)
      RMmoveOutputToPage(f.page, output);
    if (isRecordBand(f.B) && (h > 0 || !next)) {
      RMcommitPendingHeaders(f.page, f.D);
      f.recordPlaced = true;
    }
    f.setCont(next, true);
    FMBAND *following = advance(f, next != nullptr);
    if (next) return 0; // B goes on on the next page
    f.B = following;
  }
  if (f.B) f.endedInBand = true;
  return 0;
}

// Steps 11 and 12: the page footer and the page header.
uint16_t placeFrame(PageFill &f, FMBAND *band, int32_t y) {
  void *output = nullptr;
  FOLAYOUTENTRY *next = nullptr;
  uint16_t r = instantiate(band, nullptr, band->obj.head.height, y, f.page, &output, &next);
  release(band, next);
  if (r == FMERR_NOTHERE || r == FMERR_NOOUTPUT) return 0;
  if (r) return r;
  if (output) RMmoveOutputToPage(f.page, output);
  return 0;
}

} // namespace

uint16_t RMlayoutPage(FMBAND *B, FORMMGR *P, RMPAGECONTINUATION **rec, FMBAND *H, FMBAND *F, void **pageOut) {
  *pageOut = nullptr;
  FORMMGR *D = RMreportOf(P);
  PageFill f{P, D, RMrunOf(D), RMrunOf(P), P ? P->dataModel : nullptr, B, H, F};
  if (!f.run || !f.out) return SRVERR_NOMEM;
  RMPAGECONTINUATION *given = rec ? *rec : nullptr;
  if (rec) *rec = nullptr;
  f.avail = D->marginB - D->marginT;
  if (H) H->bandFlags &= ~BNF_ASKED;
  if (f.run->currentPage == 0) {
    if (H && !(H->bandFlags & BNF_FIRSTPAGE)) f.H = nullptr;
    if (F && !(F->bandFlags & BNF_FIRSTPAGE)) f.F = nullptr;
  }
  f.page = FORMPAGEADD(P);
  if (!f.page) return fail(f, SRVERR_NOMEM);
  if (f.F) f.avail -= f.F->obj.head.height;
  if (f.M) f.savedLevel = f.M->breakLevel;
  bool noHeader = B && B->kind == BAND_KIND_REPORT && isHeader(B) && (B->bandFlags & BNF_NEWPAGE);
  chooseStart(f, given);
  f.y = D->marginT;
  if (f.H && !noHeader) {
    f.headerPlaced = true;
    f.headerY = f.y;
    f.y += f.H->obj.head.height;
    f.avail -= f.H->obj.head.height;
  }
  f.out->runFlags |= RRF_FILLING;
  if (isRecordBand(f.B)) f.out->optionBits |= RRO_ATRECORD;
  if (uint16_t e = bandLoop(f)) return fail(f, e);
  if (f.M) {
    if (f.replayNoted) Rs2RepeatGroupHeader(P, f.run->currentPage);
    Rs2BeginPageFill(P, f.run->currentPage);
  }
  // Headers still waiting for a record go to the next page with it.
  if (f.B) f.B = RMbackUpToPendingHeader(f.B, D);
  if (!f.B && !Rs2Head(f.page)->firstChild) {
    f.out->pageCount = f.run->currentPage;
    f.run->restartBand = nullptr;
    f.out->runFlags &= ~RRF_FILLING;
    Rs2DestroyObject(f.page);
    if (f.M) Rs2PageFillEnd(P);
    return FMERR_NOPAGE;
  }
  f.run->runFlags &= ~RRF_NEWPAGE;
  // The page footer and header show the last record of the page.
  if (f.M && f.B && f.endedInBand && isRecordBand(f.B) && !f.cont && f.recordPlaced)
    Rs2NodePriorRecord(P, f.M);
  uint16_t savedState = f.run->state;
  if (f.F)
    if (uint16_t e = placeFrame(f, f.F, D->marginB - f.F->obj.head.height)) return fail(f, e);
  if (f.headerPlaced) {
    if (f.M && (f.H->bandFlags & BNF_RECORDDEP)) Rs2RepeatGroupHeader(P, f.run->currentPage);
    if (uint16_t e = placeFrame(f, f.H, f.headerY)) return fail(f, e);
  }
  f.run->state = savedState;
  if (!f.B) f.out->pageCount = f.run->currentPage + 1;
  f.run->restartBand = f.B;
  if (f.cont || f.target) {
    auto *c = static_cast<RMPAGECONTINUATION *>(SrvAlloc(sizeof(RMPAGECONTINUATION)));
    RMBANDRESUME *resume = nullptr;
    if (c && f.target) {
      resume = static_cast<RMBANDRESUME *>(SrvAlloc(sizeof(RMBANDRESUME)));
      if (resume) *resume = RMBANDRESUME{f.target, copyOf(f.target, f.targetCont), f.targetFlags};
    }
    if (!c || (f.target && !resume)) {
      SrvFree(c);
      return fail(f, SRVERR_NOMEM);
    }
    *c = RMPAGECONTINUATION{resume, f.contOwned ? f.cont : copyOf(f.B, f.cont)};
    f.contOwned = false;
    if (rec)
      *rec = c;
    else
      RMfreeContinuation(f.B, c);
  }
  f.out->runFlags &= ~RRF_FILLING;
  RMshowPageStatus(P, D);
  if (f.M) Rs2PageFillEnd(P);
  *pageOut = f.page;
  return 0;
}
