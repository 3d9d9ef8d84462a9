// The Field class: its class record's slots for creation, destruction,
// load, save and fix-up of its stored records, cloning, entering and
// leaving data mode, the report-output continuation blocks, the lookup of
// its prototype and the check of a new data binding; and the helpers every
// part of the Field uses. Drawing, properties, commands, report output and
// notifications fill their slots from their own files.
//
// Between load and fix-up the stored link number, child index and filter
// block wait in their own fields of the record (never in a pointer): the
// fix-up turns them into the link, the child and the filter text. A child
// index that names no object inside the field, and a link number the
// document lacks, leave the field without child or binding.
//
// Errors: SRVERR_FAILED when a design load would stream another object,
// SRVERR_OLDVERSION when the stored Field version is unusable, FMERR_READ
// for a record shorter than its contents, stream errors unchanged. A
// stored filter that cannot be applied at fix-up is reported (FMERROR).
#include "cvwform.h"
#include "fieldservices.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"
#include "formfile.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>

namespace {

char g_emptyText[1] = "";

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&FieldClass, slot); }
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

void freePicture(FORMFIELD *f) {
  if (!(f->obj.head.objFlags & OF_SHARESDATA)) SrvFree(const_cast<char *>(f->binding.picture));
  f->binding.picture = nullptr;
}

bool countsPages(const FORMFIELD *f) {
  FORMMGR *d = FFdocument(f);
  return d && f->binding.kind == FR_SPECIAL && f->binding.special == SPF_PAGECOUNT &&
         (d->docFlags & (DF_DESIGNMODE | DF_REPORT)) == (DF_DESIGNMODE | DF_REPORT);
}

// ---- create, destroy ---------------------------------------------------------------

void *Field_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = parentSlot<RS2_CREATE>(FO_create)(self, ctx, a, b);
  if (!made) return nullptr;
  FORMFIELD *f = FFfield(made);
  f->obj.foFlags = static_cast<uint16_t>((f->obj.foFlags & ~FF_CREATE_FOFLAGS_OFF) | FF_CREATE_FOFLAGS_ON);
  f->colors = FM_TRANSPARENT;
  f->magnification = FF_MAGNIFY_DEFAULT;
  f->rasterOp = FF_RASTER_COPY;
  f->displayType = FDT_LABELED;
  f->frame = FRAMEVALUE{FS_NONE, 0, 0};
  FFclearBinding(f);
  FFvalueReset(&f->value);
  uint16_t kinds[5] = {SRVFMTKIND_DATE, SRVFMTKIND_NUMBER, SRVFMTKIND_TIME, SRVFMTKIND_TIMESTAMP,
                       SRVFMTKIND_NUMBER};
  for (int i = 0; i < 5; ++i) SrvDefaultFormat(kinds[i], &f->formats[i]);
  f->formats[4] = SRVFMT_DEFAULT; // logical values have no user format of their own
  FFvalidateFormatId(&f->obj);
  f->obj.head.layoutFlags |= FF_CREATE_OUTPUT_ON;
  return made;
}

int Field_destroy(void *self) {
  FORMFIELD *f = FFfield(self);
  switch (f->binding.kind) {
  case FR_UNBOUND: FFvalueReset(&f->value); break;
  case FR_FORMULA:
    FMsumUnregisterField(&f->obj, FFdocument(f) ? FFdocument(f)->dataModel : nullptr);
    FFfreeCalc(&f->obj, 0);
    break;
  default: break;
  }
  freePicture(f); // also one left over from an earlier binding
  FFvalueReset(&f->value);
  bool pages = countsPages(f);
  FORMMGR *d = FFdocument(f);
  SrvFree(f->storedFilter);
  f->storedFilter = nullptr;
  if (!parentSlot<RS2_DESTROY>(FO_destroy)(self)) return 0;
  if (pages && d && d->pageCountFields > 0) --d->pageCountFields;
  return 1;
}

// ---- streams -----------------------------------------------------------------------

// The object a load or save of the mode streams: the value object of a
// field edited in data mode (with the editor the mode needs opened first),
// else the field itself.
void *streamTarget(FORMFIELD *f, uint16_t mode) {
  FORMMGR *d = FFdocument(f);
  if (d && !(d->docFlags & DF_DESIGNMODE) && f->binding.kind == FR_UNBOUND &&
      (f->obj.head.stateFlags & SF_VALUEEDITOR)) {
    uint16_t want = mode == 11 ? FVL_OLEOBJ : mode == 2 ? FVL_GRAPHIC : FVL_TEXTEDITOR;
    uint16_t have = f->valueFlags & FVL_VALUEOBJECT;
    if (have != want) {
      if (have & FVL_GRAPHIC) JOVcloseGraphicEdit(&f->obj);
      if (have & FVL_OLEOBJ) JOVcloseOleEdit(&f->obj);
      if (have & FVL_TEXTEDITOR) JOVCLOSEEDIT(&f->obj);
      if (want == FVL_OLEOBJ)
        JOVopenOleEdit(&f->obj, FFfindEditRegion(&f->obj), 1);
      else if (want == FVL_GRAPHIC)
        JOVopenGraphicEdit(&f->obj, FFfindEditRegion(&f->obj), 1);
      else
        JOVOPENEDIT(&f->obj, FFfindEditRegion(&f->obj), 0);
    }
  }
  if (d && (d->runFlags & RF_LANGEVENTS) && f->valueObject) {
    f->obj.selFlags |= SEL_EDITING;
    return f->valueObject;
  }
  return f;
}

// Modes 2 to 5 stream the value through the value object's own slot.
uint16_t streamValue(FORMFIELD *f, void *stream, uint16_t mode, int slot) {
  void *target = streamTarget(f, mode);
  if (target == f) return 0;
  auto s = ownSlot<RS2_LOAD>(target, slot);
  return s ? s(target, stream, mode) : 0;
}

uint16_t readRecord(FORMFIELD *f, const SRVRECORD &rec, const uint8_t *data, uint16_t version) {
  size_t n = rec.dataLength;
  switch (rec.tag) {
  case FFREC_MAIN: return FFreadMainRecord(f, data, n);
  case FFREC_LINK: return FFreadLinkRecord(f, data, n);
  case FFREC_SPECIAL: return FFreadSpecialRecord(f, data, n);
  case FFREC_LOOK: return FFreadLookRecord(f, data, n, version);
  case FFREC_FILTER: return FFreadFilterRecord(f, data, n);
  case FFREC_PICTURE: {
    char *picture = f->binding.picture ? SrvStrDup(f->binding.picture) : nullptr;
    uint16_t e = FFreadPictureRecord(&picture, data, n);
    freePicture(f);
    f->binding.picture = picture;
    return e;
  }
  default: return 0; // records of later versions are passed over
  }
}

uint16_t Field_load(void *self, void *stream, uint16_t mode) {
  FORMFIELD *f = FFfield(self);
  if (mode >= 2 && mode <= 5) return streamValue(f, stream, mode, FO_load);
  if (mode != 1) return 0;
  if (streamTarget(f, mode) != f) return SRVERR_FAILED;
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (uint16_t e = parentSlot<RS2_LOAD>(FO_load)(self, stream, 1)) return e;
  uint16_t version = FMGETLOADVERSION(stream, CID_FIELD);
  if (!version) return SRVERR_OLDVERSION;
  uint16_t e = SrvStreamReadRecords(st, FFREC_END, [&](const SRVRECORD &rec, const uint8_t *data) {
    return readRecord(f, rec, data, version);
  });
  if (e) return e;
  if (f->fieldFlags & FFF_MEMO) f->obj.head.classLayoutFlags &= ~LAY_HSCROLL;
  return 0;
}

uint16_t Field_save(void *self, void *stream, uint16_t mode) {
  FORMFIELD *f = FFfield(self);
  if (mode >= 2 && mode <= 5) return streamValue(f, stream, mode, FO_save);
  if (mode != 1) return 0;
  if (streamTarget(f, mode) != f) return SRVERR_FAILED;
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (uint16_t e = parentSlot<RS2_SAVE>(FO_save)(self, stream, 1)) return e;
  if (uint16_t e = SrvStreamWriteRecord(st, FFREC_MAIN, FFwriteMainRecord(f))) return e;
  FFmarkFormats(&f->obj);
  if (uint16_t e = SrvStreamWriteRecord(st, FFREC_LOOK, FFwriteLookRecord(f))) return e;
  const char *picture = f->binding.picture;
  bool hasPicture = picture && *picture;
  switch (f->binding.kind) {
  case FR_FIELD:
    if (f->binding.link)
      if (uint16_t e = SrvStreamWriteRecord(st, FFREC_LINK, FFwriteLinkRecord(f))) return e;
    [[fallthrough]];
  case FR_UNBOUND:
    if (hasPicture)
      if (uint16_t e = SrvStreamWriteRecord(st, FFREC_PICTURE, FFwritePictureRecord(picture))) return e;
    break;
  case FR_SPECIAL:
    if (uint16_t e = SrvStreamWriteRecord(st, FFREC_SPECIAL, FFwriteSpecialRecord(f))) return e;
    break;
  default: break; // a calculation is the object's code
  }
  return FOBTAGENDOFRECORD(st);
}

// ---- fix-up -------------------------------------------------------------------------

// Applies a stored field filter to the bound link; one that cannot be
// applied is reported, then dropped.
void applyStoredFilter(FORMFIELD *f, FORMMGR *d) {
  uint8_t *block = f->storedFilter;
  f->storedFilter = nullptr;
  f->storedFilterSize = 0;
  TABLELINK *link = f->binding.kind == FR_FIELD ? f->binding.link : nullptr;
  if (block && link) {
    // The text joins the link's filters, installed when its table opens.
    uint16_t e = FLtakeFieldFilter(link, block[0], f->binding.field, reinterpret_cast<char *>(block + 2),
                                   d ? d->sessionRecord : nullptr);
    if (e && d) FMERROR(d, f, e, FF_SEVERITY_ERROR);
  }
  SrvFree(block);
}

uint16_t Field_fixup(void *self, void *arg) {
  FORMFIELD *f = FFfield(self);
  if (uint16_t e = parentSlot<RS2_FIXUP>(FO_fixup)(self, arg)) return e;
  FORMMGR *d = FFdocument(f);
  bool needsLink = f->binding.kind == FR_FIELD ||
                   (f->binding.kind == FR_SPECIAL && FFspecialNeedsLink(f->binding.special));
  f->binding.link = needsLink && d && f->storedLink ? FMTABLEFROMID(d, f->storedLink) : nullptr;
  f->storedLink = 0;
  if (needsLink && !f->binding.link) {
    FFclearBinding(f);
    SrvFree(f->storedFilter);
    f->storedFilter = nullptr;
  }
  applyStoredFilter(f, d);
  auto *t = static_cast<const FOFIXUPTABLE *>(arg);
  void *child = FOobjectFromIndex(t ? t->objects : nullptr, t ? t->count : 0, f->storedChild);
  f->storedChild = 0;
  // Only an object inside the field can be its child.
  f->child = child && Rs2Head(child)->container == &f->obj.head ? child : nullptr;
  FFmapFormats(&f->obj);
  if (f->fieldFlags & FFF_MEMO) f->obj.head.classLayoutFlags &= ~LAY_HSCROLL;
  if (f->child && FOisKind(f->child, CID_TEXT)) {
    f->displayType = FDT_LABELED;
    f->fieldFlags |= FFF_TEXTLABEL;
  } else if (f->displayType == FDT_GRAPHIC || f->displayType == FDT_OLE) {
    f->displayType = FDT_PLAIN;
  }
  if (countsPages(f)) ++d->pageCountFields;
  return 0; // a nonzero answer would fail the load
}

// ---- clone ----------------------------------------------------------------------------

void *Field_clone(void *self, uint16_t mode, void *target) {
  FORMFIELD *f = FFfield(self);
  if (f->binding.kind == FR_FORMULA) mode &= ~0x0010;
  void *made = parentSlot<RS2_CLONE>(FO_clone)(self, mode, target);
  if (!made) return nullptr;
  FORMFIELD *c = FFfield(made);
  // The whole record came over: what the source owns is made the copy's own
  // or dropped, so that neither frees what the other keeps.
  c->valueObject = nullptr;
  c->valueFlags &= ~FVL_VALUEOBJECT;
  c->storedFilter = nullptr;
  c->storedFilterSize = 0;
  c->binding.summary = nullptr;
  if (c->value.flags & FVF_OWNED) {
    VALUEREC source = c->value;
    if (Rs2CopyValue(&c->value, &source)) FFvalueReset(&c->value);
  }
  if (c->frame.thickness == 0) {
    FORMMGR *d = target ? FOdocumentOf(target) : FFdocument(f);
    c->frame.thickness = static_cast<int16_t>(FMGETDEFAULTTHICKNESS(d));
  }
  c->obj.head.objFlags &= ~OF_SHARESDATA;
  if (mode & 0x0020) {
    if (f->binding.kind == FR_FORMULA) FFfreeCalc(&c->obj, 1);
    c->binding.picture = nullptr;
    FFclearBinding(c);
    c->obj.foFlags &= ~0x0800;
  } else if (const char *p = f->binding.picture; p && *p && f->binding.kind <= FR_FIELD) {
    if (mode & 0x0002) {
      c->binding.picture = SrvStrDup(p);
    } else {
      c->obj.head.objFlags |= OF_SHARESDATA;
    }
  } else {
    c->binding.picture = nullptr;
  }
  void *child = nullptr;
  if (!(mode & 0x0001) && f->child && !(f->obj.head.stateFlags & SF_OUTPUTCOPY)) {
    if (f->displayType == FDT_DROPDOWN || f->displayType == FDT_LIST)
      child = FOcorrespondingObject(f, c, f->child);
    else if (f->displayType == FDT_LABELED && FOisFormObj(f->child))
      child = FMobj(f->child)->cloneLink;
    else if (f->displayType == FDT_LABELED)
      child = FOcorrespondingObject(f, c, f->child);
  }
  c->child = child && Rs2IsObjectWithin(c, child, 0) ? child : nullptr;
  return made;
}

// ---- run mode -----------------------------------------------------------------------------

uint16_t Field_setRunMode(void *self, uint16_t entering) {
  FORMFIELD *f = FFfield(self);
  uint16_t r = parentSlot<RS2_SETRUNMODE>(FO_setRunMode)(self, entering);
  f->valueFlags &= ~FVL_SUMMARYOFF;
  if (!entering) return r;
  if (f->valueFlags & FVL_VALUEOBJECT) JOVCLOSEEDIT(&f->obj);
  if (f->binding.kind == FR_UNBOUND) FFvalueReset(&f->value);
  if (f->displayType == FDT_GRAPHIC || f->displayType == FDT_OLE) f->displayType = FDT_PLAIN;
  FORMMGR *d = FFdocument(f);
  if (d && (d->docFlags & DF_DESIGNMODE)) {
    f->obj.foFlags &= ~0x0800;
    if (f->binding.kind == FR_FORMULA) FFfreeCalc(&f->obj, 0);
    return r;
  }
  if (f->binding.kind == FR_FIELD && f->binding.summaryOp) {
    if (!FFisReportOutput(d)) f->binding.summary = nullptr;
    if (RS2OBJECT *c = f->obj.head.container)
      if (FOaskContext(c, nullptr, nullptr) & BC_FIELDSONLY) f->valueFlags |= FVL_SUMMARYOFF;
  }
  f->valueFlags &= ~FVL_RUNRESET;
  f->eventGuard &= ~(FEG_CALCULATING | FEG_VALUEEVENT);
  return r;
}

// ---- continuation blocks ------------------------------------------------------------------

// A continuation block of the Field: the skeleton object that owns the
// data, the object placed by the call that made the block, and the
// skeleton's own continuation. Blocks of the older form carry the owning
// class record in the second place instead; both are read.
struct CONTBLOCK {
  void *skeleton;
  void *second;
  void *data;
};

OBJCLASS *blockOwner(const CONTBLOCK *b) {
  if (b->second && !Rs2IsLiveObject(b->second))
    for (uint16_t id = 1; id < 512; ++id)
      if (Rs2ClassById(id) == b->second) return static_cast<OBJCLASS *>(b->second);
  return b->skeleton && Rs2IsLiveObject(b->skeleton) ? Rs2Head(b->skeleton)->cls : nullptr;
}

typedef void (*FO_FREELINKS)(void *self, void *block, uint16_t word);
typedef void *(*FO_COPYLINKS)(void *self, void *block);

void Field_freeLinks(void *, void *block, uint16_t word) {
  auto *b = static_cast<CONTBLOCK *>(block);
  if (!b) return;
  if (OBJCLASS *cls = blockOwner(b))
    if (auto free = Rs2Slot<FO_FREELINKS>(cls, FO_freeContinuations)) free(b->skeleton, b->data, word);
  SrvFree(b);
}

void *Field_copyLinks(void *, void *block) {
  auto *b = static_cast<CONTBLOCK *>(block);
  if (!b) return nullptr;
  auto *c = static_cast<CONTBLOCK *>(SrvAlloc(sizeof(CONTBLOCK)));
  if (!c) return nullptr;
  *c = *b;
  c->data = nullptr;
  if (OBJCLASS *cls = blockOwner(b))
    if (auto copy = Rs2Slot<FO_COPYLINKS>(cls, FO_copyContinuations)) c->data = copy(b->skeleton, b->data);
  return c;
}

// ---- prototype and binding check ---------------------------------------------------------

void *firstFieldIn(void *root) {
  void *found = nullptr;
  Rs2WalkTree(
      root, 1,
      [](void *o, void *ctx) -> int {
        if (!FOisKind(o, CID_FIELD)) return 0;
        *static_cast<void **>(ctx) = o;
        return 1;
      },
      &found);
  return found;
}

void *Field_getPrototype(void *self) {
  for (RS2OBJECT *c = Rs2Head(self)->container; c && !(c->objFlags & OF_DOCUMENT); c = c->container) {
    if (FOisKind(c, CID_PAGE) || FOisKind(c, CID_BAND)) break;
    if (!FOisKind(c, CID_RECORD) && !FOisKind(c, CID_CELL)) continue;
    auto get = ownSlot<FO_GETPROTO>(c, FO_getPrototype);
    void *proto = get ? get(c) : nullptr;
    if (!proto) break;
    if (void *field = firstFieldIn(proto)) return field;
    return FMCREATEEMBEDPROTO(proto, self);
  }
  return parentSlot<FO_GETPROTO>(FO_getPrototype)(self);
}

struct BindInputs {
  FORMFIELD *f;
  void *target;
  TABLELINK *n, *o;
  uint16_t w, b, a;
  bool r, q;
};

uint16_t findRecord(const BindInputs &in, uint16_t level, uint16_t strict) {
  return FOfindBindingRecord(in.f, in.target, in.n, in.a & BF_CHECKONLY, level, strict, in.a & BF_APPLY);
}

// Step 6: the binding keeps its link.
uint16_t sameLink(const BindInputs &in, FORMOBJ *p) {
  if (!in.r && !(in.a & BF_APPLY)) return 1;
  if (!(in.b & BC_TOPLEVEL)) return 1;
  if (in.a & BF_REGIONTRAVELS) return in.f->obj.recordObj = p, 1;
  if (in.w & 0x0204) return 1;
  if (in.r && (in.b & 0x0100)) return 0;
  if (in.w & 0x0008) return 1;
  if (!in.r && (in.a & BF_LINKCHANGE) && !in.q) return 1;
  return findRecord(in, 1, in.r) == 2 ? 0 : 1;
}

// Step 7: a related link.
uint16_t otherLink(const BindInputs &in, FORMOBJ *p, bool *unrelated) {
  if (!(in.b & BC_TOPLEVEL) && FMlinkRelation(in.o, in.n) > 0) return 1;
  if (in.r) {
    if (in.w & 0x0200) return 1;
    if (!(in.w & 0x0004)) return 0;
    return FMlinkNestingLevel(in.n, in.o, 1) != 3;
  }
  uint16_t l = FMlinkNestingLevel(in.n, in.o, 1);
  if (l == 0) return *unrelated = true, 0;
  uint16_t h;
  if (in.w & 0x0080) {
    h = 1;
  } else if (l == 2) {
    if (!(in.a & BF_LINKCHANGE) && !in.q) return 1;
    if (in.w & 0x0004) return 1;
    if ((in.w & 0x0200) && !(in.b & BC_TOPLEVEL)) return 1;
    h = 0;
  } else {
    if (in.w & 0x0004) return 0;
    h = 2;
  }
  uint16_t rr = findRecord(in, h, 0);
  if (rr == 2) return 0;
  if (rr == 1) return 1;
  if (h == 0 && !(in.b & BC_TOPLEVEL)) return 1;
  if (in.a & BF_REGIONTRAVELS) return in.f->obj.recordObj = p, 1;
  return h == 0 && rr == 0 ? 1 : 0;
}

// Step 8: a link unrelated to the old one.
uint16_t unrelatedLink(const BindInputs &in, FORMOBJ *p) {
  if (in.a & BF_FOREIGN) return 0;
  if (in.o && in.n && FMlinkMaster(in.o) && FMlinkMaster(in.n))
    if (FMlinkRelation(in.n, FOlinkRoot(in.o))) return 0;
  if (!FMlinkMaster(in.n) || (in.w & 0x0004)) {
    if (in.w & 0x0204) return 1;
    if (!(in.b & BC_TOPLEVEL)) return 0;
  } else if (!(in.w & 0x0200)) {
    return 0;
  }
  if ((in.a & BF_LINKCHANGE) && !in.q) {
    if (!(in.w & 0x0200)) return 1;
    if (in.a & BF_REGIONTRAVELS) return in.f->obj.recordObj = p, 1;
    return 0;
  }
  uint16_t h = (in.w & 0x0200) ? 2 : 1;
  uint16_t rr = findRecord(in, h, 0);
  if (rr == 2 || rr == 3) return 0;
  if (rr == 1) return 1;
  if (h == 1 && rr == 0 && !(in.a & BF_REGIONTRAVELS)) return 1;
  if (in.a & BF_REGIONTRAVELS) return in.f->obj.recordObj = p, 1;
  return 0;
}

uint16_t Field_canBind(void *self, void *target, TABLELINK *n, TABLELINK *o, uint16_t w, uint16_t b,
                       uint16_t a) {
  FORMFIELD *f = FFfield(self);
  FORMMGR *d = FFdocument(f);
  FORMOBJ *p = f->obj.recordObj;
  bool r = d && (d->docFlags & DF_REPORT);
  BindInputs in{f, target, n, o, w, b, a, r, !r && p && !(a & BF_REGIONTRAVELS)};
  if (!FOcanBindTo(f, target, b)) return 0;
  if (a & BF_APPLY) f->obj.recordObj = target && FOisKind(target, CID_RECORD) ? FMobj(target) : nullptr;
  if (!n) return 1;
  if (b & BC_NOLINK) {
    TABLELINK *ctx = o;
    uint32_t bw = b;
    uint16_t af = a;
    if (!FOcheckBindingLevel(f, target, n, &ctx, w, &bw, &af)) return 0;
  }
  if (b & BC_FIELDSONLY) {
    if (n == o && target && FOisKind(target, CID_CROSSTAB))
      return CTfieldDropTest(FMobj(target), &f->obj, w, a & BF_APPLY) ? 1 : 0;
    return 0;
  }
  if (n == o) return sameLink(in, p);
  bool unrelated = false;
  uint16_t answer = otherLink(in, p, &unrelated);
  return unrelated ? unrelatedLink(in, p) : answer;
}

} // namespace

// ---- helpers ---------------------------------------------------------------------------------

void FFvalueReset(FIELDVALUE *v) {
  Rs2FreeValue(v);
  uint16_t formats[5];
  std::memcpy(formats, v->formats, sizeof formats);
  std::memset(v, 0, sizeof *v);
  std::memcpy(v->formats, formats, sizeof formats);
  v->type = FV_TEXT;
  v->flags = FVF_BLANK;
  v->data.text = g_emptyText;
}

bool FFisField(const void *o) { return o && Rs2Head(o)->cls && Rs2IsKindOf(Rs2Head(o)->cls, &FieldClass); }
FORMMGR *FFdocument(const FORMFIELD *f) { return FOdocumentOf(f); }
bool FFinDesign(const FORMFIELD *f) {
  FORMMGR *d = FFdocument(f);
  return d && (d->docFlags & DF_DESIGNMODE);
}
bool FFinDataMode(const FORMFIELD *f) {
  FORMMGR *d = FFdocument(f);
  return d && (d->runFlags & RF_LANGEVENTS);
}
bool FFisReportOutput(const FORMMGR *d) {
  return d && (FOisReportOutput(d) || (d->docFlags & (DF_DESIGNMODE | DF_REPORT)) == DF_REPORT);
}
bool FFisPrototype(const FORMFIELD *f) { return f->obj.head.objFlags & OF_DETACHED; }
bool FFhasTableLink(const FORMFIELD *f) { return f->binding.kind == FR_FIELD && f->binding.link; }

uint16_t FFboundType(const FORMFIELD *f, uint16_t *subtype) {
  uint16_t type = 0, sub = 0;
  if (FFhasTableLink(f) && f->binding.field) {
    type = FMFIELDTYPE(f->binding.link, f->binding.field);
    sub = FMFIELDSUBTYPE(f->binding.link, f->binding.field);
  }
  if (subtype) *subtype = sub;
  return type;
}
bool FFboundToBlob(const FORMFIELD *f, std::initializer_list<uint16_t> subtypes) {
  uint16_t sub = 0;
  if (FFboundType(f, &sub) != FT_BLOB) return false;
  for (uint16_t s : subtypes)
    if (s == sub) return true;
  return false;
}
bool FFboundToAnyBlob(const FORMFIELD *f) { return FFboundType(f, nullptr) == FT_BLOB; }
bool FFappliedSummary(const FORMFIELD *f) {
  return f->binding.kind == FR_FIELD && f->binding.summaryOp && !(f->valueFlags & FVL_SUMMARYOFF);
}

uint16_t FFcrosstabCellWord(const FORMOBJ *o) {
  for (RS2OBJECT *c = o->head.container; c && !(c->objFlags & OF_DOCUMENT); c = c->container)
    if (FOisKind(c, CID_CELL)) {
      uint16_t first = 0;
      std::memcpy(&first, reinterpret_cast<const uint8_t *>(c) + sizeof(FORMOBJ), sizeof first);
      return first;
    }
  return 0;
}

int FFtypeFamily(uint16_t type) {
  switch (type) {
  case FT_DATE: return 0;
  case FT_SHORT:
  case FT_LONG:
  case FT_FLOAT:
  case FT_BCD:
  case 12:
  case 13:
  case 14: return 1;
  case FT_TIME: return 2;
  case FT_TIMESTAMP: return 3;
  case FT_LOGICAL: return 4;
  default: return 5;
  }
}

void FFclearBinding(FORMFIELD *f) {
  const char *picture = f->binding.picture;
  std::memset(&f->binding, 0, sizeof f->binding);
  f->binding.row = -1;
  // A picture is the unbound and table field's own: it stays with the field.
  f->binding.picture = picture;
}

void FFsetPicture(FORMFIELD *f, const char *picture) {
  freePicture(f);
  f->obj.head.objFlags &= ~OF_SHARESDATA;
  f->binding.picture = picture && *picture ? SrvStrDup(picture) : nullptr;
}

// The edit region (class 43) among the children of a labeled field.
extern "C" FORMOBJ *FFfindEditRegion(FORMOBJ *field) {
  if (!FFisField(field) || FFfield(field)->displayType != FDT_LABELED) return nullptr;
  for (RS2OBJECT *c = field->head.firstChild; c; c = c->next)
    if (FOisKind(c, CID_EDITREGION)) return FMobj(c);
  return nullptr;
}

// The display type that decides the editor: a table field on a BLOB of an
// open table by the BLOB's kind; plain and labeled fields by their value
// object or kept value (text outside data mode); others as stored.
extern "C" uint16_t FFREALDISPLAYTYPE(FORMOBJ *o) {
  FORMFIELD *f = FFfield(o);
  if (FFhasTableLink(f) && f->binding.link->cursor && FFboundToAnyBlob(f)) {
    if (f->binding.summaryOp) return FDT_PLAIN;
    if (FFboundToBlob(f, {FST_GRAPHIC})) return FDT_GRAPHIC;
    if (FFboundToBlob(f, {FST_OLE, FST_OLE2})) return FDT_OLE;
    return FDT_PLAIN;
  }
  if (f->displayType != FDT_PLAIN && f->displayType != FDT_LABELED) return f->displayType;
  if (!FFdocument(f) || FFinDesign(f) || (f->valueFlags & FVL_TEXTEDITOR)) return FDT_PLAIN;
  if (f->valueFlags & FVL_OLEOBJ) return FDT_OLE;
  if (f->valueFlags & FVL_GRAPHIC) return FDT_GRAPHIC;
  if (f->binding.kind == FR_UNBOUND || f->binding.kind == FR_FORMULA) {
    if (f->value.type == FV_PICTURE) return FDT_GRAPHIC;
    if (f->value.type == FV_OLE) return FDT_OLE;
  }
  return FDT_PLAIN;
}

void FFinstallSlots() {
  OBJCLASS &c = FieldClass;
  c.instanceSize = sizeof(FORMFIELD);
  c.slots[FO_create] = P(Field_create);
  c.slots[FO_destroy] = P(Field_destroy);
  c.slots[FO_load] = P(Field_load);
  c.slots[FO_fixup] = P(Field_fixup);
  c.slots[FO_save] = P(Field_save);
  c.slots[FO_clone] = P(Field_clone);
  c.slots[FO_setRunMode] = P(Field_setRunMode);
  c.slots[FO_freeContinuations] = P(Field_freeLinks);
  c.slots[FO_copyContinuations] = P(Field_copyLinks);
  c.slots[FO_canBind] = P(Field_canBind);
  c.slots[FO_getPrototype] = P(Field_getPrototype);
  FFinstallDrawSlots(c);
  FFinstallPropertySlots(c);
  FFinstallCommandSlots(c);
  FFinstallOutputSlots(c);
  FFinstallNotifySlots(c);
}

namespace {
struct FieldSlotsInit {
  FieldSlotsInit() { FFinstallSlots(); }
} g_fieldSlots;
} // namespace
