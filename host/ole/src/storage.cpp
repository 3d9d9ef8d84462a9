// Storages of the OLE-support library (olestorage.h): the handle table,
// the tagged streams and the byte form with its untrusting reader.
//
// Bounds: the reader keeps the bytes left and checks each header field and
// each stream's length against them before it moves; a count above
// VOLESTG_MAXSTREAMS, a stream that runs past the end, a repeated tag and
// bytes after the last stream all refuse the storage (VOLE_E_BADSTORAGE),
// as do a wrong signature and a version newer than VOLESTG_VERSION.
#include "olestorage.h"

#include "vole.h"

#include <win/le.h>

#include <cstring>
#include <map>
#include <memory>

namespace {

// Eight characters with no ending zero, so compare and copy it by the count 8, not as a C string.
constexpr char kSignature[8] = {'C', 'V', 'O', 'L', 'E', 'S', 'T', 'G'};

// The map keeps the streams sorted by tag, so the byte form does not depend on the order in which
// they were put.
struct Storage {
  uint16_t kind = 0;
  uint16_t width = 0;
  int16_t height = 0;
  std::map<uint16_t, std::vector<uint8_t>> streams;
};

// The table owns each storage; a handle is only its key. Being a local static, it is built on
// first use.
std::map<uint32_t, std::unique_ptr<Storage>> &table() {
  static std::map<uint32_t, std::unique_ptr<Storage>> t;
  return t;
}
// Next handle to try. 0 is never handed out because callers read it as failure.
uint32_t g_next = 1;

Storage *find(uint32_t h) {
  auto it = table().find(h);
  return it == table().end() ? nullptr : it->second.get();
}

// Takes ownership and answers a new handle. After 0xFFFFFFFF the counter wraps to 0; the loop then
// skips 0 and handles still in use, so with 1 live the next one is 2.
uint32_t keep(std::unique_ptr<Storage> s) {
  while (g_next == 0 || table().count(g_next)) ++g_next;
  uint32_t h = g_next++;
  table()[h] = std::move(s);
  return h;
}

// Parses bytes into s; 0 or VOLE_E_BADSTORAGE.
uint32_t parse(const uint8_t *p, size_t n, Storage &s) {
  // The size test must come before the compare, which reads eight bytes.
  if (!p || n < VOLESTG_HEADER || n > VOLESTG_MAXBYTES || std::memcmp(p, kSignature, 8) != 0)
    return VOLE_E_BADSTORAGE;
  uint16_t version = CvGetLe16(p + 8);
  if (version == 0 || version > VOLESTG_VERSION) return VOLE_E_BADSTORAGE;
  s.kind = CvGetLe16(p + 10);
  s.width = CvGetLe16(p + 12);
  s.height = int16_t(CvGetLe16(p + 14));
  uint16_t count = CvGetLe16(p + 16);
  if (count > VOLESTG_MAXSTREAMS) return VOLE_E_BADSTORAGE;
  size_t at = VOLESTG_HEADER;
  for (uint16_t i = 0; i < count; ++i) {
    // at never exceeds n, so the subtraction cannot wrap. Six bytes are the stream's head: a
    // 2-byte tag and a 4-byte length.
    if (n - at < 6) return VOLE_E_BADSTORAGE;
    uint16_t tag = CvGetLe16(p + at);
    uint32_t length = CvGetLe32(p + at + 2);
    at += 6;
    // Comparing with the rest, rather than testing at + length against n, keeps a huge length from
    // overflowing the sum.
    if (length > n - at || s.streams.count(tag)) return VOLE_E_BADSTORAGE;
    s.streams[tag].assign(p + at, p + at + length);
    at += length;
  }
  return at == n ? uint32_t{VOLE_OK} : uint32_t{VOLE_E_BADSTORAGE};
}

} // namespace

uint32_t VoleStorageNew(void) { return keep(std::make_unique<Storage>()); }

// A refused storage is destroyed half filled and gets no handle. The error is written on success
// too, and may be null.
uint32_t VoleStorageOpen(const uint8_t *bytes, size_t size, uint32_t *error) {
  auto s = std::make_unique<Storage>();
  uint32_t e = parse(bytes, size, *s);
  if (error) *error = e;
  return e ? 0 : keep(std::move(s));
}

// Parses into a local storage, so the handle table is untouched.
uint32_t VoleStorageCheck(const uint8_t *bytes, size_t size) {
  Storage s;
  return parse(bytes, size, s);
}

// Copies the streams by value; later changes to either storage do not reach the other.
uint32_t VoleStorageCopy(uint32_t storage) {
  Storage *s = find(storage);
  return s ? keep(std::make_unique<Storage>(*s)) : 0;
}

void VoleStorageFree(uint32_t storage) { table().erase(storage); }

int VoleStorageValid(uint32_t storage) { return find(storage) != nullptr; }

// Clears out before reporting an unknown handle, so a failed call leaves it empty.
uint32_t VoleStorageBytes(uint32_t storage, std::vector<uint8_t> &out) {
  Storage *s = find(storage);
  out.clear();
  if (!s) return VOLE_E_FAIL;
  out.insert(out.end(), kSignature, kSignature + 8);
  CvAppendLe16(out, VOLESTG_VERSION);
  CvAppendLe16(out, s->kind);
  CvAppendLe16(out, s->width);
  CvAppendLe16(out, uint16_t(s->height));
  CvAppendLe16(out, uint16_t(s->streams.size()));
  for (const auto &[tag, bytes] : s->streams) {
    CvAppendLe16(out, tag);
    CvAppendLe32(out, uint32_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return VOLE_OK;
}

uint32_t VoleStoragePut(uint32_t storage, uint16_t tag, const void *data, size_t size) {
  Storage *s = find(storage);
  if (!s || size > VOLESTG_MAXBYTES) return VOLE_E_FAIL;
  // A full storage still takes new contents for a tag it already has.
  if (!s->streams.count(tag) && s->streams.size() >= VOLESTG_MAXSTREAMS) return VOLE_E_FAIL;
  const auto *p = static_cast<const uint8_t *>(data);
  s->streams[tag].assign(p, p + size);
  return VOLE_OK;
}

// The pointer leads into the table: it ends with VoleStorageDrop or VoleStorageFree, and a put to
// the same tag changes what it shows.
const std::vector<uint8_t> *VoleStorageGet(uint32_t storage, uint16_t tag) {
  Storage *s = find(storage);
  if (!s) return nullptr;
  auto it = s->streams.find(tag);
  return it == s->streams.end() ? nullptr : &it->second;
}

void VoleStorageDrop(uint32_t storage, uint16_t tag) {
  if (Storage *s = find(storage)) s->streams.erase(tag);
}

uint16_t VoleStorageKind(uint32_t storage) {
  Storage *s = find(storage);
  return s ? s->kind : 0;
}

void VoleStorageSetKind(uint32_t storage, uint16_t kind) {
  if (Storage *s = find(storage)) s->kind = kind;
}

// Both pointers must be valid, since an unknown handle still writes 0 x 0.
void VoleStorageExtent(uint32_t storage, uint16_t *width, int16_t *height) {
  Storage *s = find(storage);
  *width = s ? s->width : 0;
  *height = s ? s->height : 0;
}

void VoleStorageSetExtent(uint32_t storage, uint16_t width, int16_t height) {
  if (Storage *s = find(storage)) s->width = width, s->height = height;
}

long VoleStorageLive(void) { return long(table().size()); }
