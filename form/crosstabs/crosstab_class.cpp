// The Crosstab (class 33): creation defaults, its stored block, fix-up,
// copy, destroy, the run-mode switch and the embedding refusal.
//
// Stored form (mode 1, after FormObj's records): one untagged block of 19
// bytes, little-endian:
//    0  16  object index of the category cell (0 = none)
//    2  16  object index of the summary cell
//    4  16  object index of the column cell
//    6  32  background colour
//   10  16  grid style, 32 grid colour, 16 grid extra
//   18   8  link number (0 = none)
// Versions 2 and 3 store 17 bytes: no grid extra (taken as 1), the link
// number at offset 16.
//
// Bounds: the block is read in one read, never past it; a grid style
// above 4 refuses the load (FMERR_READ); at fix-up an index outside the
// load's table, or one naming anything but a Cell of the area's kind,
// refuses the fix-up with FMERR_READ and leaves the reference empty. A
// link number the data model does not hold leaves the Crosstab unbound.
// A stored version the class cannot read gives 0x811A; an error of
// FormObj's load or save is the Crosstab's.
#include "crosstab_internal.h"

#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmquery.h"
#include "formfile.h"
#include "tablelink.h"

#include <srv.h>
#include <win/le.h>

#include <algorithm>
#include <cstring>

using namespace ct;

namespace {

enum : uint16_t {
  kBlockBytes = 19,
  kOldBlockBytes = 17,
  kVersionExtra = 4,   // from this version the grid extra word is stored
  kVersionNoRefit = 5, // older streams: the Crosstab grows to fit its children
  kVersionScroll = 6,  // older streams: scrolling bits set
  kLoadScrollBits = 0x3000,
  kLoadAlways = 0x0200,
  kCloneNoLink = 0x0020,
  kOldGridExtra = 1,
};

// Creation defaults of the head.
enum : uint16_t {
  kBehaviourOff = 0x0008 | 0x0020,
  kLayoutOn = 0x3201,
  kLayoutOff = kLayoutMark,
  kOutputOn = 0x0018,
};

OBJCLASS *cls() { return &CrosstabClass; }

void *Crosstab_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = callParent<RS2_CREATE>(cls(), FO_create, self, ctx, a, b);
  if (!made) return nullptr;
  FORMCROSSTAB *t = CTcrosstab(made);
  t->obj.foFlags &= uint16_t(~kBehaviourOff);
  t->obj.head.classLayoutFlags = uint16_t((t->obj.head.classLayoutFlags | kLayoutOn) & ~kLayoutOff);
  t->obj.head.layoutFlags |= kOutputOn;
  SrvFree(t->obj.orderList);
  t->obj.orderList = nullptr;
  t->link = nullptr, t->reserved = 1;
  t->columnCell = t->categoryCell = t->summaryCell = nullptr;
  t->colour = FM_TRANSPARENT;
  t->gridStyle = CTG_MARGIN, t->gridColour = 0, t->gridExtra = 0;
  t->fieldRefs = nullptr, t->masterRow = 0, t->ctFlags = 0, t->answer = nullptr, t->storedLink = 0;
  return made;
}

int Crosstab_destroy(void *self) {
  FORMCROSSTAB *t = CTcrosstab(self);
  FIELDREF *refs = t->fieldRefs;
  if (!callParent<RS2_DESTROY>(cls(), FO_destroy, self)) return 0;
  SrvFree(refs);
  return 1;
}

// ---- the stored block ------------------------------------------------------------------------

uint16_t indexOf(const FORMCELL *c) { return c ? Rs2ObjectToIndex(c, 1) : 0; }

uint16_t Crosstab_save(void *self, void *stream, uint16_t mode) {
  FORMCROSSTAB *t = CTcrosstab(self);
  if (uint16_t e = callParent<RS2_SAVE>(cls(), FO_save, self, stream, mode)) return e;
  if (mode != 1) return 0;
  uint8_t b[kBlockBytes];
  CvPutLe16(b, indexOf(t->categoryCell));
  CvPutLe16(b + 2, indexOf(t->summaryCell));
  CvPutLe16(b + 4, indexOf(t->columnCell));
  CvPutLe32(b + 6, t->colour);
  CvPutLe16(b + 10, t->gridStyle);
  CvPutLe32(b + 12, t->gridColour);
  CvPutLe16(b + 16, t->gridExtra);
  b[18] = t->link ? uint8_t(t->link->number) : 0;
  return SrvStreamWrite(static_cast<SRVSTREAM *>(stream), b, sizeof b);
}

uint16_t Crosstab_load(void *self, void *stream, uint16_t mode) {
  if (mode != 1) return 0;
  FORMCROSSTAB *t = CTcrosstab(self);
  uint16_t version = FMGETLOADVERSION(stream, CID_CROSSTAB);
  if (!version) return SRVERR_OLDVERSION;
  if (uint16_t e = callParent<RS2_LOAD>(cls(), FO_load, self, stream, mode)) return e;
  SrvFree(t->obj.orderList);
  t->obj.orderList = nullptr;
  t->columnCell = t->categoryCell = t->summaryCell = nullptr;
  t->link = nullptr, t->storedLink = 0, t->reserved = 1;
  bool extra = version >= kVersionExtra;
  uint8_t b[kBlockBytes] = {};
  if (uint16_t e = SrvStreamRead(static_cast<SRVSTREAM *>(stream), b, extra ? kBlockBytes : kOldBlockBytes))
    return e;
  uint16_t style = CvGetLe16(b + 10);
  if (style > CTG_NONE) return FMERR_READ;
  t->categoryCell = reinterpret_cast<FORMCELL *>(uintptr_t(CvGetLe16(b)));
  t->summaryCell = reinterpret_cast<FORMCELL *>(uintptr_t(CvGetLe16(b + 2)));
  t->columnCell = reinterpret_cast<FORMCELL *>(uintptr_t(CvGetLe16(b + 4)));
  t->colour = CvGetLe32(b + 6);
  t->gridStyle = style, t->gridColour = CvGetLe32(b + 12);
  t->gridExtra = extra ? CvGetLe16(b + 16) : uint16_t(kOldGridExtra);
  t->storedLink = extra ? b[18] : b[16];
  uint16_t &w = t->obj.head.classLayoutFlags;
  if (version < kVersionNoRefit) w |= kGrowsToFit;
  if (version < kVersionScroll) w |= kLoadScrollBits;
  w = uint16_t((w | kLoadAlways) & ~kLayoutMark);
  return 0;
}

// A stored cell index into the cell of the load's table, or a refusal.
uint16_t fixCell(FORMCELL **slot, const FOFIXUPTABLE *table, uint16_t kind) {
  auto index = reinterpret_cast<uintptr_t>(*slot);
  *slot = nullptr;
  if (!index) return 0;
  if (!table || index > table->count) return FMERR_READ;
  void *o = table->objects[index - 1];
  if (!isKind(o, CID_CELL) || CTcell(o)->kind != kind) return FMERR_READ;
  *slot = CTcell(o);
  return 0;
}

uint16_t Crosstab_fixup(void *self, void *arg) {
  FORMCROSSTAB *t = CTcrosstab(self);
  uint16_t e = callParent<RS2_FIXUP>(cls(), FO_fixup, self, arg);
  auto *table = static_cast<const FOFIXUPTABLE *>(arg);
  uint16_t c = fixCell(&t->columnCell, table, CELL_COLUMN);
  uint16_t k = fixCell(&t->categoryCell, table, CELL_CATEGORY);
  uint16_t s = fixCell(&t->summaryCell, table, CELL_SUMMARY);
  FORMMGR *d = FOdocumentOf(t);
  t->link = t->storedLink && d ? FMTABLEFROMID(d, t->storedLink) : nullptr;
  t->storedLink = 0;
  return e ? e : c ? c : k ? k : s;
}

// ---- copy --------------------------------------------------------------------------------

void *Crosstab_clone(void *self, uint16_t flags, void *target) {
  FORMCROSSTAB *src = CTcrosstab(self);
  void *made = callParent<RS2_CLONE>(cls(), FO_clone, self, flags, target);
  if (!made) return nullptr;
  FORMCROSSTAB *t = CTcrosstab(made);
  t->reserved = 1;
  t->gridStyle = src->gridStyle, t->gridColour = src->gridColour, t->gridExtra = src->gridExtra;
  t->colour = src->colour;
  t->columnCell = t->categoryCell = t->summaryCell = nullptr;
  for (RS2OBJECT *c = t->obj.head.firstChild; c; c = c->next) {
    if (!isKind(c, CID_CELL)) continue;
    FORMCELL **slot = &t->summaryCell;
    if (CTcell(c)->kind == CELL_COLUMN) slot = &t->columnCell;
    if (CTcell(c)->kind == CELL_CATEGORY) slot = &t->categoryCell;
    if (!*slot) *slot = CTcell(c);
    if (t->columnCell && t->categoryCell && t->summaryCell) break;
  }
  t->link = (flags & kCloneNoLink) ? nullptr : src->link;
  t->fieldRefs = nullptr, t->answer = nullptr;
  t->ctFlags = uint16_t(src->ctFlags & ~CTF_RUNNING);
  return made;
}

// ---- run mode and embedding ---------------------------------------------------------------

uint16_t Crosstab_setRunMode(void *self, uint16_t mode) {
  FORMCROSSTAB *t = CTcrosstab(self);
  uint16_t r = callParent<RS2_SETRUNMODE>(cls(), FO_setRunMode, self, mode);
  FORMMGR *d = FOdocumentOf(t);
  if (!mode || !t->link || !d) return r;
  if (isDesign(d)) {
    if (isReport(d)) FLunregisterLinkUser(t->link);
    FOfitToChildren(t);
    return r;
  }
  t->ctFlags &= uint16_t(~CTF_RUNNING);
  if (isReport(d)) return FLregisterLinkUser(t, t->link);
  t->masterRow = 0;
  return r;
}

uint16_t Crosstab_canEmbed(void *, void *, uint16_t) { return FMERR_EMBEDCONTAINER; }

} // namespace

void CTinstallCrosstabClass() {
  OBJCLASS &k = CrosstabClass;
  k.instanceSize = std::max<uint16_t>(k.instanceSize, sizeof(FORMCROSSTAB));
  k.slots[FO_create] = P(Crosstab_create);
  k.slots[FO_destroy] = P(Crosstab_destroy);
  k.slots[FO_load] = P(Crosstab_load);
  k.slots[FO_save] = P(Crosstab_save);
  k.slots[FO_fixup] = P(Crosstab_fixup);
  k.slots[FO_clone] = P(Crosstab_clone);
  k.slots[FO_setRunMode] = P(Crosstab_setRunMode);
  k.slots[FO_canEmbed] = P(Crosstab_canEmbed);
  CTinstallCrosstabProps();
  CTinstallCrosstabDesign();
  CTinstallCrosstabDraw();
  CTinstallCrosstabCells();
  CTinstallCrosstabDrop();
}

namespace {
struct Install {
  Install() {
    CTinstallCellClass();
    CTinstallCrosstabClass();
  }
} g_install;
} // namespace
