// Form and report conversion (fmconvert.h): FMformToReport turns a form's
// pages into the record band of a new report, one page below the other
// with a page break between them, and fits the report's margins to the
// printer; FMreportToForm puts the objects of every band of a report, band
// below band, onto the pages of a new form, split at its page breaks. The
// class restrictions of the other
// kind are applied afterwards: what may not stay is reported and destroyed.
//
// Every page of a form is taken (there is no limit on the pages, so no
// object is left behind in the form to be destroyed with it). A report's
// page-break list holds FMCONVERT_MAX_BREAKS positions; later page breaks
// are dropped (destroyed) and what lies below them stays on the last page.
#include "fmconvert.h"

#include "cvwform.h"
#include "fmdesignsvc.h"
#include "fmneighbours.h"
#include "fmpages.h"
#include "fmservices.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }

uint16_t insertChild(void *container, void *child, uint16_t insert, void *before = nullptr) {
  auto ins = own<RS2_INSERTCHILD>(container, FO_insertChild);
  return ins ? ins(container, child, insert, before, 0)
             : (insert ? Rs2InsertChild(container, child, before) : Rs2RemoveChild(container, child));
}

void postNoMemory(FORMMGR *source) {
  SrvErrorBegin(source->sessionRecord);
  SrvErrorPost(source->sessionRecord, SRVERR_NOMEM, 1);
  SrvErrorEnd(source->sessionRecord);
}

FORMMGR *newDocument(FORMMGR *source, OBJCLASS *cls, uint16_t designType) {
  FMCREATEINFO info{source->hostWindow, source->sessionRecord, designType};
  return FMdoc(Rs2CreateObjectEx(cls, &info, 0, 0));
}

// The fields a converted document takes from its source.
void takeFields(FORMMGR *to, const FORMMGR *from) {
  to->hostWindow = from->hostWindow;
  to->window = from->window;
  to->convertValues[0] = from->convertValues[0], to->convertValues[1] = from->convertValues[1];
  to->pixelW = from->pixelW, to->pixelH = from->pixelH;
  to->zoom = from->zoom;
  to->docFlags = static_cast<uint16_t>((to->docFlags & ~DF_FROMFILE) | (from->docFlags & DF_FROMFILE));
  to->sessionRecord = from->sessionRecord;
  to->pageW = from->pageW, to->pageH = from->pageH;
  to->marginL = from->marginL, to->marginT = from->marginT, to->marginR = from->marginR,
  to->marginB = from->marginB;
  to->pageExtra[0] = from->pageExtra[0], to->pageExtra[1] = from->pageExtra[1];
  for (int i = 0; i < 4; ++i) to->edge[i] = from->edge[i];
  to->orientation = from->orientation;
  to->printValue = from->printValue;
  to->grid = from->grid;
  to->session = from->session;
  to->runFlags = static_cast<uint16_t>((to->runFlags & ~0x0008) | (from->runFlags & 0x0008));
}

void moveDataModel(FORMMGR *from, FORMMGR *to) {
  to->dataModel = from->dataModel;
  from->dataModel = nullptr;
  FMsetLinkTreeDocument(to->dataModel, to);
  FMNUMBERTABLELINKS(to->dataModel, to, 0);
}

void notifyModel(void *target, FORMMGR *d, uint8_t type) {
  NOTIFYPACKET p{};
  p.type = type;
  p.answer = d->dataModel;
  if (Rs2Head(target)->objFlags & OF_DOCUMENT)
    FMNOTIFY(d, &p);
  else
    FOnotify(target, &p);
}

// ---- form to report -------------------------------------------------------------------------

struct Extent {
  int32_t minLeft, maxRight;
};

// The pages' objects go into the band, each page below the previous one.
Extent stackPages(FORMMGR *report, void *band, std::vector<void *> &pages, int32_t pageW) {
  Extent x{pageW, 0};
  int32_t offset = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    void *page = pages[i];
    if (!FMisPage(page)) {
      // An object lying in the form itself, outside the pages: it goes
      // into the band at its place on the form.
      insertChild(band, page, 1);
      x.minLeft = std::min(x.minLeft, Rs2Head(page)->left);
      x.maxRight = std::max(x.maxRight, Rs2Head(page)->left + Rs2Head(page)->width);
      continue;
    }
    while (RS2OBJECT *o = Rs2Head(page)->firstChild) {
      insertChild(page, o, 0);
      o->top += offset;
      insertChild(band, o, 1);
      x.minLeft = std::min(x.minLeft, o->left);
      x.maxRight = std::max(x.maxRight, o->left + o->width);
    }
    offset += Rs2Head(page)->height;
    Rs2DestroyObject(page);
    if (i + 1 == pages.size() || !FMisPage(pages[i + 1])) continue;
    if (void *brk = FMCREATEOBJECTOFCLASS(report, &PageBreakClass)) {
      RS2RECT r{0, offset, Rs2Head(band)->width - 1, offset + 1};
      Rs2SetObjectRect(brk, &r);
      if (insertChild(band, brk, 1)) Rs2DestroyObject(brk);
    }
  }
  pages.clear();
  return x;
}

void fitMargins(FORMMGR *r, const Extent &x, int32_t formLeft, int32_t formTop) {
  r->marginL = std::max(0, std::min(r->marginL, x.minLeft));
  r->marginR = std::max(r->marginR, x.maxRight);
  r->marginR = std::max(r->marginR, r->pageW - formLeft);
  r->marginB = std::max(r->marginB, r->pageH - formTop);
  if (SrvPageSetup(reinterpret_cast<HWND>(r->hostWindow), r->edge))
    for (int32_t &e : r->edge) e = FMCONVERT_EDGE;
  r->marginT = std::max(r->marginT, r->edge[1]);
  r->marginB = std::min(r->marginB, r->pageH - r->edge[3]);
  int32_t shift = 0;
  bool applied = false;
  if (r->marginL < r->edge[0]) {
    shift = r->edge[0] - r->marginL;
    r->marginL = r->edge[0];
    applied = true;
  }
  if (x.maxRight + shift > r->pageW - r->edge[2]) {
    r->marginR = std::max(r->marginR, x.maxRight + shift);
    applied = true;
  }
  if (applied) {
    r->pageW = r->marginR + r->edge[2];
    RMcheckObjectsFitPage(r, shift);
  }
}

// The bands after the record band follow its new height.
void restackBands(void *band) {
  for (RS2OBJECT *b = Rs2Head(band); b->next; b = b->next)
    if (FOisKind(b->next, CID_BAND)) b->next->top = b->top + b->height;
}

} // namespace

void FMsetLinkTreeDocument(TABLELINK *link, FORMMGR *document) {
  for (; link; link = link->next) {
    link->document = document;
    FMsetLinkTreeDocument(link->oneToOne, document);
    FMsetLinkTreeDocument(link->oneToMany, document);
  }
}

extern "C" __attribute__((visibility("default"))) void FMfitContainer(void *container, int32_t below) {
  if (!container) return;
  int32_t bottom = 0;
  for (RS2OBJECT *c = Rs2Head(container)->firstChild; c; c = c->next)
    bottom = std::max(bottom, c->top + c->height);
  Rs2Head(container)->height = bottom + below;
  FOfitToChildren(container);
}

namespace {
struct Restriction {
  bool report;
  std::vector<void *> refused;
};
int refuseStep(void *o, void *p) {
  auto *r = static_cast<Restriction *>(p);
  bool no = r->report ? (FOisKind(o, CID_BUTTON) || FOisKind(o, CID_CROSSTAB)) : FOisKind(o, CID_PAGEBREAK);
  if (no) r->refused.push_back(o);
  return 0;
}
} // namespace

void FMapplyClassRestrictions(FORMMGR *d, void *root) {
  Restriction r{(d->docFlags & DF_REPORT) != 0, {}};
  Rs2WalkTree(root, 0, refuseStep, &r);
  for (void *o : r.refused) {
    if (!Rs2IsLiveObject(o)) continue;
    char fmt[128], text[400];
    if (FMloadString(r.report ? CR_STRING_REPORT : CR_STRING_FORM, fmt, sizeof fmt) <= 0)
      std::snprintf(fmt, sizeof fmt, "%%s");
    std::snprintf(text, sizeof text, fmt, Rs2GetObjectName(o));
    FmErrorFrame frame(d);
    SrvErrorPostText(d->sessionRecord, FMERR_NOPASTE, 1, text);
    frame.close();
    Rs2DestroyObject(o);
  }
}

namespace {
// The first object of the form a report may not hold, or null.
void *firstUnreportable(FORMMGR *form) {
  Restriction r{true, {}};
  Rs2WalkTree(form, 0, refuseStep, &r);
  return r.refused.empty() ? nullptr : r.refused.front();
}
} // namespace

extern "C" __attribute__((visibility("default"))) FORMMGR *FMformToReport(FORMMGR *form) {
  if (!form) return nullptr;
  // A form with an object a report may not hold is not converted: the
  // conversion is refused with its message and the form stays whole.
  if (void *refused = firstUnreportable(form)) {
    char fmt[160] = {0}, text[400];
    FMloadString(unsigned(FMERR_REPORT_STRING_BASE) + (unsigned(FMERR_NOTREPORTABLE) - FMERR_REPORT_BASE),
                 fmt, sizeof fmt);
    std::snprintf(text, sizeof text, "%s (%s)", fmt, Rs2GetObjectName(refused));
    FmErrorFrame frame(form);
    SrvErrorPostText(form->sessionRecord, FMERR_NOTREPORTABLE, 1, text);
    return nullptr;
  }
  FORMMGR *r = newDocument(form, &ReportClass, DT_REPORT);
  if (!r) {
    postNoMemory(form);
    return nullptr;
  }
  takeFields(r, form);
  r->objectFlags |= 0x0004 | 0x0800;
  r->docFlags |= DF_REPORT;
  for (int i = 0; i < 3; ++i) r->viewFlags[i] = form->viewFlags[i];
  r->viewFlags[0] &= ~(VF_PAGESFREE | VF_PAGESACROSS);
  r->viewFlags[1] = static_cast<uint16_t>((r->viewFlags[1] & ~(0x2000 | 0x0001)) | 0x0200 | 0x4000);
  r->designType = DT_REPORT;
  // A screen form becomes a printer report when a printer is ready.
  bool printer = SrvPrinterReady();
  if (printer && (form->viewFlags[0] & VF_SCREEN)) {
    SRVPAGELAYOUT page{};
    page.kind = 2;
    if (SrvPageLayout(reinterpret_cast<HWND>(r->hostWindow), &page) == 0) {
      r->viewFlags[0] &= ~VF_SCREEN;
      r->pageW = page.width, r->pageH = page.height;
    }
  }
  if (RMDESIGNMODE(r)) {
    Rs2DestroyObject(r);
    return nullptr;
  }
  TOGGLEBANDLABLES(r);
  FMOPENALLTABLES(form);
  if (form->docFlags2 & DF2_LOADCANCELLED) {
    Rs2DestroyObject(r);
    return nullptr;
  }
  std::vector<void *> pages;
  while (RS2OBJECT *p = form->head.firstChild) {
    insertChild(form, p, 0);
    pages.push_back(p);
  }
  moveDataModel(form, r);
  void *band = FMrecordBand(r);
  if (!band) {
    for (void *p : pages) Rs2DestroyObject(p);
    r->dataModel = nullptr;
    Rs2DestroyObject(r);
    postNoMemory(form);
    return nullptr;
  }
  // Pages first, in their order; objects outside the pages after them.
  std::stable_partition(pages.begin(), pages.end(), [](void *o) { return FMisPage(o); });
  Extent x = stackPages(r, band, pages, form->pageW);
  notifyModel(band, r, NP_DESIGNCHANGED);
  int32_t formLeft = form->marginL, formTop = form->marginT;
  Rs2DestroyObject(form);
  fitMargins(r, x, formLeft, formTop);
  FMfitContainer(band, FMCONVERT_FIT_BELOW);
  restackBands(band);
  FMapplyClassRestrictions(r, band);
  uint16_t saved = r->windowState;
  r->windowState |= WSF_NOTIFYING;
  notifyModel(band, r, NP_APPLY);
  r->windowState = saved;
  FMmarkLayoutDirty(r, nullptr);
  FMSETNEEDSCOMPILE(r, 1);
  return r;
}

// ---- report to form -------------------------------------------------------------------------

namespace {

// Moves what lies below the break into a new page; false when nothing
// moved (the new page is taken out again).
bool splitAt(FORMMGR *form, int32_t distance) {
  FMPAGE *before = FMpageByIndex(form, form->pageCount);
  void *page = FORMPAGEADD(form);
  if (!page || !before) return false;
  bool moved = false;
  std::vector<RS2OBJECT *> lower;
  for (RS2OBJECT *o = before->obj.head.firstChild; o; o = o->next)
    if (o->top > distance) lower.push_back(o);
  for (RS2OBJECT *o : lower) {
    insertChild(before, o, 0);
    o->top -= distance;
    insertChild(page, o, 1);
    moved = true;
  }
  if (!moved) Rs2DestroyObject(page);
  return moved;
}

// The objects of every band go onto the form's first page in band order,
// each band's below the previous one's (a band's top strip is left out);
// the page breaks' positions come back.
std::vector<int32_t> takeBandObjects(FORMMGR *report, FMPAGE *first) {
  std::vector<int32_t> breaks;
  int32_t offset = 0;
  for (RS2OBJECT *band = report->head.firstChild; band; band = band->next) {
    if (!RMisBand(band)) continue;
    int32_t strip = RMtopStrip(static_cast<FMBAND *>(static_cast<void *>(band)));
    while (RS2OBJECT *o = band->firstChild) {
      insertChild(band, o, 0);
      o->top = std::max<int32_t>(0, o->top - strip) + offset;
      if (FOisKind(o, CID_PAGEBREAK)) {
        if (breaks.size() < FMCONVERT_MAX_BREAKS) breaks.push_back(o->top);
        Rs2DestroyObject(o);
      } else {
        insertChild(first, o, 1);
      }
    }
    offset += band->height - strip - RMbottomStrip(static_cast<FMBAND *>(static_cast<void *>(band)));
  }
  return breaks;
}

} // namespace

extern "C" __attribute__((visibility("default"))) FORMMGR *FMreportToForm(FORMMGR *report) {
  if (!report) return nullptr;
  void *band = FMrecordBand(report);
  if (!band) {
    postNoMemory(report);
    return nullptr;
  }
  FORMMGR *form = newDocument(report, &FormClass, DT_FORM);
  if (!form) {
    postNoMemory(report);
    return nullptr;
  }
  takeFields(form, report);
  for (int i = 0; i < 3; ++i) form->viewFlags[i] = report->viewFlags[i];
  form->docFlags &= ~DF_REPORT;
  form->designType = DT_FORM;
  FMPAGE *first = static_cast<FMPAGE *>(FORMPAGEADD(form));
  if (!first) {
    Rs2DestroyObject(form);
    postNoMemory(report);
    return nullptr;
  }
  FMOPENALLTABLES(report);
  if (report->docFlags2 & DF2_LOADCANCELLED) {
    Rs2DestroyObject(form);
    return nullptr;
  }
  std::vector<int32_t> breaks = takeBandObjects(report, first);
  moveDataModel(report, form);
  notifyModel(form, form, NP_DESIGNCHANGED);
  Rs2DestroyObject(report);
  std::sort(breaks.begin(), breaks.end());
  int32_t previous = 0;
  for (int32_t m : breaks) {
    if (!splitAt(form, m - previous)) break;
    previous = m;
  }
  FMapplyClassRestrictions(form, form);
  notifyModel(form, form, NP_APPLY);
  FMsetGridOrigin(form, 0, 0, 1);
  FMmarkLayoutDirty(form, nullptr);
  FMSETNEEDSCOMPILE(form, 1);
  return form;
}
