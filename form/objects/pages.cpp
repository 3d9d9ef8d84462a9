// Page management of a form: numbering, the current page, adding a page
// (FORMPAGEADD), going to a page (FORMPAGEGOTO, FMgoToPage, FMshowPage),
// moving a page among the others (property 234), the three arrangements
// (FMsetPageArrangement and the property-246 path FMarrangePages) and the
// re-stacking of the pages after a page's size changed.
//
// The page count of a form is kept with the pages: FORMPAGEADD counts a
// new page, a page's leave slot (page_class.cpp) uncounts one; run-time
// copies are never counted.
//
// A page moved to another position is taken out only after the position
// was checked, and a failed insert puts it back where it was, so a failed
// move never loses a page.
#include "fmpages.h"

#include "cvwform.h"
#include "fmdesignops.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "fmwindow.h"

#include <srv.h>

namespace {

// These helpers read the document without a null test, unlike those of the same names in
// page_class.cpp, so each caller has to check it first.
bool design(const FORMMGR *d) { return d->docFlags & DF_DESIGNMODE; }
bool single(const FORMMGR *d) { return d->viewFlags[0] & VF_PAGESFREE; }
bool across(const FORMMGR *d) { return d->viewFlags[0] & VF_PAGESACROSS; }
bool report(const FORMMGR *d) { return d->docFlags & DF_REPORT; }
FMPAGE *pg(void *o) { return static_cast<FMPAGE *>(o); }
bool isCurrent(const FMPAGE *p) { return p->word & PGW_CURRENT; }
template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }

void setCurrent(FORMMGR *d, FMPAGE *p, bool on) {
  if (on) {
    p->word |= PGW_CURRENT;
    p->obj.head.stateFlags |= PGSF_SHOWN;
  } else {
    p->word &= ~PGW_CURRENT;
    if (single(d)) p->obj.head.stateFlags &= ~PGSF_SHOWN;
  }
}

// The document's slot does both jobs, with 1 for inserting and 0 for removing; the plain Rs2 calls
// serve when the slot is empty. A null before appends at the end, and a result other than 0 is a
// failure.
uint16_t insertIntoDocument(FORMMGR *d, void *child, void *before) {
  auto ins = Rs2Slot<RS2_INSERTCHILD>(d->head.cls, FO_insertChild);
  return ins ? ins(d, child, 1, before, 0) : Rs2InsertChild(d, child, before);
}

uint16_t removeFromDocument(FORMMGR *d, void *child) {
  auto ins = Rs2Slot<RS2_INSERTCHILD>(d->head.cls, FO_insertChild);
  return ins ? ins(d, child, 0, nullptr, 0) : Rs2RemoveChild(d, child);
}

void invalidate(void *o) {
  if (auto inv = own<RS2_INVALIDATE>(o, FO_invalidate)) inv(o, nullptr);
}

void selectObject(void *o, uint16_t mode) {
  if (auto s = own<FO_SELECT>(o, FO_select)) s(o, mode);
}

void refresh(FORMMGR *d) {
  if (auto r = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) r(d);
}

void notifyNewPage(FORMMGR *d) {
  if (!d->sessionRecord || (d->objectFlags & PGDOF_NOSESSIONNOTE) || (d->docFlags2 & DF2_NONOTIFY)) return;
  SRVNOTIFYPACKET p{d->head.cls->id, 0, d};
  SrvNotify(d->sessionRecord, PG_NOTICE_NEWPAGE, &p);
}

// Where a new page goes outside single-page view: after the last top-level
// object in the stacking direction; the content extent grows to it.
void placeAfterLast(FORMMGR *d, FMPAGE *p) {
  RS2OBJECT *last = static_cast<RS2OBJECT *>(Rs2LastChild(d));
  RS2OBJECT &h = p->obj.head;
  if (!last) {
    h.left = h.top = 0;
  } else if (across(d)) {
    h.left = last->left + last->width, h.top = last->top;
    d->head.extentW = std::max(d->head.extentW, h.left + h.width);
  } else {
    h.left = last->left, h.top = last->top + last->height;
    d->head.extentH = std::max(d->head.extentH, h.top + h.height);
  }
}

} // namespace

bool FMisPage(const void *o);

// Out-of-range numbers are pulled to the nearest page: of three pages, 0 answers the first and 7
// the third. A caller that needs an exact match has to compare the number with FORMPAGEBYOBJECT.
FMPAGE *FMpageByIndex(FORMMGR *d, int32_t n) {
  if (!d) return nullptr;
  FMPAGE *last = nullptr;
  int32_t i = 0;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    if (!FMisPage(o)) continue;
    last = pg(o);
    if (++i >= n) return last;
  }
  return last;
}

// Counts pages only, from 1; 0 means that no page is marked current.
uint16_t FMcurrentPageIndex(FORMMGR *d) {
  if (!d) return 0;
  uint16_t i = 0;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    if (!FMisPage(o)) continue;
    ++i;
    if (isCurrent(pg(o))) return i;
  }
  return 0;
}

uint16_t FORMPAGEBYOBJECT(FORMMGR *d, void *page) {
  if (!d || !page) return 0;
  uint16_t i = 0;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    if (!FMisPage(o)) continue;
    ++i;
    if (o == page) return i;
  }
  return 0;
}

void *FORMPAGEADD(FORMMGR *d) {
  if (!d) return nullptr;
  FMPAGE *p = pg(FMCREATEOBJECTOFCLASS(d, &PageClass));
  if (!p) return nullptr;
  p->obj.head.width = d->pageW;
  p->obj.head.height = d->pageH;
  // In single-page view the pages lie on top of each other at the origin, and a new one takes no
  // objects until it is shown.
  if (single(d)) {
    p->obj.head.left = p->obj.head.top = 0;
    p->obj.foFlags &= ~FOF_CONTAINER;
  } else {
    placeAfterLast(d, p);
  }
  // A page the document does not accept is destroyed here, before it is counted.
  if (insertIntoDocument(d, p, nullptr)) {
    Rs2DestroyObject(p);
    return nullptr;
  }
  if (!report(d)) {
    ++d->pageCount;
    if (!single(d) && d->zoom > 2) FMZOOM(d, d->zoom);
    if (d->pageCount > 1)
      FORMPAGEGOTO(d, static_cast<uint16_t>(d->pageCount));
    else {
      // The only page is the current one (and the one shown).
      setCurrent(d, p, true);
      p->obj.foFlags |= FOF_CONTAINER;
    }
    notifyNewPage(d);
  }
  if (d->pageCount == 1) p->obj.foFlags &= ~FOF_MULTIPAGE;
  // With the second page the form becomes multi-page, so the flag goes to both, including the
  // first page that lost it while it was alone.
  if (d->pageCount == 2)
    for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
      if (FMisPage(o)) pg(o)->obj.foFlags |= FOF_MULTIPAGE;
  return p;
}

void FMshowPage(FORMMGR *d, int32_t n) {
  FMPAGE *page = FMpageByIndex(d, n);
  if (!page) return;
  FMGETDC(d);
  // The page is marked before anything is selected, so Page_select finds it current and does not
  // start its own switch.
  setCurrent(d, page, true);
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    if (o == &page->obj.head || !FMisPage(o)) continue;
    FMPAGE *other = pg(o);
    setCurrent(d, other, false);
    if (single(d)) other->obj.foFlags &= ~FOF_CONTAINER;
    if (other->obj.selFlags & SEL_SELECTED)
      selectObject(other, 0);
    else
      FOBSELECTALL(other, 0, 0);
    // The active object must not stay on a page being left, so it is deactivated, also when it
    // lies deeper within that page.
    if (d->activeObject && Rs2IsObjectWithin(other, d->activeObject, 0)) FMACTIVATE(d, nullptr, 0, nullptr);
  }
  if (single(d)) {
    invalidate(d);
    page->obj.foFlags |= FOF_CONTAINER;
    FMupdateExtent(d);
  } else if (auto scroll = Rs2Slot<RS2_SCROLL>(d->head.cls, FO_scroll)) {
    // With several pages on view nothing is hidden; the form scrolls to the page's top left corner
    // instead.
    scroll(d, PG_SCROLL_TO, page->obj.head.left, page->obj.head.top, 0);
  }
  refresh(d);
  if (design(d) && d->selectedCount == 0) selectObject(page, 3);
  FMRELEASEDC(d);
}

uint16_t FMgoToPage(FORMMGR *d, int32_t n, uint16_t mode) {
  if (!d) return 0;
  uint16_t cur = FMcurrentPageIndex(d);
  if (n == cur) return 0;
  if (!design(d) && (d->runFlags & RF_LANGEVENTS) && !report(d)) {
    FMPAGE *p = n >= 1 ? FMpageByIndex(d, n) : nullptr;
    // FMpageByIndex never fails on a number too high, so the index is checked backwards: 9 in a
    // form of three pages finds page 3, and 3 is not 9, which gives FMERR_BADPAGE.
    if (!p || FORMPAGEBYOBJECT(d, p) != n || isCurrent(p)) return FMERR_BADPAGE;
    return JOVMOVETO(d, p, mode);
  }
  if (report(d)) {
    if (design(d)) return FMERR_NOTREPORT;
    FORMMGR *view = d->head.cls && d->head.cls->id == CID_REPORTPRINT ? d : d->companion;
    if (!view) return FMERR_NOTREPORT;
    // The report view counts pages from 0, so page 3 is passed as 2, and 0 or less goes to the
    // first.
    RMgotoPage(view, n > 0 ? n - 1 : 0, 0);
    return 0;
  }
  FMshowPage(d, n);
  return 0;
}

uint16_t FORMPAGEGOTO(FORMMGR *d, uint16_t page) { return FMgoToPage(d, page, PG_GOTO_MODE); }

// Each following page gets the size of the given page and a place one step further: from a page
// 200 high at top 0, the next ones lie at 200 and 400. In single-page view there is no step and
// they share one place.
void FMrestackFromPage(FORMMGR *d, FMPAGE *page) {
  if (!d || !page) return;
  uint16_t flags2 = d->docFlags2, objectFlags = d->objectFlags;
  d->docFlags2 |= PGDF2_RESTACKING;
  d->objectFlags |= PGDOF_RESTACKING;
  RS2RECT r;
  Rs2GetObjectRect(page, &r);
  auto setRect = Rs2Slot<RS2_SETCHILDRECT>(d->head.cls, FO_setChildRect);
  auto sized = own<FO_SIZECHANGED>(page, FO_sizeChanged);
  for (RS2OBJECT *o = page->obj.head.next; o; o = o->next) {
    if (!FMisPage(o)) continue;
    invalidate(o);
    if (!single(d)) {
      if (across(d))
        Rs2OffsetRect(&r, page->obj.head.width, 0);
      else
        Rs2OffsetRect(&r, 0, page->obj.head.height);
    }
    RS2RECT old;
    Rs2GetObjectRect(o, &old);
    if (setRect)
      setRect(d, o, &r);
    else
      Rs2SetObjectRect(o, &r);
    // Passes the old rectangle, from which Page_sizeChanged sees whether the page shrank and
    // children no longer fit.
    if (sized) sized(o, &old);
    invalidate(o);
  }
  // Only the re-stacking bits return to their earlier state; other flags changed during the loop
  // are kept, and a nested call does not end the outer one's mark.
  d->docFlags2 = static_cast<uint16_t>((d->docFlags2 & ~PGDF2_RESTACKING) | (flags2 & PGDF2_RESTACKING));
  d->objectFlags =
      static_cast<uint16_t>((d->objectFlags & ~PGDOF_RESTACKING) | (objectFlags & PGDOF_RESTACKING));
  if (!(d->captureFlags & CF_PROVISIONALRECT)) FMZOOM(d, d->zoom);
}

// The work of an arrangement change whose bits are already set.
void FMarrangePages(FORMMGR *d) {
  if (!d || report(d)) return;
  // If no page is current this is 0, for which FMpageByIndex below gives the first page.
  uint16_t n = FMcurrentPageIndex(d);
  if (single(d)) {
    FMPAGE *shown = FMpageByIndex(d, n);
    if (shown) shown->obj.head.stateFlags |= PGSF_SHOWN;
    for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
      if (o == (shown ? &shown->obj.head : nullptr)) continue;
      if (FOisFormObj(o)) FMobj(o)->foFlags &= ~FOF_CONTAINER;
      o->stateFlags &= ~PGSF_SHOWN;
    }
  }
  if (RS2OBJECT *first = d->head.firstChild; first && FMisPage(first)) FMrestackFromPage(d, pg(first));
  FMZOOM(d, d->zoom);
  if (!single(d)) {
    d->head.stateFlags |= PGSF_SHOWN;
    for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
      if (FOisFormObj(o)) FMobj(o)->foFlags |= FOF_CONTAINER;
  }
  invalidate(d);
  // FMgoToPage does nothing for the page that is already current, so this mainly serves a form
  // without one, which goes to page 1.
  FORMPAGEGOTO(d, n ? n : 1);
}

void FMsetPageArrangement(FORMMGR *d, uint16_t bits) {
  if (!d) return;
  constexpr uint16_t kMask = VF_PAGESFREE | VF_PAGESACROSS;
  // Only the two arrangement bits are compared and replaced; without a change in them the pages
  // are not laid out again.
  if ((d->viewFlags[0] & kMask) == (bits & kMask)) return;
  d->viewFlags[0] = static_cast<uint16_t>((d->viewFlags[0] & ~kMask) | (bits & kMask));
  FMarrangePages(d);
}

uint16_t FMmovePageTo(FORMMGR *d, FMPAGE *page, int32_t n) {
  if (!d || !page || Rs2Head(page)->container != &d->head) return FMERR_BADVALUE;
  int32_t others = 0;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
    if (o != &page->obj.head && FMisPage(o)) ++others;
  // With three pages there are two others, so positions 1 to 3 are valid.
  if (n < 1 || n > others + 1) return FMERR_BADVALUE;
  // The page that will follow it: the n-th of the other pages, none for the end.
  RS2OBJECT *before = nullptr;
  int32_t i = 0;
  // Of pages A, B and C, moving A to 2 finds C as the second of the others and gives B, A, C.
  // Moving A to 3 finds none, so it goes to the end.
  for (RS2OBJECT *o = d->head.firstChild; o && !before; o = o->next)
    if (o != &page->obj.head && FMisPage(o) && ++i == n) before = o;
  RS2OBJECT *wasBefore = page->obj.head.next;
  // A page that already stands before the same object, or is last and stays last, is not taken out
  // at all.
  if (before == &page->obj.head || (before && before == wasBefore)) return 0;
  if (!before && !wasBefore) return 0;
  if (uint16_t e = removeFromDocument(d, page)) return e;
  if (uint16_t e = insertIntoDocument(d, page, before)) {
    // Put back where it was.
    if (Rs2Head(page)->container != &d->head) insertIntoDocument(d, page, wasBefore);
    return e;
  }
  FMupdateExtent(d);
  return 0;
}
