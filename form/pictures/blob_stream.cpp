// BLOB streams (fmblob.h): a field's BLOB as a stream in memory.
//
// Reading: the BLOB of the record buffer is opened through the engine,
// read whole and closed again at once, so the stream's bytes are one
// state of the value. The record buffer keeps the leading bytes of the
// BLOB and its total length in the field's slot (FLDDESC offset, first
// size word bytes, then the 32-bit length); when the BLOB read disagrees
// with them the value was changed by someone else after the record was
// read, and the open answers FBERR_CHANGED (the guarded read then reads
// the record again). Writing: the bytes are collected in memory; the close
// replaces the BLOB's contents with them (truncate, write), so a stream
// that fails before its close leaves the old value.
#include "fmblob.h"

#include "fmneighbours.h"

#include <win/le.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The write streams still open, with the BLOB each one replaces.
std::map<SRVSTREAM *, BLOBSOURCE> &writers() {
  static std::map<SRVSTREAM *, BLOBSOURCE> open;
  return open;
}

// The field's descriptor (false when the cursor has no such field).
bool descriptorOf(ENGCUR cursor, uint16_t field, FLDDESC &out) {
  CURPROPS props{};
  if (EngGetCurProps(cursor, &props) || field < 1 || field > props.fieldCount) return false;
  std::vector<FLDDESC> descs(props.fieldCount);
  if (EngGetFieldDescs(cursor, descs.data())) return false;
  out = descs[field - 1];
  return true;
}

// Whether the BLOB read is the one the record buffer describes.
bool matchesBuffer(const BLOBSOURCE &s, const std::vector<uint8_t> &blob) {
  FLDDESC d{};
  if (!descriptorOf(s.cursor, s.field, d)) return true;
  const auto *slot = static_cast<const uint8_t *>(s.record) + d.offset;
  if (d.length < uint32_t(d.units1) + 4) return true;
  uint32_t length = CvGetLe32(slot + d.units1);
  size_t lead = std::min<size_t>(d.units1, blob.size());
  return length == blob.size() && (lead == 0 || std::memcmp(slot, blob.data(), lead) == 0);
}

uint16_t readWhole(const BLOBSOURCE &s, uint16_t mode, std::vector<uint8_t> &out) {
  uint16_t engineMode = mode == FBSTREAM_READONLY ? ENG_OPEN_READONLY : ENG_OPEN_READWRITE;
  uint16_t e = EngOpenBlob(s.cursor, s.record, s.field, engineMode);
  if (e && e != ENGERR_BLOBOPENED) return e;
  uint32_t size = 0, got = 0;
  e = EngBlobSize(s.cursor, s.record, s.field, &size);
  if (!e) out.resize(size);
  if (!e && size) e = EngReadBlob(s.cursor, s.record, s.field, 0, size, out.data(), &got);
  EngCloseBlob(s.cursor, s.record, s.field);
  if (!e && got != size) e = ENGERR_ENDOFBLOB;
  return e;
}

} // namespace

uint16_t FBopenBlobStream(const BLOBSOURCE *source, uint16_t mode, SRVSTREAM **out) {
  *out = nullptr;
  if (!source || !source->cursor || !source->record) return FMERR_BADTABLE;
  if (mode == FBSTREAM_WRITE) {
    if (uint16_t e = SrvStreamOpenMemory(out, nullptr, 0, SRVSTREAM_WRITE)) return e;
    writers()[*out] = *source;
    return 0;
  }
  std::vector<uint8_t> blob;
  if (uint16_t e = readWhole(*source, mode, blob)) return e;
  if (!matchesBuffer(*source, blob)) return FBERR_CHANGED;
  return SrvStreamOpenMemory(out, blob.data(), blob.size(), SRVSTREAM_READ);
}

uint16_t FBcloseBlobStream(SRVSTREAM *stream) {
  if (!stream) return 0;
  auto it = writers().find(stream);
  if (it == writers().end()) return SrvStreamClose(stream);
  BLOBSOURCE s = it->second;
  writers().erase(it);
  const void *data = nullptr;
  size_t size = 0;
  SrvStreamMemoryData(stream, &data, &size);
  uint16_t e = EngOpenBlob(s.cursor, s.record, s.field, ENG_OPEN_READWRITE);
  if (e == ENGERR_BLOBOPENED) e = 0;
  if (!e) e = EngTruncateBlob(s.cursor, s.record, s.field, 0);
  if (!e && size) e = EngWriteBlob(s.cursor, s.record, s.field, 0, uint32_t(size), data);
  uint16_t c = EngCloseBlob(s.cursor, s.record, s.field);
  SrvStreamClose(stream);
  return e ? e : c;
}

void FBdiscardBlobStream(SRVSTREAM *stream) {
  if (!stream) return;
  writers().erase(stream);
  SrvStreamClose(stream);
}
