// Report pagination (fmreportrun.h): one page of a running report filled by
// walking its bands (RMlayoutPage), the band that follows in the walk
// (RMnextBand) with the chain of open group headers, and the pending
// outputs of group headers that wait for a record of their group.
//
// The walk: report header, page header (placed at the end of the page,
// above its body), group headers outermost first, the record band once per
// record, group footers innermost first, page footer, report footer. The
// master link's break level tells the record band and each footer how many
// levels to pass outward before the next record is fetched. A group header
// placed while no record of the page follows it yet is held back as the
// pending output of its open-header node; when the page ends before a
// record follows, it moves to the next page with the record. Allocation
// failures fail the page with SRVERR_NOMEM (posted as 0x8508); a failed
// node allocation while entering a header fails the run as well rather
// than ending the report early as if it were complete.
#include "fmreportrun.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmneighbours.h"
#include "fmpages.h"
#include "fmplace.h"
#include "fmreport.h"
#include "tablelink.h"

#include <rs2report.h>
#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace {

FMBAND *bd(void *o) { return static_cast<FMBAND *>(o); }
bool isHeader(const FMBAND *b) { return b && (b->bandFlags & BNF_HEADER); }
bool isRecordBand(const FMBAND *b) { return b && b->kind == BAND_KIND_RECORD; }

FMBAND *nextSiblingBand(FMBAND *b) {
  for (RS2OBJECT *o = b->obj.head.next; o; o = o->next)
    if (RMisBand(o) && bd(o)->kind != BAND_KIND_PAGE) return bd(o);
  return nullptr;
}

// One node for the band at the end of the open-header chain; false when memory ran out.
bool appendOpenHeader(RMRUN *run, FMBAND *band) {
  auto *n = static_cast<RMOPENHEADER *>(SrvAlloc(sizeof(RMOPENHEADER)));
  if (!n) return false;
  *n = RMOPENHEADER{band, nullptr, nullptr};
  RMOPENHEADER **tail = &run->openHeaders;
  while (*tail) tail = &(*tail)->next;
  *tail = n;
  return true;
}

void dropLastOpenHeader(RMRUN *run) {
  RMOPENHEADER **tail = &run->openHeaders;
  if (!*tail) return;
  while ((*tail)->next) tail = &(*tail)->next;
  if ((*tail)->pending) Rs2DestroyObject((*tail)->pending);
  SrvFree(*tail);
  *tail = nullptr;
}

// The band before b among the report's bands (page bands skipped), or null.
FMBAND *bandBefore(FMBAND *b) {
  for (RS2OBJECT *o = b ? b->obj.head.prev : nullptr; o; o = o->prev)
    if (RMisBand(o) && bd(o)->kind != BAND_KIND_PAGE) return bd(o);
  return nullptr;
}

} // namespace

void RMmoveOutputToPage(void *page, void *output) {
  if (!output) return;
  RS2OBJECT *o = Rs2Head(output);
  int32_t dx = o->left, dy = o->top;
  while (RS2OBJECT *c = o->firstChild) {
    Rs2RemoveChild(output, c);
    c->left += dx, c->top += dy;
    Rs2InsertChild(page, c, nullptr);
  }
  Rs2DestroyObject(output);
}

FMBAND *RMbackUpToPendingHeader(FMBAND *b, FORMMGR *report) {
  RMRUN *run = RMrunOf(report);
  if (!run) return b;
  RMOPENHEADER **link = &run->openHeaders;
  while (*link && !(*link)->pending) link = &(*link)->next;
  if (!*link) return b;
  FMBAND *result = (*link)->band;
  Rs2DestroyObject((*link)->pending);
  (*link)->pending = nullptr;
  RMOPENHEADER *later = (*link)->next;
  (*link)->next = nullptr;
  for (RMOPENHEADER *n = later; n; n = n->next)
    if (n->pending) {
      Rs2DestroyObject(n->pending);
      n->pending = nullptr;
    }
  RMfreeOpenHeaders(later);
  return result;
}

void RMcommitPendingHeaders(void *page, FORMMGR *report) {
  RMRUN *run = RMrunOf(report);
  if (!run) return;
  for (RMOPENHEADER **link = &run->openHeaders; *link;) {
    RMOPENHEADER *n = *link;
    if (n->pending) {
      RMmoveOutputToPage(page, n->pending);
      n->pending = nullptr;
    }
    if (n->band && (n->band->bandFlags & BNF_FIRSTPAGE)) {
      *link = n->next;
      SrvFree(n);
    } else {
      link = &n->next;
    }
  }
}

FMBAND *RMpageHeaderBand(FORMMGR *report) {
  for (RS2OBJECT *o = report ? report->head.firstChild : nullptr; o; o = o->next)
    if (RMisBand(o) && bd(o)->kind == BAND_KIND_PAGE) return bd(o);
  return nullptr;
}

FMBAND *RMpageFooterBand(FORMMGR *report) {
  FMBAND *h = RMpageHeaderBand(report);
  return h && h->partner != h ? h->partner : nullptr;
}

FMBAND *RMmarkPageHeader(FORMMGR *report) {
  for (RS2OBJECT *o = report ? report->head.firstChild : nullptr; o; o = o->next) {
    if (!RMisBand(o)) continue;
    if (bd(o)->kind == BAND_KIND_RECORD) break;
    if (bd(o)->kind == BAND_KIND_PAGE) {
      bd(o)->bandFlags |= BNF_ASKED;
      return bd(o);
    }
  }
  return nullptr;
}

FMBAND *RMnextBand(FMBAND *b) {
  if (!b) return nullptr;
  FORMMGR *D = FOdocumentOf(b);
  FORMMGR *P = RMoutputOf(D);
  RMRUN *run = RMrunOf(D);
  RMRUN *out = RMrunOf(P);
  if (!run || !out) return nullptr;
  TABLELINK *M = P ? P->dataModel : nullptr;
  if (isHeader(b)) {
    FMBAND *n = nextSiblingBand(b);
    if (isRecordBand(n)) out->optionBits |= RRO_ATRECORD;
    if (isHeader(n) && !appendOpenHeader(run, n)) {
      run->state |= RST_FAILED;
      out->state |= RST_FAILED;
      FMERROR(D, nullptr, FMERR_RUNNOMEM, 1);
      return nullptr;
    }
    return n;
  }
  if (b->kind == BAND_KIND_REPORT) return nullptr;
  if (!isRecordBand(b)) {
    if (!(b->partner && (b->partner->bandFlags & BNF_FIRSTPAGE))) dropLastOpenHeader(run);
  } else if (M) {
    if (run->runFlags & RRF_NEWPAGE) RMapplyToTupleTops(P, M, 0);
    if (b->value.records == 1 || D->designType == 3) RMsetTreeLevels(P, M, nullptr);
  }
  if (!M) return nextSiblingBand(b);
  if (M->breakLevel > 0) {
    --M->breakLevel;
    return nextSiblingBand(b);
  }
  Rs2NodeNextRecord(P, M);
  M->breakLevel = Rs2NodeAtEnd(P, M);
  if (isRecordBand(b)) {
    out->optionBits &= ~RRO_ATRECORD;
    return b;
  }
  FMBAND *header = b->partner;
  if (header && !appendOpenHeader(run, header)) {
    // Entered without a node: its footer then closes the outer group's node.
  }
  run->lastGroupEntered = header;
  return header;
}

void RMsetTreeLevels(FORMMGR *P, TABLELINK *link, FMBAND *band) {
  RMRUN *run = RMrunOf(RMreportOf(P));
  if (!link || !run || (run->state & RST_NODATA)) return;
  if (link->master && (link->linkFlags & 0x0002))
    link->breakLevel = link->master->breakLevel;
  else
    link->breakLevel = Rs2NodeAtEnd(P, link);
  if (band && !isHeader(band)) {
    for (FMBAND *b = bandBefore(band); b && link->breakLevel > 0 && !isRecordBand(b); b = bandBefore(b))
      --link->breakLevel;
  }
  RMsetTreeLevels(P, link->oneToOne, nullptr);
  RMsetTreeLevels(P, link->oneToMany, nullptr);
  RMsetTreeLevels(P, link->next, nullptr);
}

void RMapplyToTupleTops(FORMMGR *P, TABLELINK *link, uint16_t withSiblings) {
  for (; link; link = withSiblings ? link->next : nullptr) {
    if (!link->master || !(link->linkFlags & 0x0002)) Rs2NodeFetchRecord(P, link);
    RMapplyToTupleTops(P, link->oneToOne, 1);
    RMapplyToTupleTops(P, link->oneToMany, 1);
    if (!withSiblings) break;
  }
}

void RMshowPageStatus(FORMMGR *P, FORMMGR *D) {
  RMRUN *run = RMrunOf(D), *out = RMrunOf(P);
  if (!run || !out || (P->objectFlags & 0x0004)) return;
  char fmt[64], text[96];
  if (out->pageCount) {
    if (FMloadString(RMS_PAGE_N_OF, fmt, sizeof fmt) <= 0)
      std::snprintf(fmt, sizeof fmt, "Seite %%ld von %%ld");
    std::snprintf(text, sizeof text, fmt, static_cast<long>(run->currentPage + 1),
                  static_cast<long>(out->pageCount));
  } else {
    if (FMloadString(RMS_PAGE_N, fmt, sizeof fmt) <= 0) std::snprintf(fmt, sizeof fmt, "Seite %%d");
    // The page being laid out, counted from 1 as in "Seite %ld von %ld".
    std::snprintf(text, sizeof text, fmt, static_cast<int>(run->currentPage + 1));
  }
  uintptr_t host = P->hostWindow ? P->hostWindow : D->hostWindow;
  if (host)
    SendMessage(reinterpret_cast<HWND>(host), HM_SETSTATUSTEXT, 0x101, reinterpret_cast<LPARAM>(text));
}
