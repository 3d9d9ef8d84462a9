// The object system's OLE storage records (rs2ole.h) over the library's
// storages.
#include "rs2ole.h"

#include "olestorage.h"

#include <srv.h>
#include <win/le.h>

#include <cstring>

namespace {

// Puts header and bytes into one block from SrvAlloc, so a single SrvFree releases the record.
// Returns null when there is no memory.
RS2VALUEBLOB *blobOf(const uint8_t *bytes, size_t size) {
  auto *b = static_cast<RS2VALUEBLOB *>(SrvAlloc(sizeof(RS2VALUEBLOB) + size));
  if (!b) return nullptr;
  b->size = uint32_t(size);
  if (size) std::memcpy(b->bytes, bytes, size);
  return b;
}

} // namespace

// Reads a four-byte little-endian length and that many bytes: a length of 16 uses 20 bytes. Length
// 0 succeeds with a null record and 4 bytes used.
uint16_t Rs2LoadOleStorage(const uint8_t *data, size_t size, size_t *used, RS2VALUEBLOB **out) {
  *out = nullptr;
  *used = 0;
  if (!data || size < 4) return RS2ERR_READ;
  uint32_t length = CvGetLe32(data);
  // Compared with size - 4, since adding 4 to a huge length could wrap round.
  if (length > size - 4) return RS2ERR_READ;
  if (length && VoleStorageCheck(data + 4, length)) return RS2ERR_READ;
  if (length && !(*out = blobOf(data + 4, length))) return SRVERR_NOMEM;
  *used = 4 + size_t(length);
  return 0;
}

// A null record is written as length 0, which loads as null again.
void Rs2SaveOleStorage(std::vector<uint8_t> &out, const RS2VALUEBLOB *record) {
  uint32_t n = record ? record->size : 0;
  CvAppendLe32(out, n);
  if (n) out.insert(out.end(), record->bytes, record->bytes + n);
}

RS2VALUEBLOB *Rs2CreateOleStorage(const RS2VALUEBLOB *record) {
  return record ? blobOf(record->bytes, record->size) : nullptr;
}

void Rs2FreeOleStorage(RS2VALUEBLOB *record) {
  if (record) SrvFree(record);
}

uint32_t Rs2NewOleStorage(const RS2VALUEBLOB *record) {
  if (!record) return VoleStorageNew();
  return VoleStorageOpen(record->bytes, record->size, nullptr);
}

// The caller owns the returned copy; the storage stays open.
RS2VALUEBLOB *Rs2OleStorageRecord(uint32_t storage) {
  std::vector<uint8_t> bytes;
  if (VoleStorageBytes(storage, bytes)) return nullptr;
  return blobOf(bytes.data(), bytes.size());
}
