// rs2ole.h - the object system's OLE storage records: what an OLE object
// keeps of its part while no site holds it, and what documents and tables
// store. A record is a value block (RS2VALUEBLOB, one SrvAlloc) holding a
// storage's bytes (olestorage.h); the kind and HIMETRIC extent a site saves
// are the storage header's.
//
// In a stored object record the storage record is a 32-bit length and that
// many bytes; length 0 is "no storage". The reader checks the length
// against the bytes left and the bytes as a storage before it keeps them.
#pragma once

#include <rs2value.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads a storage record at data (size bytes left): *used the bytes taken,
// *out the record or null for "no storage". RS2ERR_READ for a length past
// the end or bytes that are no storage (nothing is kept then).
uint16_t Rs2LoadOleStorage(const uint8_t *data, size_t size, size_t *used, RS2VALUEBLOB **out);
// Appends a storage record (null: the empty record).
void Rs2SaveOleStorage(std::vector<uint8_t> &out, const RS2VALUEBLOB *record);
// A copy of a record (null for null or when out of memory).
RS2VALUEBLOB *Rs2CreateOleStorage(const RS2VALUEBLOB *record);
void Rs2FreeOleStorage(RS2VALUEBLOB *record);
// A storage handle for a record: the record's storage opened, or a new
// empty storage for null; 0 when the record's bytes are no storage.
uint32_t Rs2NewOleStorage(const RS2VALUEBLOB *record);
// A record of a storage's present bytes (null without storage).
RS2VALUEBLOB *Rs2OleStorageRecord(uint32_t storage);
