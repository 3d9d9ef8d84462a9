// The stored record of the OLE object (fmole.h), little-endian, after the
// FormObj part of the object's record:
//
//   version 5 (written) and 3: frame (7), zoom (2), storage record
//   version 4: two skipped bytes, frame, zoom, storage record
//   version 2: zoom, storage record
//   version 1: flags word (bit 0: zoom fitted to the frame, else 100),
//              four skipped bytes, storage record
//   any other version: the storage record alone
//
// The storage record is a 32-bit length and a storage's bytes (rs2ole.h);
// its reader checks the length against the record and the bytes as a
// storage. A record that ends early or a storage that cannot be read is
// reported (FMERR_READ) and leaves the object as it was: nothing half read
// is kept, and a storage is never dropped without a word.
//
// Writing takes the storage from the site when the object has one (the
// site answers its last storage when its part cannot be reached), else
// the pending storage: an object whose part is out of reach is stored with
// what it had, never as an empty record.
#include "fmole.h"

#include "fmerrors.h"

#include <win/le.h>

#include <vector>

namespace {

struct Reader {
  const uint8_t *p;
  size_t n, at = 0;
  bool failed = false;
  bool need(size_t k) { return !failed && (failed = n - at < k) == false; }
  uint16_t u16() { return need(2) ? (at += 2, CvGetLe16(p + at - 2)) : 0; }
  void skip(size_t k) {
    if (need(k)) at += k;
  }
};

void readFrame(Reader &r, FRAMEVALUE &f) {
  if (!r.need(7)) return;
  f.style = r.p[r.at];
  f.colour = CvGetLe32(r.p + r.at + 1);
  f.thickness = int16_t(CvGetLe16(r.p + r.at + 5));
  r.at += 7;
}

} // namespace

uint16_t FormOLE_readRecord(FORMOLE *o, const uint8_t *data, size_t size, uint16_t version) {
  Reader r{data, size};
  FRAMEVALUE frame = o->frame;
  int16_t zoom = o->zoom;
  if (version == 4) r.skip(2);
  if (version >= 3 && version <= 5) readFrame(r, frame);
  if (version >= 2 && version <= 5) zoom = int16_t(r.u16());
  if (version == 1) {
    zoom = (r.u16() & 1) ? OLE_ZOOMFIT : OLE_ZOOMDEFAULT;
    r.skip(4);
  }
  if (r.failed) return FMERR_READ;
  RS2VALUEBLOB *storage = nullptr;
  size_t used = 0;
  if (Rs2LoadOleStorage(r.p + r.at, r.n - r.at, &used, &storage)) return FMERR_READ;
  Rs2FreeOleStorage(o->storage);
  o->storage = storage;
  o->frame = frame;
  o->zoom = zoom;
  return 0;
}

uint16_t FormOLE_writeRecord(FORMOLE *o, SRVSTREAM *stream) {
  std::vector<uint8_t> out;
  out.push_back(o->frame.style);
  CvAppendLe32(out, o->frame.colour);
  CvAppendLe16(out, uint16_t(o->frame.thickness));
  CvAppendLe16(out, uint16_t(o->zoom));
  SITECRVNFORM *site = FormOLE_getSite(o);
  Rs2SaveOleStorage(out, site ? SITECRVNFORM::SAVE(site) : o->storage);
  return SrvStreamWriteRecord(stream, OLEREC_OLE, out.data(), out.size()) ? uint16_t{FMERR_WRITE}
                                                                          : uint16_t{0};
}
