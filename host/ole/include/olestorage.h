// olestorage.h - the storages of the OLE-support library: a storage is a
// set of tagged streams under a small header, kept in memory and reached
// by a 32-bit handle (0 = none). Its bytes (VoleStorageBytes) are what
// documents and tables keep of an object:
//
//   "CVOLESTG"  8 bytes of signature
//   version     16 bits (VOLESTG_VERSION; a newer version is refused)
//   kind        16 bits: 1 linked, 2 embedded (0 not yet saved)
//   width       16 bits: HIMETRIC width of the object
//   height      16 bits: HIMETRIC height, stored negated
//   count       16 bits: streams that follow (at most VOLESTG_MAXSTREAMS)
//   per stream: tag (16 bits), length (32 bits), that many bytes
//
// all little-endian. The bytes come from document files and tables, so
// the reader trusts none of them: the signature and version are checked,
// every count and length against the bytes really left, a tag may occur
// once only, and nothing may follow the last stream. A storage that fails
// any check is refused whole (VOLE_E_BADSTORAGE) and no handle is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum : uint16_t { VOLESTG_VERSION = 1, VOLESTG_MAXSTREAMS = 64 };
enum : uint32_t { VOLESTG_MAXBYTES = 64u << 20 }; // no storage is larger
enum : size_t { VOLESTG_HEADER = 18 };
// Kinds as the record keeps them.
enum : uint16_t { VOLESTG_LINKED = 1, VOLESTG_EMBEDDED = 2 };
// Stream tags the parts write.
enum : uint16_t {
  VOLETAG_CLASS = 1,    // 16 bits: VOLECLASS_*
  VOLETAG_CONTENTS = 2, // the file's bytes (embedded, and the last copy of a link)
  VOLETAG_NAME = 3,     // the file's name, shown by packages and in menus
  VOLETAG_LINK = 4,     // the linked file's full path
  VOLETAG_EXTENT = 5,   // 2 x 16 bits: the natural size in screen pixels
};

// A new empty storage; 0 when out of memory.
uint32_t VoleStorageNew(void);
// A storage read from bytes: the handle, or 0 with *error (VOLE_E_*).
uint32_t VoleStorageOpen(const uint8_t *bytes, size_t size, uint32_t *error);
// Checks bytes as VoleStorageOpen does, without keeping anything.
uint32_t VoleStorageCheck(const uint8_t *bytes, size_t size);
// A copy of a storage under a new handle (0 when there is none).
uint32_t VoleStorageCopy(uint32_t storage);
void VoleStorageFree(uint32_t storage);
int VoleStorageValid(uint32_t storage);
// The storage's bytes in the form above; 0 or VOLE_E_FAIL without storage.
uint32_t VoleStorageBytes(uint32_t storage, std::vector<uint8_t> &out);

// Streams: put replaces a stream of the tag; get answers a view (valid
// until the storage changes) or null when there is no such stream.
uint32_t VoleStoragePut(uint32_t storage, uint16_t tag, const void *data, size_t size);
const std::vector<uint8_t> *VoleStorageGet(uint32_t storage, uint16_t tag);
void VoleStorageDrop(uint32_t storage, uint16_t tag);
// The header fields.
uint16_t VoleStorageKind(uint32_t storage);
void VoleStorageSetKind(uint32_t storage, uint16_t kind);
void VoleStorageExtent(uint32_t storage, uint16_t *width, int16_t *height);
void VoleStorageSetExtent(uint32_t storage, uint16_t width, int16_t height);
// Live storages (handles not yet freed).
long VoleStorageLive(void);
