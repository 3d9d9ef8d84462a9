// The executor's code file: encoding, checked decoding, and writing through
// a temporary file that replaces the target only when it is complete; and
// its code part, the method texts of a document's objects. See exe.h for
// both layouts and the meaning of each error.
#include "exe.h"

#include <rs2.h>
#include <srv.h>

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>
#include <win/le.h>

struct EXECODEFILE {
  // The whole file as read. The two parts are kept as offsets into it, and the pointers handed out
  // by ExeDesignData and ExeCodeData point into it, so they end with ExeCloseCodeFile.
  std::vector<uint8_t> bytes;
  size_t designAt, designSize, codeAt, codeSize;
  uint16_t flags;
};

namespace {

uint32_t fnv1a(const uint8_t *p, size_t n) {
  uint32_t h = 2166136261u;
  // The byte is xored in before the multiplication; the other order would give other sums and
  // existing files would be refused. The unsigned product is meant to wrap.
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

int collect(void *object, void *ctx) {
  static_cast<std::vector<void *> *>(ctx)->push_back(object);
  return 0;
}

// The document and its objects in depth-first order (the document 0).
std::vector<void *> objectsOf(void *document) {
  // The order of this list gives the object numbers in the code part. Writing and reading both use
  // it, so a change of the walk would shift the numbers in files already written.
  std::vector<void *> all;
  Rs2WalkTree(document, 1, collect, &all);
  return all;
}

// One method text read from a code part, with the object it belongs to.
struct MethodEntry {
  void *object;
  uint16_t eventId;
  std::string text;
};

// The object an entry names: number 0 is the document; else the one at
// its number when the names agree, else the first of that name, else (no
// name) the one at its number.
void *findEntryObject(const std::vector<void *> &all, uint16_t number, const std::string &name) {
  void *at = number < all.size() ? all[number] : nullptr;
  if (number == 0) return at;
  // An entry without a name has only its number to go by, so it is accepted only if the object
  // there has no name either.
  if (name.empty()) return at && !*Rs2GetObjectName(at) ? at : nullptr;
  if (at && strcasecmp(Rs2GetObjectName(at), name.c_str()) == 0) return at;
  // Reached when the numbers have shifted: if an object was inserted ahead of number 3, its old
  // neighbour there is now number 4 and is found by name.
  for (void *o : all)
    if (strcasecmp(Rs2GetObjectName(o), name.c_str()) == 0) return o;
  return nullptr;
}

std::vector<uint8_t> encode(const void *design, size_t ds, const void *code, size_t cs, uint16_t flags) {
  std::vector<uint8_t> b(EXE_SIGNATURE, EXE_SIGNATURE + sizeof EXE_SIGNATURE);
  CvAppendLe16(b, EXE_CODEFILE_VERSION);
  CvAppendLe16(b, flags);
  CvAppendLe32(b, static_cast<uint32_t>(ds));
  if (ds) b.insert(b.end(), static_cast<const uint8_t *>(design), static_cast<const uint8_t *>(design) + ds);
  CvAppendLe32(b, static_cast<uint32_t>(cs));
  if (cs) b.insert(b.end(), static_cast<const uint8_t *>(code), static_cast<const uint8_t *>(code) + cs);
  // The checksum covers every byte before it, so it must be appended last.
  CvAppendLe32(b, fnv1a(b.data(), b.size()));
  return b;
}

// An empty string stands for a path that could not be converted; the callers test for it and
// answer their own error.
std::string native(const char *path) {
  char buf[4 * SRV_MAXPATH];
  return SrvPathToNative(path, buf, sizeof buf) ? std::string(buf) : std::string();
}

} // namespace

extern "C" {

size_t ExeEncodeCodeFile(const void *design, size_t ds, const void *code, size_t cs, uint16_t flags,
                         uint8_t *out, size_t outSize) {
  if (ds >= EXE_MAX_PART || cs >= EXE_MAX_PART) return 0;
  std::vector<uint8_t> b = encode(design, ds, code, cs, flags);
  // The size needed is returned whether or not the bytes were copied, so a caller can ask with a
  // null out first and then call again with a large enough buffer. A result of 0 means a part was
  // too large.
  if (out && outSize >= b.size()) std::memcpy(out, b.data(), b.size());
  return b.size();
}

uint16_t ExeOpenCodeFile(const char *path, EXECODEFILE **file) {
  if (!file) return EXEERR_NOTFOUND;
  *file = nullptr;
  std::string p = path ? native(path) : std::string();
  FILE *f = p.empty() ? nullptr : std::fopen(p.c_str(), "rb");
  if (!f) return EXEERR_NOTFOUND;
  auto *cf = new (std::nothrow) EXECODEFILE{};
  if (!cf) {
    std::fclose(f);
    return EXEERR_NOMEM;
  }
  uint8_t chunk[65536];
  size_t n;
  bool tooBig = false;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    cf->bytes.insert(cf->bytes.end(), chunk, chunk + n);
    // Two parts of the largest size plus 64 bytes for the header, sizes and checksum. Reading
    // stops there, so a huge file is not loaded whole.
    if (cf->bytes.size() > 2 * size_t(EXE_MAX_PART) + 64) {
      tooBig = true;
      break;
    }
  }
  std::fclose(f);
  const std::vector<uint8_t> &b = cf->bytes;
  // Deleting cf also ends the bytes that b refers to, so each use must return at once.
  auto refuse = [&] {
    delete cf;
    return EXEERR_BADFILE;
  };
  // The 12 bytes are the two part sizes and the checksum, 4 each. This minimum must be checked
  // first, as the fixed offsets and the subtraction of 4 below depend on it.
  if (tooBig || b.size() < EXE_HEADER_SIZE + 12 || std::memcmp(b.data(), EXE_SIGNATURE, sizeof EXE_SIGNATURE))
    return refuse();
  if (CvGetLe16(&b[16]) != EXE_CODEFILE_VERSION) return refuse();
  cf->flags = CvGetLe16(&b[18]);
  size_t at = EXE_HEADER_SIZE, end = b.size() - 4;
  if (fnv1a(b.data(), end) != CvGetLe32(b.data() + end)) return refuse();
  cf->designSize = CvGetLe32(b.data() + at);
  at += 4;
  // Sizes are compared with the bytes left, not added to the offset first, so a huge size cannot
  // wrap around.
  if (cf->designSize > end - at) return refuse();
  cf->designAt = at;
  at += cf->designSize;
  if (end - at < 4) return refuse();
  cf->codeSize = CvGetLe32(b.data() + at);
  at += 4;
  // The code part must end exactly at the checksum. With 10 design and 5 code bytes, 19 bytes
  // remain after the first size, 9 after the design and 5 after the second size, which matches.
  if (cf->codeSize != end - at) return refuse();
  cf->codeAt = at;
  *file = cf;
  return 0;
}

void ExeCloseCodeFile(EXECODEFILE *file) { delete file; }

uint16_t ExeDesignData(const EXECODEFILE *f, const void **data, size_t *size) {
  if (!f || !data || !size) return EXEERR_BADFILE;
  *data = f->bytes.data() + f->designAt;
  *size = f->designSize;
  return 0;
}

uint16_t ExeCodeData(const EXECODEFILE *f, const void **data, size_t *size) {
  if (!f || !data || !size) return EXEERR_BADFILE;
  *data = f->bytes.data() + f->codeAt;
  *size = f->codeSize;
  return 0;
}

uint16_t ExeCodeFileFlags(const EXECODEFILE *f) { return f ? f->flags : 0; }

uint16_t ExeWriteCodeFile(const char *path, const void *design, size_t ds, const void *code, size_t cs,
                          uint16_t flags) {
  if (!path || ds >= EXE_MAX_PART || cs >= EXE_MAX_PART) return EXEERR_WRITE;
  // The converted path serves only as a check; the stream is opened with the path as given.
  std::string target = native(path);
  if (target.empty()) return EXEERR_WRITE;
  std::vector<uint8_t> b = encode(design, ds, code, cs, flags);
  // The runtime's file stream writes a synced temporary file and renames it
  // over the target only when it is whole.
  SRVSTREAM *st = nullptr;
  if (SrvStreamOpen(&st, nullptr, path, SRVSTREAM_WRITE)) return EXEERR_WRITE;
  // A failed write does not return here: the stream must still be closed, and the result is taken
  // from that close.
  if (SrvStreamWrite(st, b.data(), b.size())) SrvStreamAbandon(st);
  return SrvStreamClose(st) ? uint16_t(EXEERR_WRITE) : uint16_t(0);
}

} // extern "C"

extern "C" {

uint16_t ExeEncodeMethodTexts(void *document, uint8_t **data, size_t *size) {
  if (!data || !size) return EXEERR_WRITE;
  *data = nullptr;
  *size = 0;
  if (!Rs2IsLiveObject(document)) return EXEERR_WRITE;
  std::vector<void *> all = objectsOf(document);
  std::vector<uint8_t> b(EXE_METHODS_SIGNATURE, EXE_METHODS_SIGNATURE + sizeof EXE_METHODS_SIGNATURE);
  CvAppendLe16(b, EXE_METHODS_VERSION);
  // Holds the place of the entry count, which is filled in once the entries are written.
  CvAppendLe16(b, 0);
  uint32_t count = 0;
  for (size_t i = 0; i < all.size() && i <= 0xFFFF; ++i) {
    uint16_t ids[RS2_METHOD_EVENTS];
    uint16_t n = Rs2GetMethodEvents(all[i], ids, RS2_METHOD_EVENTS);
    const char *name = Rs2GetObjectName(all[i]);
    size_t nameLen = std::strlen(name);
    for (uint16_t k = 0; k < n && k < RS2_METHOD_EVENTS; ++k) {
      const char *text = Rs2GetMethodText(all[i], ids[k]);
      if (!text) continue;
      size_t t = std::strlen(text);
      // An entry is the object number, event id and name length of 2 bytes each, the name, a
      // 4-byte text length and the text, both without a zero. A 4-byte name and a 10-byte text
      // make 24 bytes.
      CvAppendLe16(b, uint16_t(i));
      CvAppendLe16(b, ids[k]);
      CvAppendLe16(b, uint16_t(nameLen));
      b.insert(b.end(), name, name + nameLen);
      CvAppendLe32(b, uint32_t(t));
      b.insert(b.end(), text, text + t);
      ++count;
    }
  }
  // Without any method there is no code part at all: the result is 0 with null data and size 0,
  // which ExeApplyMethodTexts accepts.
  if (count == 0) return 0;
  if (count > 0xFFFF || b.size() >= EXE_MAX_PART) return EXEERR_WRITE;
  CvPutLe16(&b[sizeof EXE_METHODS_SIGNATURE + 2], uint16_t(count));
  // Allocated with malloc because the caller gives it back through ExeFreeBytes, which calls free.
  auto *out = static_cast<uint8_t *>(std::malloc(b.size()));
  if (!out) return EXEERR_NOMEM;
  std::memcpy(out, b.data(), b.size());
  *data = out;
  *size = b.size();
  return 0;
}

void ExeFreeBytes(void *data) { std::free(data); }

uint16_t ExeApplyMethodTexts(void *document, const void *data, size_t size) {
  if (!Rs2IsLiveObject(document)) return EXEERR_BADFILE;
  // An empty part is valid and leaves the method texts as they are.
  if (size == 0) return 0;
  const auto *p = static_cast<const uint8_t *>(data);
  const size_t head = sizeof EXE_METHODS_SIGNATURE + 4;
  if (!p || size < head || std::memcmp(p, EXE_METHODS_SIGNATURE, sizeof EXE_METHODS_SIGNATURE) ||
      CvGetLe16(p + sizeof EXE_METHODS_SIGNATURE) != EXE_METHODS_VERSION)
    return EXEERR_BADFILE;
  uint16_t count = CvGetLe16(p + sizeof EXE_METHODS_SIGNATURE + 2);
  std::vector<void *> all = objectsOf(document);
  // Entries are collected first and set only after the whole part has passed, so a damaged part
  // changes nothing in the document.
  std::vector<MethodEntry> entries;
  size_t at = head;
  for (uint16_t i = 0; i < count; ++i) {
    if (size - at < 6) return EXEERR_BADFILE;
    uint16_t number = CvGetLe16(p + at), eventId = CvGetLe16(p + at + 2), nameLen = CvGetLe16(p + at + 4);
    at += 6;
    // Checks the name and the text length behind it together, so both can be read without another
    // test. at never passes size, so the subtraction cannot wrap.
    if (size - at < size_t(nameLen) + 4) return EXEERR_BADFILE;
    std::string name(reinterpret_cast<const char *>(p + at), nameLen);
    at += nameLen;
    uint32_t t = CvGetLe32(p + at);
    at += 4;
    if (t > size - at || t > RS2_METHOD_TEXT_MAX || eventId >= RS2_METHOD_EVENTS) return EXEERR_BADFILE;
    std::string text(reinterpret_cast<const char *>(p + at), t);
    at += t;
    // The text is handed on as a C string, so a zero byte inside would cut it short.
    if (text.find('\0') != std::string::npos) return EXEERR_BADFILE;
    void *object = findEntryObject(all, number, name);
    if (!object) return EXEERR_BADFILE;
    entries.push_back({object, eventId, std::move(text)});
  }
  // Bytes left over after the last entry mean that the count and the content disagree.
  if (at != size) return EXEERR_BADFILE;
  // Only the events listed in the part are set; texts of other events are not cleared.
  for (const MethodEntry &e : entries) Rs2SetMethodText(e.object, e.eventId, e.text.c_str());
  return 0;
}

} // extern "C"
