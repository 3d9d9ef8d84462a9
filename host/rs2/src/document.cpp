// Document records of the object system (the document word, the title and
// the device mapping of a document), the session start, and the numbering
// of a document's objects for persistence: objects are numbered depth-first
// from 1, the document itself keeps 0, and a pointer is written as its
// number and turned back into a pointer after loading.
#include "internal.h"

#include <cstdlib>
#include <cstring>

namespace {
struct NumberCtx {
  uint16_t next;
  uint16_t wanted;
  void *found;
};
} // namespace

extern "C" {

uint16_t Rs2StartSession(uintptr_t) {
  rs2::ensureRoots();
  rs2::state().sessionStarted = true;
  return 0;
}

int Rs2SessionStarted(void) { return rs2::state().sessionStarted ? 1 : 0; }

RS2DOCREC *Rs2NewDocumentRecord(void *document) {
  auto *rec = static_cast<RS2DOCREC *>(std::calloc(1, sizeof(RS2DOCREC)));
  if (!rec) return nullptr;
  rec->document = document;
  rec->zoom = 1024;
  rec->dpiX = rec->dpiY = 96;
  if (document) rs2::state().docRecords[document] = rec;
  return rec;
}

void Rs2FreeDocumentRecord(RS2DOCREC *rec) {
  if (!rec) return;
  auto &m = rs2::state().docRecords;
  auto it = m.find(rec->document);
  if (it != m.end() && it->second == rec) m.erase(it);
  std::free(rec);
}

RS2DOCREC *Rs2CopyDocumentRecord(void *newDocument, const RS2DOCREC *src) {
  RS2DOCREC *rec = Rs2NewDocumentRecord(newDocument);
  if (!rec || !src) return rec;
  void *doc = rec->document;
  *rec = *src;
  rec->document = doc;
  rec->savedDc = 0; // a copy starts with a DC of its own to prepare
  return rec;
}

RS2DOCREC *Rs2DocumentRecordOf(const void *document) {
  auto &m = rs2::state().docRecords;
  auto it = m.find(document);
  return it == m.end() ? nullptr : it->second;
}

uint16_t Rs2InitDocument(void *document) {
  if (!document) return SRVERR_FAILED;
  RS2OBJECT *h = Rs2Head(document);
  h->objFlags |= RS2OF_DOCUMENT | RS2OF_CONTAINER;
  if (!Rs2DocumentRecordOf(document) && !Rs2NewDocumentRecord(document)) return SRVERR_NOMEM;
  return 0;
}

uint16_t Rs2GetDocumentWord(const void *document) {
  RS2DOCREC *rec = Rs2DocumentRecordOf(document);
  return rec ? rec->word : 0;
}

void Rs2SetDocumentWord(void *document, uint16_t word) {
  if (RS2DOCREC *rec = Rs2DocumentRecordOf(document)) rec->word = word;
}

const char *Rs2GetDocumentTitle(const void *document) {
  RS2DOCREC *rec = Rs2DocumentRecordOf(document);
  return rec ? rec->title : "";
}

void Rs2SetDocumentTitle(void *document, const char *title) {
  RS2DOCREC *rec = Rs2DocumentRecordOf(document);
  if (!rec) return;
  std::strncpy(rec->title, title ? title : "", sizeof rec->title - 1);
  rec->title[sizeof rec->title - 1] = 0;
}

uint16_t Rs2NumberObjects(void *document) {
  if (!document) return 0;
  NumberCtx ctx{0, 0, nullptr};
  Rs2Head(document)->saveIndex = 0;
  Rs2WalkTree(
      document, 0,
      [](void *o, void *c) -> int {
        auto *n = static_cast<NumberCtx *>(c);
        Rs2Head(o)->saveIndex = ++n->next;
        return n->next == 0xFFFF ? 1 : 0;
      },
      &ctx);
  return ctx.next;
}

uint16_t Rs2ObjectToIndex(const void *object, uint16_t) { return object ? Rs2Head(object)->saveIndex : 0; }

void *Rs2IndexToObject(void *document, uint16_t index) {
  if (!document || !index) return nullptr;
  NumberCtx ctx{0, index, nullptr};
  Rs2WalkTree(
      document, 0,
      [](void *o, void *c) -> int {
        auto *n = static_cast<NumberCtx *>(c);
        if (Rs2Head(o)->saveIndex != n->wanted) return 0;
        n->found = o;
        return 1;
      },
      &ctx);
  return ctx.found;
}

} // extern "C"
