// The clipboard container: its writer (the objects of a document packed
// with their class names, object tree, data model, fonts and formats) and
// its reader, and the exports FMSAVENATIVERICHTEXT and FMLOADNATIVERICHTEXT
// built on them. The byte layout, limits and the reader's checks are in
// fmclipboard.h.
//
// Writer: a single object that is not a Band is written as it is; a Band's
// children, or several objects, are written as clones inside a temporary
// group at the origin of their container's coordinates, shrunk to the
// clones' bounding box (the clones keep their places in the container). In design mode the document's
// save numbers are cleared and the written tree is numbered as for a
// document file; in data mode only the top object is written.
//
// Reader: everything read comes from outside (any process can put data on
// the clipboard), so every count, index and length is checked before it is
// used, and a failure leaves nothing behind: the objects read are destroyed
// and, in design mode, the data model that the paste merged into is
// replaced again by the copy taken before.
#include "fmclipboard.h"

#include "cvwform.h"
#include "fmdesignops.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "lebytes.h"
#include "tablelink.h"

#include <cstring>
#include <vector>

namespace {

template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
bool design(const FORMMGR *d) { return d->docFlags & DF_DESIGNMODE; }

uint16_t inRecord(SRVSTREAM *st, uint16_t tag, uint16_t (*body)(SRVSTREAM *, void *), void *ctx) {
  SRVRECORD rec{};
  rec.tag = tag;
  if (uint16_t e = SrvStreamBeginRecord(st, &rec)) return e;
  if (uint16_t e = body(st, ctx)) return e;
  return SrvStreamEndRecord(st, &rec);
}

uint16_t descriptorVersion(uint16_t tag) {
  uint16_t d[3] = {0, 0, 0};
  SrvFileSectionInfo(tag, d);
  return d[0];
}

std::vector<uint8_t> header(uint16_t count) {
  FmByteWriter w;
  char sig[FMFILE_SIGNATURE_SIZE] = {};
  std::memcpy(sig, CLIP_SIGNATURE, sizeof CLIP_SIGNATURE);
  w.bytes(sig, sizeof sig);
  w.u16(0);
  for (int i = 0; i < 16; ++i) w.u8(0);
  w.u32(CLIP_HEADER_SIZE);
  w.u32(0);
  w.u16(count);
  return w.take();
}

// ---- the temporary group of a Band or of several objects ---------------------------------

// The bounding box of a container's children (false when it has none).
bool childrenBox(void *container, RS2RECT *box) {
  bool any = false;
  for (RS2OBJECT *c = Rs2Head(container)->firstChild; c; c = c->next) {
    RS2RECT r;
    Rs2GetObjectRect(c, &r);
    if (any)
      Rs2UnionRect(box, box, &r);
    else
      *box = r;
    any = true;
  }
  return any;
}

// Clones leave names behind; the clipboard's copies carry them.
void copyNames(void *source, void *copy) {
  if (Rs2Head(source)->nameWord) Rs2SetObjectName(copy, Rs2GetObjectName(source));
  RS2OBJECT *s = Rs2Head(source)->firstChild, *c = Rs2Head(copy)->firstChild;
  for (; s && c; s = s->next, c = c->next) copyNames(s, c);
}

void *makeTemporaryGroup(FORMMGR *d, uint16_t count, void *const *objects, uint16_t *error) {
  bool band = count == 1;
  void *source = band ? objects[0] : Rs2Head(objects[0])->container;
  void *group = FMCREATEOBJECTOFCLASS(d, &GroupClass);
  if (!group) {
    *error = SRVERR_NOMEM;
    return nullptr;
  }
  FMobj(group)->selFlags |= SEL_TEMPORARY;
  Rs2Head(group)->stateFlags |= CLIPSF_TEMPGROUP; // travels with the tree
  // The group stands at the origin of the clones' coordinates (the Band's
  // own, or the common container's), so a paste puts them back at their
  // places in whatever container takes them.
  RS2RECT at{0, 0, 0, 0};
  int32_t w = source ? Rs2Head(source)->extentW : 0, h = source ? Rs2Head(source)->extentH : 0;
  if (source && w <= 0) w = Rs2Head(source)->width;
  if (source && h <= 0) h = Rs2Head(source)->height;
  RS2RECT r{at.left, at.top, at.left + w, at.top + h};
  Rs2SetObjectRect(group, &r);
  if (auto ins = own<RS2_INSERTCHILD>(d, FO_insertChild))
    ins(d, group, 1, nullptr, 0);
  else
    Rs2InsertChild(d, group, nullptr);
  std::vector<void *> sources;
  if (band)
    for (RS2OBJECT *c = Rs2Head(objects[0])->firstChild; c; c = c->next) sources.push_back(c);
  else
    sources.assign(objects, objects + count);
  for (void *o : sources) {
    auto clone = own<RS2_CLONE>(o, FO_clone);
    void *copy = clone ? clone(o, 0, group) : nullptr;
    if (!copy) {
      *error = SRVERR_NOMEM;
      Rs2DestroyObject(group);
      return nullptr;
    }
    copyNames(o, copy);
    Rs2InsertChild(group, copy, nullptr);
  }
  AFTERCLONE(group, 1);
  RS2RECT box;
  if (childrenBox(group, &box) && (box.left > 0 || box.top > 0 || box.right < w || box.bottom < h)) {
    // Shrink to the clones; they keep their places on the form.
    for (RS2OBJECT *c = Rs2Head(group)->firstChild; c; c = c->next) c->left -= box.left, c->top -= box.top;
    RS2RECT shrunk{r.left + box.left, r.top + box.top, r.left + box.right, r.top + box.bottom};
    if (auto set = own<RS2_SETCHILDRECT>(d, FO_setChildRect))
      set(d, group, &shrunk);
    else
      Rs2SetObjectRect(group, &shrunk);
  }
  return group;
}

// ---- writer --------------------------------------------------------------------------------

struct WriteCtx {
  FORMMGR *d;
  void *top;
  FMSAVEPLAN *plan;
};

uint16_t writeClasses(SRVSTREAM *st, void *p) {
  const FMSAVEPLAN *plan = static_cast<WriteCtx *>(p)->plan;
  FmByteWriter w;
  w.u16(plan->classCount);
  for (uint16_t i = 0; i < plan->classCount; ++i)
    w.bytes(plan->classes[i]->name, std::strlen(plan->classes[i]->name) + 1);
  std::vector<uint8_t> b = w.take();
  return SrvStreamWrite(st, b.data(), b.size());
}

uint16_t writeSystem(SRVSTREAM *st, void *p) {
  return Rs2WriteObjectSection(st, static_cast<WriteCtx *>(p)->d);
}
uint16_t writeFonts(SRVSTREAM *st, void *) { return SrvFontTableWrite(st); }
uint16_t writeFormats(SRVSTREAM *st, void *) { return SrvFormatTableWrite(st); }

// The numbering and class table of what is written.
uint16_t planClip(FORMMGR *d, void *top, FMSAVEPLAN *plan) {
  Rs2WalkTree(
      d, 1,
      [](void *o, void *) -> int {
        Rs2Head(o)->saveIndex = 0;
        return 0;
      },
      nullptr);
  if (design(d)) return FMplanObjects(top, plan) ? 0 : FMERR_TOOMANYCOPY;
  // Data mode: the top object alone, with its class chain.
  std::memset(plan, 0, sizeof *plan);
  for (OBJCLASS *c = Rs2Head(top)->cls; c; c = c->parent) {
    if (plan->classCount >= FMFILE_MAX_CLASSES || c->id >= FMFILE_CLASSID_LIMIT) return FMERR_TOOMANYCOPY;
    plan->classes[plan->classCount++] = c;
  }
  Rs2Head(top)->saveIndex = 1;
  plan->objectCount = 1;
  return 0;
}

uint16_t writeContainer(FORMMGR *d, SRVSTREAM *st, void *top, void *const *objects, uint16_t count) {
  FMSAVEPLAN plan;
  if (uint16_t e = planClip(d, top, &plan)) return e;
  std::vector<uint8_t> h = header(plan.objectCount);
  if (uint16_t e = SrvStreamWrite(st, h.data(), h.size())) return e;
  WriteCtx ctx{d, top, &plan};
  SrvFontTableBeginSave();
  Rs2BeginObjectSectionWrite(d);
  SrvFormatTableBeginSave();
  uint16_t e = inRecord(st, SECT_CLIPCLASSES, writeClasses, &ctx);
  if (!e) e = Rs2WriteObjectTree(st, top, plan.objectCount);
  if (!e) e = FMsaveClipDataModel(objects, count, d->dataModel, st);
  if (!e) e = FMwriteObjectRecords(st, Rs2Head(top), &plan);
  Rs2EndObjectTreeWrite(d);
  if (!e) e = inRecord(st, SECT_OBJSYSTEM, writeSystem, &ctx);
  if (!e) e = inRecord(st, SECT_FONTS, writeFonts, &ctx);
  SrvFontTableEndSave();
  if (!e) e = inRecord(st, SECT_FORMATS, writeFormats, &ctx);
  SrvFormatTableEndSave();
  return e;
}

// ---- reader ---------------------------------------------------------------------------------

uint16_t readHeader(SRVSTREAM *st, uint16_t *count) {
  uint8_t h[CLIP_HEADER_SIZE];
  if (SrvStreamRead(st, h, sizeof h)) return FMERR_BADFILE;
  char sig[FMFILE_SIGNATURE_SIZE] = {};
  std::memcpy(sig, CLIP_SIGNATURE, sizeof CLIP_SIGNATURE);
  if (std::memcmp(h, sig, sizeof sig) != 0) return FMERR_BADFILE;
  FmByteReader len(h + CLIP_HDR_LENGTH, 4), n(h + CLIP_HDR_COUNT, 2);
  if (len.u32() != CLIP_HEADER_SIZE) return FMERR_BADFILE;
  *count = n.u16();
  return *count == 0 || *count > CLIP_MAX_OBJECTS ? uint16_t(FMERR_BADFILE) : uint16_t(0);
}

uint16_t readClasses(SRVSTREAM *st, std::vector<OBJCLASS *> &classes) {
  SRVRECORD rec{};
  if (SrvStreamBeginRecord(st, &rec) || rec.tag != SECT_CLIPCLASSES) return FMERR_BADFILE;
  const void *raw = nullptr;
  if (rec.dataLength < 2 || SrvStreamRecordData(st, rec.dataLength, &raw)) return FMERR_BADFILE;
  auto *p = static_cast<const uint8_t *>(raw);
  FmByteReader r(p, 2);
  uint16_t n = r.u16();
  if (n == 0 || n > FMFILE_MAX_CLASSES) return FMERR_BADFILE;
  uint32_t at = 2;
  for (uint16_t i = 0; i < n; ++i) {
    const void *end = at < rec.dataLength ? std::memchr(p + at, 0, rec.dataLength - at) : nullptr;
    if (!end) return FMERR_BADFILE;
    OBJCLASS *cls = Rs2ClassByName(reinterpret_cast<const char *>(p + at));
    // Only object classes of this library: never a document.
    if (!cls || cls->id >= FMFILE_CLASSID_LIMIT || Rs2IsKindOf(cls, Rs2DocumentBaseClass()))
      return FMERR_BADFILE;
    classes.push_back(cls);
    at = static_cast<uint32_t>(static_cast<const uint8_t *>(end) - p) + 1;
  }
  if (at != rec.dataLength) return FMERR_BADFILE;
  return SrvStreamEndRecord(st, &rec);
}

uint16_t readObjects(FORMMGR *d, SRVSTREAM *st, const std::vector<OBJCLASS *> &classes, uint16_t count,
                     std::vector<void *> &objects) {
  for (uint16_t i = 0; i < count; ++i) {
    SRVRECORD rec{};
    if (uint16_t e = SrvStreamBeginRecord(st, &rec)) return e;
    uint16_t index = rec.tag & 0x00FF;
    if ((rec.tag & 0xFF00) != REC_OBJECT || index >= classes.size()) return FMERR_BADFILE;
    OBJCLASS *cls = classes[index];
    if (i == 0 && !Rs2IsKindOf(cls, &FormObjClass)) return FMERR_BADFILE;
    void *o = Rs2CreateObject(nullptr, cls);
    if (!o) return SRVERR_NOMEM;
    objects.push_back(o);
    Rs2Head(o)->document = &d->head;
    auto load = own<RS2_LOAD>(o, FO_load);
    uint16_t e = load ? load(o, st, 1) : 0;
    if (e && e != SRVERR_OLDVERSION) return e;
    if (uint16_t e2 = SrvStreamEndRecord(st, &rec)) return e2;
  }
  return 0;
}

uint16_t readSection(SRVSTREAM *st, uint16_t tag) {
  SRVRECORD rec{};
  if (uint16_t e = SrvStreamBeginRecord(st, &rec)) return e;
  if (rec.tag != tag) return FMERR_BADFILE;
  uint16_t v = descriptorVersion(tag), e = 0;
  switch (tag) {
  case SECT_OBJSYSTEM: e = Rs2ReadObjectSection(st, v); break;
  case SECT_FONTS: e = SrvFontTableRead(st, v); break;
  default: e = SrvFormatTableRead(st, v); break;
  }
  if (e) return e;
  return SrvStreamEndRecord(st, &rec);
}

// The data model of a design-mode paste: a copy before, restored on failure.
// Only a failure after the model was read puts the copy back: before that
// the model is as it was.
struct ModelGuard {
  FORMMGR *d;
  TABLELINK *saved = nullptr;
  bool active = false;
  bool touched = false;
  explicit ModelGuard(FORMMGR *doc) : d(doc) {
    if (!design(d)) return;
    active = true;
    if (d->dataModel) {
      FMNUMBERTABLELINKS(d->dataModel, d, 0);
      saved = FMCLONETABLELINK(d->dataModel, d);
    }
  }
  void restore() {
    if (!active || !touched) return;
    TABLELINK *merged = d->dataModel;
    if (merged == saved) return;
    d->dataModel = saved;
    saved = nullptr;
    FMNUMBERTABLELINKS(d->dataModel, d, 0);
    NOTIFYPACKET p{};
    p.type = NP_DESIGNCHANGED;
    p.answer = merged;
    FMNOTIFY(d, &p);
    if (merged) FMFREETABLELINK(merged);
  }
  ~ModelGuard() {
    if (saved) FMFREETABLELINK(saved);
  }
};

void discard(std::vector<void *> &objects) {
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (Rs2IsLiveObject(*it) && !Rs2Head(*it)->container) Rs2DestroyObject(*it);
  objects.clear();
}

uint16_t readContainer(FORMMGR *d, SRVSTREAM *st, void **out, ModelGuard &model) {
  uint16_t count = 0;
  if (uint16_t e = readHeader(st, &count)) return e;
  std::vector<OBJCLASS *> classes;
  if (uint16_t e = readClasses(st, classes)) return e;
  Rs2BeginObjectTreeRead(d->window, st);
  if (Rs2ReadObjectTree(st, count)) return FMERR_BADTREE;
  model.touched = true;
  if (uint16_t e = FMloadClipDataModel(d, st, 1)) return e;
  if (model.active) FMmergeClipUsedFields(d, model.saved);
  FMSETTABLESESSION(d, d->dataModel);
  std::vector<void *> objects;
  objects.reserve(count + 1u);
  FmLoadVersionScope currentVersions(nullptr);
  uint16_t e = readObjects(d, st, classes, count, objects);
  if (!e && Rs2ReadObjectRecord(objects.data(), count)) e = FMERR_BADTREE;
  if (!e) e = readSection(st, SECT_OBJSYSTEM);
  if (!e) e = readSection(st, SECT_FONTS);
  if (!e) e = readSection(st, SECT_FORMATS);
  if (!e) {
    // The document stands after the last object, so indexes of count + 1 name it.
    objects.push_back(d);
    FOFIXUPTABLE table{objects.data(), static_cast<uint16_t>(count + 1)};
    for (uint16_t i = 0; i < count && !e; ++i)
      if (auto fix = own<RS2_FIXUP>(objects[i], FO_fixup)) e = fix(objects[i], &table);
    objects.pop_back();
  }
  Rs2EndObjectSectionRead(nullptr);
  if (e) {
    discard(objects);
    return e;
  }
  Rs2WalkTree(
      objects[0], 1,
      [](void *o, void *doc) -> int {
        Rs2Head(o)->document = static_cast<RS2OBJECT *>(doc);
        return 0;
      },
      &d->head);
  *out = objects[0];
  return 0;
}

} // namespace

uint16_t FMwriteClipContainer(FORMMGR *d, SRVSTREAM *st, uint16_t count, void *const *objects) {
  if (!d || !st || !count || !objects) return SRVERR_FAILED;
  uint16_t e = 0;
  void *temp = nullptr, *top = objects[0];
  if (count > 1 || FOisKind(objects[0], CID_BAND)) {
    temp = makeTemporaryGroup(d, count, objects, &e);
    if (!temp) return e;
    top = temp;
  }
  e = writeContainer(d, st, top, objects, count);
  if (temp) Rs2DestroyObject(temp);
  return e;
}

uint16_t FMreadClipContainer(FORMMGR *d, SRVSTREAM *st, void **out) {
  if (out) *out = nullptr;
  if (!d || !st || !out) return SRVERR_FAILED;
  ModelGuard model(d);
  uint16_t e = readContainer(d, st, out, model);
  SrvFontTableEndLoad();
  SrvFormatTableEndLoad();
  if (e) model.restore();
  return e;
}

uint16_t FMpasteClipContainer(FORMMGR *d, SRVSTREAM *st, void *target) {
  if (!d || !st) return SRVERR_FAILED;
  ModelGuard model(d);
  void *top = nullptr;
  uint16_t e = readContainer(d, st, &top, model);
  SrvFontTableEndLoad();
  SrvFormatTableEndLoad();
  uint16_t pasted = 0;
  if (!e) e = FMpasteObjects(d, target, top, &pasted);
  if (e && !pasted) model.restore(); // nothing went in: the tables it brought go again
  return e;
}

uint16_t FMSAVENATIVERICHTEXT(void *object, SRVSTREAM *stream) {
  FORMMGR *d = FOdocumentOf(object);
  if (!d) return SRVERR_FAILED;
  d->objectFlags &= ~DOF_NOSTATUSTEXT11;
  return FMwriteClipContainer(d, stream, 1, &object);
}

uint16_t FMLOADNATIVERICHTEXT(FORMMGR *document, SRVSTREAM *stream, void **object) {
  return FMreadClipContainer(document, stream, object);
}
