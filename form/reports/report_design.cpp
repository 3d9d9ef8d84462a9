// The report design document: the five-band skeleton (RMDESIGNMODE), a
// group band pair next to the record band (RMCREATEBAND), a page break
// inside a band (RMADDPAGEBREAK), the band contents after the page
// changed (RMcheckObjectsFitPage) and the queries on the link tree that
// decide the restart options and whether group bands and sorting are
// possible.
//
// RMDESIGNMODE builds the skeleton only for a document without bands: a
// report that returns from a run to design keeps its bands. Objects that
// lie in a report without bands (a design converted into a report) go
// into the new record band instead of being discarded.
//
// Shrinking the page: an object that no longer fits between the margins
// is named in a question (string 255, default No) and destroyed only when
// the user says Yes; while the document loads, or when the question
// cannot be asked, it stays.
#include "fmreport.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmhooks.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "ffvalue.h"
#include "formfield.h"
#include "tablelink.h"

#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Builds and changes the band structure of a report in design mode. RMDESIGNMODE makes the five
// bands, links headers to footers, inserts them, moves loose objects into the record band and then
// has RMstackBands settle the positions; RMCREATEBAND later wraps the record band in a further
// pair the same way. The order of bands in the document's child list and their partner links are
// the state these functions share. Objects are created before anything is inserted, so a failed
// creation can be undone by destroying them, and the error is posted at the end. The link tree
// queries only read the tables.
FMBAND *bd(void *o) { return static_cast<FMBAND *>(o); }

enum : int32_t {
  kBandHeight = 720,
  kRecordHeight = 2880,
  kHiddenPageHeader = 250,
  kRecordGap = 500,
  kPageNumberWidth = 650,
  kLineHeight = 240,
  kCharWidth = 120,
  kDateWidth = 1440,
  kTableWidth = 2880,
};
enum : uint16_t { DOF_DESIGNBUILD = 0x0080, DF2_SKELETONDONE = 0x0010, BAND_BEHAVIOUR_CLEAR = 0x1000 };
enum : uint16_t { BAND_OUTPUT_PAGECLEAR = 0x08 | 0x10 };

struct SkeletonRow {
  uint8_t kind;
  bool header;
  uint16_t suffix;
};
// Code below relies on the row numbers: row 2 is the record band, heightOf switches on the row,
// and row i pairs with row 4 - i, so page footer 3 belongs to page header 1.
constexpr SkeletonRow kSkeleton[5] = {
    {BAND_KIND_REPORT, true, RMS_SUFFIX_HEADER},  {BAND_KIND_PAGE, true, RMS_SUFFIX_HEADER},
    {BAND_KIND_RECORD, false, RMS_SUFFIX_RECORD}, {BAND_KIND_PAGE, false, RMS_SUFFIX_FOOTER},
    {BAND_KIND_REPORT, false, RMS_SUFFIX_FOOTER},
};

bool hasBands(FORMMGR *d) {
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
    if (RMisBand(o)) return true;
  return false;
}

// Labels show for option 0, an odd option or a document without tables; option 2 with tables hides
// them. Design type 3 has none whatever the option.
bool labelsShown(const FORMMGR *d) {
  uint16_t option = d->viewFlags[1];
  return d->designType != 3 && (option == 0 || (option & 1) || !d->dataModel);
}

int32_t heightOf(const FORMMGR *d, int row, bool labels) {
  int32_t strip = BAND_LABEL_STRIP;
  if (labels) return (row == 2 ? kRecordHeight : kBandHeight) + strip;
  switch (row) {
  case 1: return kHiddenPageHeader;
  // Without labels the record band takes the space between the margins less the gap: margins at
  // 720 and 15120 give 15120 - 720 - 500 = 13900. Report header, report footer and page footer get
  // height 0.
  case 2: return std::max<int32_t>(0, d->marginB - d->marginT - kRecordGap);
  default: return 0;
  }
}

void nameBand(FMBAND *b, uint16_t suffix) {
  char label[BAND_LABEL_MAX], sfx[80] = {0}, name[BAND_LABEL_MAX + 80];
  RMbandLabelText(label, sizeof label, nullptr, 0, b->kind, 0, b->value);
  FMloadString(suffix, sfx, sizeof sfx);
  std::snprintf(name, sizeof name, "%s%s", label, sfx);
  // A label that begins with a space would give a name beginning with one, so that first character
  // becomes '#'.
  if (name[0] == ' ') name[0] = '#';
  Rs2SetObjectName(b, name);
}

FMBAND *newBand(FORMMGR *d, uint8_t kind, bool header) {
  auto *b = bd(FMCREATEOBJECTOFCLASS(d, &BandClass));
  if (!b) return nullptr;
  b->kind = kind;
  b->groupKind = kind == BAND_KIND_GROUP ? GK_RECORDS : GK_VALUE;
  // Only a record band starts as its own partner. The caller must link the others, as
  // buildSkeleton and RMCREATEBAND do.
  b->partner = kind == BAND_KIND_RECORD ? b : nullptr;
  b->value.records = 1;
  if (header) b->bandFlags |= BNF_HEADER;
  return b;
}

void makeBandOf(FMBAND *b, const SkeletonRow &row) {
  b->obj.foFlags &= ~BAND_BEHAVIOUR_CLEAR;
  if (row.kind == BAND_KIND_PAGE) {
    b->obj.head.layoutFlags &= ~BAND_OUTPUT_PAGECLEAR;
    b->bandFlags |= BNF_FIRSTPAGE;
  }
  if (row.kind == BAND_KIND_REPORT) b->bandFlags |= BNF_FIRSTPAGE | BNF_RESTARTPAGE;
}

void setRect(void *o, int32_t l, int32_t t, int32_t w, int32_t h) {
  RS2RECT r{l, t, l + w, t + h};
  Rs2SetObjectRect(o, &r);
}

// ---- the page header's decoration --------------------------------------------------------------

FORMOBJ *specialField(FORMMGR *d, uint16_t special, uint16_t type, TABLELINK *link) {
  auto *f = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(d, &FieldClass));
  if (!f) return nullptr;
  FIELDREF ref{};
  ref.kind = FR_SPECIAL;
  ref.special = special;
  ref.valueType = type;
  ref.link = link;
  ref.row = -1;
  FFsetDisplayType(f, FDT_PLAIN, 0);
  FFsetBinding(f, &ref);
  FFnameFromBinding(f);
  FFvalidateFormatId(f);
  return f;
}

enum : uint16_t { FT_SPECIAL_PAGE = 5, FT_SPECIAL_DATE = 2, FT_SPECIAL_TABLE = 1 };

uint16_t decoratePageHeader(FORMMGR *d, FMBAND *band) {
  char page[80] = {0};
  FMloadString(RMS_PAGE, page, sizeof page);
  const char *caption = page[0] == ' ' ? page + 1 : page;
  auto *text = static_cast<FORMOBJ *>(Rs2CreateObject(nullptr, Rs2TextClass(nullptr)));
  FORMOBJ *number = specialField(d, SPF_PAGENO, FT_SPECIAL_PAGE, nullptr);
  FORMOBJ *date = specialField(d, SPF_TODAY, FT_SPECIAL_DATE, nullptr);
  FORMOBJ *table = specialField(d, SPF_TABLENAME, FT_SPECIAL_TABLE, d->dataModel);
  // The four objects are made before the first goes into the band, so on failure they are
  // destroyed here and the band stays untouched.
  if (!text || !number || !date || !table) {
    for (void *o : {static_cast<void *>(text), static_cast<void *>(number), static_cast<void *>(date),
                    static_cast<void *>(table)})
      if (o) Rs2DestroyObject(o);
    return SRVERR_NOMEM;
  }
  Rs2SetObjectText(text, caption, std::strlen(caption));
  // One line of the 10-point font; the text as wide as its characters.
  int32_t h = kLineHeight, textW = static_cast<int32_t>(std::strlen(caption)) * kCharWidth + kCharWidth;
  // The number ends at the right margin and the caption ends where the number begins. A
  // four-character caption is 4 * 120 + 120 = 600 wide.
  int32_t right = d->marginR - kPageNumberWidth;
  setRect(number, right, 0, kPageNumberWidth, h);
  setRect(text, right - textW, 0, textW, h);
  RMsnapLeft24(text, Rs2Head(text)->left);
  setRect(date, d->marginL, 0, kDateWidth, h);
  setRect(table, (band->obj.head.width - kTableWidth) / 2, 0, kTableWidth, h);
  for (void *o : {static_cast<void *>(text), static_cast<void *>(number), static_cast<void *>(date),
                  static_cast<void *>(table)})
    Rs2InsertChild(band, o, nullptr);
  return 0;
}

// Top-level objects of a report without bands go into its record band.
void adoptLooseObjects(FORMMGR *d, FMBAND *recordBand) {
  // The objects are collected first because removing one from the document changes the sibling
  // links the loop follows.
  std::vector<RS2OBJECT *> loose;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
    if (!RMisBand(o)) loose.push_back(o);
  int32_t top = recordBand->obj.head.top;
  for (RS2OBJECT *o : loose) {
    Rs2RemoveChild(d, o);
    // Document coordinates become band coordinates: with the band at 1940, an object at 2500 lands
    // at 560, and one at 300, above the band, at 0.
    o->top = std::max<int32_t>(0, o->top - top);
    Rs2InsertChild(recordBand, o, nullptr);
  }
}

uint16_t buildSkeleton(FORMMGR *d) {
  bool labels = labelsShown(d);
  if (labels) d->docFlags |= DF_BANDLABELS;
  FMBAND *made[5] = {};
  int32_t top = 0;
  for (int i = 0; i < 5; ++i) {
    FMBAND *b = newBand(d, kSkeleton[i].kind, kSkeleton[i].header);
    if (!b) {
      // Nothing has been inserted into the document yet, so the bands made so far are simply
      // destroyed.
      for (FMBAND *m : made)
        if (m) Rs2DestroyObject(m);
      return SRVERR_NOMEM;
    }
    made[i] = b;
    int32_t h = heightOf(d, i, labels);
    setRect(b, 0, top, d->pageW - 1, h);
    top += h;
    makeBandOf(b, kSkeleton[i]);
    // From row 2 on, the opposite row already exists: row 2 links to itself, row 3 to 1 and row 4
    // to 0.
    if (i >= 2) {
      b->partner = made[4 - i];
      made[4 - i]->partner = b;
    }
    nameBand(b, kSkeleton[i].suffix);
  }
  for (FMBAND *b : made) {
    b->partner = b->partner ? b->partner : b;
    Rs2InsertChild(d, b, nullptr);
  }
  // This needs the record band's top and its place in the document, so it follows the insertion.
  adoptLooseObjects(d, made[2]);
  // Only a report with tables and hidden labels gets the decorated page header. On failure
  // RMDESIGNMODE removes the bands again.
  if (!labels && d->dataModel && decoratePageHeader(d, made[1])) return SRVERR_NOMEM;
  return 0;
}

void restrictRestartOptions(FORMMGR *d) {
  uint16_t allowed = RMtreeOpenModes(d->dataModel);
  // Options already chosen survive if the tables allow them; when none is left, RM_RESTART_BASIC
  // takes their place. Other document flags are untouched.
  uint16_t kept = d->docFlags & RM_RESTART_ALL & allowed;
  d->docFlags =
      static_cast<uint16_t>((d->docFlags & ~RM_RESTART_ALL) | (kept ? kept : uint16_t(RM_RESTART_BASIC)));
}

void clearBands(FORMMGR *d) {
  for (RS2OBJECT *o = d->head.firstChild; o;) {
    RS2OBJECT *next = o->next;
    if (RMisBand(o)) {
      // The link is turned back on the band itself first, so a band being destroyed doesn't point
      // at a partner that may already be gone.
      bd(o)->partner = bd(o);
      Rs2DestroyObject(o);
    }
    o = next;
  }
}

// ---- group pairs, page breaks ------------------------------------------------------------------

void tellDesktop(FORMMGR *d) {
  // The document is marked changed only when it has a session record and neither flag asks for
  // silence.
  if (!d->sessionRecord || (d->objectFlags & 0x0800) || (d->docFlags2 & DF2_NONOTIFY)) return;
  FMSETCHANGED(d, 1);
}

void postError(FORMMGR *d, uint16_t e) {
  FmErrorFrame frame(d);
  FMpostError(d, e, 1);
}

FMBAND *bandAfter(FMBAND *b) {
  for (RS2OBJECT *o = b->obj.head.next; o; o = o->next)
    if (RMisBand(o)) return bd(o);
  return nullptr;
}

bool isPageBand(const void *o) {
  return RMisBand(o) && static_cast<const FMBAND *>(o)->kind == BAND_KIND_PAGE;
}

// The innermost container at (x, y) of the band, the band when none.
void *containerAt(RS2OBJECT *in, int32_t x, int32_t y) {
  // The search goes down into the first child that holds the point, with the point converted to
  // that child's coordinates. Left and top edges belong to the child, right and bottom edges
  // don't.
  for (RS2OBJECT *c = in->firstChild; c; c = c->next) {
    if (!(c->objFlags & OF_CONTAINER) && !(FMobj(c)->foFlags & FOF_CONTAINER)) continue;
    if (x >= c->left && x < c->left + c->width && y >= c->top && y < c->top + c->height)
      return containerAt(c, x - c->left, y - c->top);
  }
  return in;
}

// Whether the horizontal line at y (band coordinates) cuts an object of the band.
bool cutsObject(RS2OBJECT *band, int32_t y) {
  // Both comparisons are strict, so a line along an edge passes. An object at 240 with height 240
  // is cut by 300 but not by 240 or 480. Only direct children are tested.
  for (RS2OBJECT *c = band->firstChild; c; c = c->next)
    if (!FOisKind(c, CID_PAGEBREAK) && c->top < y && y < c->top + c->height) return true;
  return false;
}

// ---- fitting the page ------------------------------------------------------------------------------

bool mayDestroy(FORMMGR *d, void *o) {
  char fmt[128], text[400];
  // When the string can't be loaded the format becomes "%s", and the question shows just the
  // object's name.
  if (FMloadString(RMS_NOFIT, fmt, sizeof fmt) <= 0) std::snprintf(fmt, sizeof fmt, "%%s");
  std::snprintf(text, sizeof text, fmt, Rs2GetObjectName(o));
  MessageBeep(0);
  HWND owner = reinterpret_cast<HWND>(d->window);
  // MessageBox returns 0 on failure, which isn't IDYES, so a question that can't be shown keeps
  // the object.
  return MessageBox(owner, text, nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// A document being loaded (or built) shows no questions: what does not fit stays.
bool loading(const FORMMGR *d) { return d->objectFlags & DOF_NOSTATUS; }

} // namespace

uint16_t RMDESIGNMODE(FORMMGR *d) {
  if (!d) return SRVERR_FAILED;
  d->objectFlags |= DOF_DESIGNBUILD;
  d->docFlags |= DF_DESIGNMODE | DF_REPORT;
  // A failure status here doesn't stop the skeleton; it is returned at the end unless building the
  // bands fails with an error of its own.
  uint16_t status = FMsetDocumentClass(d, &ReportClass);
  if (hasBands(d)) return status;
  // The flag is up only while the skeleton is built and is taken down before the error path, so a
  // failure can't leave it set.
  d->docFlags2 |= DF2_BUILDINGLAYOUT;
  uint16_t e = buildSkeleton(d);
  d->docFlags2 &= ~DF2_BUILDINGLAYOUT;
  if (e) {
    clearBands(d);
    postError(d, e);
    return e;
  }
  Rs2InvalidateObject(d, 0, 0);
  d->docFlags2 |= DF2_SKELETONDONE;
  RMstackBands(d);
  restrictRestartOptions(d);
  return status;
}

FMBAND *RMCREATEBAND(FORMMGR *d, uint16_t) {
  if (!d || !d->dataModel) return nullptr;
  // A new group is refused when the master's lookup tables, followed through oneToOne, include an
  // xBase table.
  if (d->dataModel->oneToOne && RMlookupTreeHasXBase(d->dataModel->oneToOne)) {
    postError(d, FMERR_QDDBASEMASTER);
    return nullptr;
  }
  auto *record = bd(FMrecordBand(d));
  if (!record) return nullptr;
  FMBAND *h = newBand(d, BAND_KIND_GROUP, true), *f = newBand(d, BAND_KIND_GROUP, false);
  if (!h || !f) {
    if (h) Rs2DestroyObject(h);
    if (f) Rs2DestroyObject(f);
    postError(d, SRVERR_NOMEM);
    return nullptr;
  }
  h->partner = f, f->partner = h;
  int32_t height = kBandHeight + ((d->docFlags & DF_BANDLABELS) ? BAND_LABEL_STRIP : 0);
  // Found before the insertions: the footer must go in front of the band that follows the record
  // band now, or at the end when there is none.
  FMBAND *after = bandAfter(record);
  setRect(h, 0, record->obj.head.top, d->pageW, height);
  setRect(f, 0, after ? after->obj.head.top : record->obj.head.top + record->obj.head.height, d->pageW,
          height);
  // The new pair encloses the record band directly and so becomes the innermost group: G1 header,
  // record, G1 footer turns into G1 header, new header, record, new footer, G1 footer. The tops
  // set above are provisional; RMstackBands settles them.
  Rs2InsertChild(d, h, record);
  Rs2InsertChild(d, f, after);
  RMstackBands(d);
  tellDesktop(d);
  return h;
}

void *RMADDPAGEBREAK(FORMMGR *d, int32_t y) {
  if (!d) return nullptr;
  void *brk = FMCREATEOBJECTOFCLASS(d, &PageBreakClass);
  if (!brk) {
    postError(d, SRVERR_NOMEM);
    return nullptr;
  }
  FMBAND *band = RMbandAtY(d, y);
  // The checks run from coarse to fine and the first failure decides the error: no band at y, then
  // a page band, then a line that cuts an object or falls inside a nested container.
  uint16_t e = !band ? FMERR_NOBAND : isPageBand(band) ? FMERR_PAGEBANDBREAK : 0;
  if (!e) {
    int32_t local = y - band->obj.head.top;
    if (cutsObject(&band->obj.head, local)) e = FMERR_PAGEBREAK;
    void *in = e ? nullptr : containerAt(&band->obj.head, band->obj.head.left, local);
    if (!e && in != band) e = FMERR_PAGEBREAK;
    if (!e) {
      setRect(brk, 0, local, band->obj.head.width - 1, 1);
      // DOF_RESTACKING is up only during the insertion. Restoring the saved word, rather than
      // clearing the bit, keeps it set for a caller that had already raised it.
      uint16_t saved = d->objectFlags;
      d->objectFlags |= DOF_RESTACKING;
      Rs2InsertChild(band, brk, nullptr);
      d->objectFlags = saved;
      return brk;
    }
  }
  Rs2DestroyObject(brk);
  postError(d, e);
  return nullptr;
}

void RMcheckObjectsFitPage(FORMMGR *d, int32_t dx) {
  if (!d) return;
  for (RS2OBJECT *band = d->head.firstChild; band; band = band->next) {
    if (!RMisBand(band)) continue;
    band->width = d->pageW;
    for (RS2OBJECT *o = band->firstChild; o;) {
      // Read ahead, because o may be destroyed below.
      RS2OBJECT *next = o->next;
      if (FOisKind(o, CID_PAGEBREAK)) {
        o->width = band->width - 1;
      } else if (o->left + dx + o->width <= d->marginR) {
        // With a right margin of 11520 and a shift of 360, an object at 9000 and 2000 wide would
        // end at 11360 and moves; one at 9500 would end at 11860 and raises the question. If the
        // user says No, it keeps its old position.
        o->left += dx;
      } else if (!loading(d) && mayDestroy(d, o)) {
        Rs2DestroyObject(o);
      }
      o = next;
    }
  }
  Rs2InvalidateObject(d, 0, 0);
}

// Returns the restart options that the whole tree supports, by ANDing what each table allows. A
// null link gives all of them, which leaves the AND unchanged. A hook, when set, answers instead.
uint16_t RMtreeOpenModes(TABLELINK *link) {
  if (auto hook = fmhook::RMtreeOpenModes) return hook(link);
  uint16_t modes = RM_RESTART_ALL;
  if (!link) return modes;
  if (FMISXBASE(link)) {
    modes &= ~(0x40 | 0x100);
  } else if (!FMisNativeTable(link)) {
    // The rest of the tree needn't be visited: these three bits are the only ones this walk can
    // take away, and all are gone already.
    return modes & ~(0x40 | 0x80 | 0x100);
  }
  modes &= RMtreeOpenModes(link->next);
  // Bit 0x80 is lost only at a table that is neither native nor xBase, and there the other two go
  // as well, so going deeper could remove nothing more.
  if (modes & 0x80) modes &= RMtreeOpenModes(link->oneToOne);
  if (modes & 0x80) modes &= RMtreeOpenModes(link->oneToMany);
  return modes;
}

int RMtreeHasXBase(TABLELINK *link) {
  for (; link; link = link->next)
    if (FMISXBASE(link) || RMtreeHasXBase(link->oneToOne) || RMtreeHasXBase(link->oneToMany)) return 1;
  return 0;
}

// Follows siblings and oneToOne links only; an xBase table reached through oneToMany doesn't count
// here, unlike in RMtreeHasXBase.
int RMlookupTreeHasXBase(TABLELINK *link) {
  for (; link; link = link->next)
    if (FMISXBASE(link) || RMlookupTreeHasXBase(link->oneToOne)) return 1;
  return 0;
}

FMBAND *RMbandAtY(FORMMGR *d, int32_t y) {
  // The bottom edge belongs to the next band: with bands 0..720 and 720..1440, y = 720 finds the
  // second. A band of height 0 contains no y and isn't found.
  for (RS2OBJECT *o = d ? d->head.firstChild : nullptr; o; o = o->next)
    if (RMisBand(o) && o->top <= y && y < o->top + o->height) return bd(o);
  return nullptr;
}

void RMsnapLeft24(void *object, int32_t x) {
  // Integer division drops the remainder, so 100 becomes 96; only the left edge changes, not the
  // width.
  if (object) Rs2Head(object)->left = x / 24 * 24;
}
