// The page table of a report run (fmreportrun.h): appending the start of
// the next page, finding an entry, restoring the run to a page's start,
// and the open-header chains and continuation records the entries own.
//
// Chunks hold RM_PAGECHUNK_ENTRIES entries; entry k is the start of page
// k + 2 and lies in chunk k / 255 at k % 255. Appending allocates a chunk
// when the entry number is a multiple of 255. Every block comes from
// SrvAlloc; a failed allocation leaves the table as it was.
#include "fmreportrun.h"

#include "fmneighbours.h"
#include "fmplace.h"
#include "fmreport.h"
#include "tablelink.h"

#include <rs2report.h>
#include <srv.h>

namespace {

// Keeps, for each page after the first, what is needed to lay that page out again without going
// through the pages before it. RMappendPageStart copies the run's open headers and break level
// into the output's chunk list; RMrestorePageStart puts them back into the run and the master link
// and returns the band to start from. Entries own their header chain and continuation record until
// RMfreePageTable releases them, and pagesLaidOut tells filled entries from blank ones.
uint16_t bandCount(FORMMGR *report) {
  uint16_t n = 0;
  for (RS2OBJECT *o = report->head.firstChild; o; o = o->next)
    if (RMisBand(o)) ++n;
  return n;
}

FMBAND *firstBand(FORMMGR *report) {
  for (RS2OBJECT *o = report->head.firstChild; o; o = o->next)
    if (RMisBand(o)) return static_cast<FMBAND *>(static_cast<void *>(o));
  return nullptr;
}

RMPAGECHUNK *lastChunk(RMPAGECHUNK *c) {
  while (c && c->next) c = c->next;
  return c;
}

// The band's class frees the continuation through a slot; without a band, a record or a filled
// slot nothing is released.
void release(void *band, FOLAYOUTENTRY *cont) {
  if (!band || !cont) return;
  if (auto f = Rs2Slot<FO_FREECONT>(Rs2Head(band)->cls, FO_freeContinuations)) f(band, cont, 0);
}

} // namespace

// Null stands for an empty chain as well as for a failed copy, so RMappendPageStart tests the
// source chain first. The tail pointer keeps the original order, and a copy takes over the band
// alone.
RMOPENHEADER *RMcopyOpenHeaders(const RMOPENHEADER *chain) {
  RMOPENHEADER *head = nullptr, **tail = &head;
  for (const RMOPENHEADER *n = chain; n; n = n->next) {
    auto *c = static_cast<RMOPENHEADER *>(SrvAlloc(sizeof(RMOPENHEADER)));
    if (!c) {
      RMfreeOpenHeaders(head);
      return nullptr;
    }
    *c = RMOPENHEADER{n->band, nullptr, nullptr};
    *tail = c;
    tail = &c->next;
  }
  return head;
}

void RMfreeOpenHeaders(RMOPENHEADER *chain) {
  while (chain) {
    RMOPENHEADER *next = chain->next;
    SrvFree(chain);
    chain = next;
  }
}

void RMfreeContinuation(FMBAND *band, RMPAGECONTINUATION *c) {
  if (!c) return;
  if (c->resume) {
    // Both records may point to the same continuation, which must be released once only; that
    // happens below, through the band passed in.
    if (c->resume->continuation && c->resume->continuation != c->continuation)
      release(c->resume->band, c->resume->continuation);
    SrvFree(c->resume);
  }
  release(band, c->continuation);
  SrvFree(c);
}

// Steps over one chunk per 255 entries: index 300 ends at entry 45 of the second chunk. Blank
// entries past pagesLaidOut are returned too, which is how RMappendPageStart gets the slot it
// fills.
RMPAGESTART *RMpageStartAt(RMPAGECHUNK *chunk, int32_t index) {
  if (index < 0) return nullptr;
  while (chunk && index >= RM_PAGECHUNK_ENTRIES) {
    chunk = chunk->next;
    index -= RM_PAGECHUNK_ENTRIES;
  }
  return chunk ? &chunk->entries[index] : nullptr;
}

RMPAGESTART *RMappendPageStart(FORMMGR *report, RMPAGECONTINUATION *continuation, FMBAND *band) {
  RMRUN *run = RMrunOf(report);
  FORMMGR *output = RMoutputOf(report);
  RMRUN *out = RMrunOf(output);
  if (!run || !out) return nullptr;
  int32_t n = out->pagesLaidOut;
  // A chunk linked by a call that then failed to copy the headers stays in the list; the second
  // test keeps a retry from adding another.
  if (n % RM_PAGECHUNK_ENTRIES == 0 && !RMpageStartAt(out->pageTable, n)) {
    auto *chunk = static_cast<RMPAGECHUNK *>(SrvAlloc(sizeof(RMPAGECHUNK)));
    if (!chunk) return nullptr;
    *chunk = RMPAGECHUNK{};
    if (RMPAGECHUNK *last = lastChunk(out->pageTable))
      last->next = chunk;
    else
      out->pageTable = chunk;
  }
  RMPAGESTART *e = RMpageStartAt(out->pageTable, n);
  if (!e) return nullptr;
  RMOPENHEADER *headers = nullptr;
  // Copied before the entry is written, so on failure pagesLaidOut is unchanged and the caller
  // still owns the continuation, which appendStart frees.
  if (run->openHeaders && !(headers = RMcopyOpenHeaders(run->openHeaders))) return nullptr;
  e->band = band;
  e->continuation = continuation;
  e->openHeaders = headers;
  if (report->dataModel) e->breakLevel = report->dataModel->breakLevel;
  // RMlayoutToPage raises the output's counter after this call, hence the one added here.
  e->pageCounter = out->pageCounter + 1;
  ++out->pagesLaidOut;
  return e;
}

// Pages count from 0: page 0 has no entry and is rebuilt from the first record, page 1 uses entry
// 0. Null means an unrecorded start or an entry without a band, and RMlayoutToPage ends with
// FMERR_NOPAGE on either.
FMBAND *RMrestorePageStart(FORMMGR *report, int32_t page) {
  RMRUN *run = RMrunOf(report);
  FORMMGR *output = RMoutputOf(report);
  RMRUN *out = RMrunOf(output);
  if (!run || !out) return nullptr;
  output->pageW = report->pageW;
  TABLELINK *master = output->dataModel;
  if (page == 0) {
    run->runFlags &= ~RRF_REPLAY;
    RMfreeOpenHeaders(run->openHeaders);
    run->openHeaders = nullptr;
    if (master) {
      if (Rs2NodeFirstRecord(output, master)) {
        master->breakLevel = bandCount(report);
        run->state |= RST_NODATA;
      } else {
        Rs2RepeatGroupHeader(output, 0);
        master->breakLevel = Rs2NodeAtEnd(output, master);
        run->state &= ~RST_NODATA;
      }
    }
    out->pageCounter = 1;
    return firstBand(report);
  }
  RMPAGESTART *e = RMpageStartAt(out->pageTable, page - 1);
  if (!e) return nullptr;
  RMBANDRESUME *resume = e->continuation ? e->continuation->resume : nullptr;
  // Replay is needed only when the resume record names another band than the one the page starts
  // with.
  if (resume && resume->band != e->band)
    run->runFlags |= RRF_REPLAY;
  else
    run->runFlags &= ~RRF_REPLAY;
  RMfreeOpenHeaders(run->openHeaders);
  run->openHeaders = RMcopyOpenHeaders(e->openHeaders);
  if (master) {
    if (e->band) Rs2RepeatGroupHeader(output, page);
    master->breakLevel = e->breakLevel;
  }
  out->pageCounter = e->pageCounter;
  return e->band;
}

void RMfreePageTable(FORMMGR *output) {
  RMRUN *out = output ? output->reportRun : nullptr;
  if (out) {
    int32_t k = 0;
    for (RMPAGECHUNK *c = out->pageTable; c;) {
      // k runs on across chunks: with 256 starts recorded, 255 are freed from the first chunk and
      // one from the second. pagesLaidOut must therefore still be intact when this is called.
      for (int i = 0; i < RM_PAGECHUNK_ENTRIES && k < out->pagesLaidOut; ++i, ++k) {
        RMPAGESTART &e = c->entries[i];
        RMfreeContinuation(e.band, e.continuation);
        RMfreeOpenHeaders(e.openHeaders);
      }
      RMPAGECHUNK *next = c->next;
      SrvFree(c);
      c = next;
    }
    out->pageTable = nullptr;
    out->pagesLaidOut = 0;
  }
  if (output && output->outputHoldBox) {
    Rs2DestroyObject(output->outputHoldBox);
    output->outputHoldBox = nullptr;
  }
}
