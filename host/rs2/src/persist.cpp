// The object system's sections of a document file: the object tree (each
// saved object's container and head fields) and the object-system section
// (the document word). The forms engine frames both as records of its
// container file; this file writes and reads their contents.
//
// Tree section layout, per object in save order (little-endian):
//   word container save index (0 for the document), 4 x int32 left, top,
//   width, height, 4 x word object, state, layout and class layout flags,
//   2 x int32 object-system values, 2 x int32 content extent, then the name
//   as a word length n (at most 255) and n bytes.
// Object-system section: word document word.
//
// Reading is bounded by the record: a short entry, a name too long, or a
// count that does not match the objects gives 0x8480 (tree unreadable). A
// tree read outside any record (the clipboard container writes it without
// one) is read entry by entry and bounded by the stream's data.
#include "internal.h"

#include <srv.h>

#include <cstring>
#include <string>
#include <vector>
#include <win/le.h>

namespace {

constexpr uint16_t kTreeUnreadable = RS2ERR_BADTREE;

struct Reader {
  const uint8_t *p;
  size_t left;
  bool bad = false;
  uint16_t word() {
    if (left < 2) {
      bad = true;
      return 0;
    }
    uint16_t v = CvGetLe16(p);
    p += 2, left -= 2;
    return v;
  }
  int32_t longv() {
    uint32_t lo = word(), hi = word();
    return static_cast<int32_t>(lo | (hi << 16));
  }
};

void appendEntry(std::vector<uint8_t> &b, const RS2OBJECT *o) {
  CvAppendLe16(b, o->container && !rs2::isDocument(o) ? o->container->saveIndex : 0);
  CvAppendLe32(b, o->left), CvAppendLe32(b, o->top), CvAppendLe32(b, o->width), CvAppendLe32(b, o->height);
  CvAppendLe16(b, o->objFlags), CvAppendLe16(b, o->stateFlags), CvAppendLe16(b, o->layoutFlags);
  CvAppendLe16(b, o->classLayoutFlags);
  CvAppendLe32(b, o->rs2Values[0]), CvAppendLe32(b, o->rs2Values[1]);
  CvAppendLe32(b, o->extentW), CvAppendLe32(b, o->extentH);
  std::string name = Rs2GetObjectName(o);
  if (name.size() > 255) name.resize(255);
  CvAppendLe16(b, static_cast<uint16_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
}

constexpr size_t kEntryFixed = 2 + 16 + 8 + 16 + 2; // an entry without its name

// A tree written without a record around it (the clipboard container):
// read entry by entry, each read bounded by what the entry announces.
uint16_t readUnframedTree(SRVSTREAM *stream, std::vector<rs2::TreeEntry> &tree) {
  uint8_t head[2];
  if (SrvStreamRead(stream, head, 2)) return kTreeUnreadable;
  uint16_t n = CvGetLe16(head);
  for (uint16_t i = 0; i < n; ++i) {
    uint8_t fixed[kEntryFixed];
    if (SrvStreamRead(stream, fixed, sizeof fixed)) break;
    Reader r{fixed, sizeof fixed};
    rs2::TreeEntry e;
    e.container = r.word();
    e.left = r.longv(), e.top = r.longv(), e.width = r.longv(), e.height = r.longv();
    e.objFlags = r.word(), e.stateFlags = r.word(), e.layoutFlags = r.word();
    e.classLayoutFlags = r.word();
    e.values[0] = r.longv(), e.values[1] = r.longv();
    e.extentW = r.longv(), e.extentH = r.longv();
    uint16_t len = r.word();
    if (len > 255) break;
    e.name.resize(len);
    if (len && SrvStreamRead(stream, e.name.data(), len)) break;
    tree.push_back(std::move(e));
  }
  if (tree.size() == n) return 0;
  tree.clear();
  return kTreeUnreadable;
}

} // namespace

extern "C" {

uint16_t Rs2WriteObjectTree(SRVSTREAM *stream, void *document, uint16_t count) {
  if (!stream || !document) return SRVERR_FAILED;
  std::vector<uint8_t> bytes;
  CvAppendLe16(bytes, count);
  struct Ctx {
    std::vector<uint8_t> *bytes;
  } ctx{&bytes};
  Rs2WalkTree(
      document, 1,
      [](void *o, void *p) -> int {
        const RS2OBJECT *h = Rs2Head(o);
        if (h->saveIndex) appendEntry(*static_cast<Ctx *>(p)->bytes, h);
        return 0;
      },
      &ctx);
  return SrvStreamWrite(stream, bytes.data(), bytes.size());
}

void Rs2EndObjectTreeWrite(void *) {}

void Rs2BeginObjectTreeRead(uintptr_t, SRVSTREAM *) { rs2::state().pendingTree.clear(); }

uint16_t Rs2ReadObjectTree(SRVSTREAM *stream, uint16_t) {
  auto &tree = rs2::state().pendingTree;
  tree.clear();
  if (SrvStreamRecordDepth(stream) == 0) return readUnframedTree(stream, tree);
  uint32_t size = SrvStreamRecordRemaining(stream);
  const void *raw = nullptr;
  if (size && SrvStreamRecordData(stream, size, &raw)) return kTreeUnreadable;
  Reader r{static_cast<const uint8_t *>(raw), size};
  uint16_t n = r.word();
  for (uint16_t i = 0; i < n && !r.bad; ++i) {
    rs2::TreeEntry e;
    e.container = r.word();
    e.left = r.longv(), e.top = r.longv(), e.width = r.longv(), e.height = r.longv();
    e.objFlags = r.word(), e.stateFlags = r.word(), e.layoutFlags = r.word();
    e.classLayoutFlags = r.word();
    e.values[0] = r.longv(), e.values[1] = r.longv();
    e.extentW = r.longv(), e.extentH = r.longv();
    uint16_t len = r.word();
    if (r.bad || len > 255 || len > r.left) {
      r.bad = true;
      break;
    }
    e.name.assign(reinterpret_cast<const char *>(r.p), len);
    r.p += len, r.left -= len;
    tree.push_back(std::move(e));
  }
  if (r.bad || r.left) {
    tree.clear();
    return kTreeUnreadable;
  }
  return 0;
}

uint16_t Rs2ReadObjectRecord(void **objects, uint16_t count) {
  auto tree = std::move(rs2::state().pendingTree);
  rs2::state().pendingTree.clear();
  if (!objects || count == 0) return 0;
  if (tree.size() != count) return kTreeUnreadable;
  // The document first; an object's container precedes it in save order.
  for (uint16_t i = 0; i < count; ++i) {
    const rs2::TreeEntry &e = tree[i];
    if (i == 0 ? e.container != 0 : (e.container == 0 || e.container > i)) return kTreeUnreadable;
    if (!objects[i]) return kTreeUnreadable;
  }
  for (uint16_t i = 0; i < count; ++i) {
    const rs2::TreeEntry &e = tree[i];
    RS2OBJECT *h = Rs2Head(objects[i]);
    h->left = e.left, h->top = e.top, h->width = e.width, h->height = e.height;
    // The object system keeps its own bits of the flag word.
    uint16_t own = RS2OF_DOCUMENT | RS2OF_CONTAINER;
    h->objFlags = static_cast<uint16_t>((h->objFlags & own) | (e.objFlags & ~own));
    h->stateFlags = e.stateFlags, h->layoutFlags = e.layoutFlags;
    h->classLayoutFlags = e.classLayoutFlags;
    h->rs2Values[0] = e.values[0], h->rs2Values[1] = e.values[1];
    h->extentW = e.extentW, h->extentH = e.extentH;
    if (!e.name.empty()) Rs2SetObjectName(objects[i], e.name.c_str());
    if (i > 0 && Rs2InsertChild(objects[e.container - 1], objects[i], nullptr)) return kTreeUnreadable;
  }
  return 0;
}

void Rs2BeginObjectSectionWrite(void *) {}

uint16_t Rs2WriteObjectSection(SRVSTREAM *stream, void *document) {
  std::vector<uint8_t> b;
  CvAppendLe16(b, Rs2GetDocumentWord(document));
  return SrvStreamWrite(stream, b.data(), b.size());
}

namespace {
uint16_t g_readWord = 0;
}

uint16_t Rs2ReadObjectSection(SRVSTREAM *stream, uint16_t) {
  uint32_t size = SrvStreamRecordRemaining(stream);
  const void *raw = nullptr;
  g_readWord = 0;
  if (size < 2) return 0;
  if (uint16_t e = SrvStreamRecordData(stream, 2, &raw)) return e;
  auto *p = static_cast<const uint8_t *>(raw);
  g_readWord = CvGetLe16(p);
  return 0;
}

void Rs2EndObjectSectionRead(void *document) {
  if (document && g_readWord) Rs2SetDocumentWord(document, g_readWord);
}

} // extern "C"
