// The guarded read of every BLOB reader (fmblob.h).
//
// Each attempt opens the stream, reads the value and closes the stream.
// An attempt that finds the BLOB changed behind its record buffer
// (FBERR_CHANGED) reads the record again into the caller's buffer, marks
// BLOBF_REREAD and tries again, at most three times more; when the last
// attempt fails so too, the record is read once more and compared with the
// buffer: equal means nobody changed it and the BLOB cannot be read
// (FBERR_UNREADABLE, the mark cleared), else the change goes on
// (FBERR_CHANGED). A value made by a failed attempt is freed; the caller's
// out pointer is null unless a value was read whole.
#include "fmblob.h"

#include "fmneighbours.h"
#include "fmhooks.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kRetries = 3;

uint16_t attempt(const BLOBSOURCE *s, uint16_t readOnly, const FBREADKIND &kind, void *context, void **value,
                 bool *empty, bool *lossy) {
  SRVSTREAM *stream = nullptr;
  uint16_t e = FBopenBlobStream(s, readOnly ? FBSTREAM_READONLY : FBSTREAM_READ, &stream);
  if (e) return e;
  e = kind.read(context, stream, SrvStreamSize(stream), value, empty, lossy);
  uint16_t c = FBcloseBlobStream(stream);
  if (!e && kind.closeCounts) e = c;
  if (e && *value) {
    kind.release(*value);
    *value = nullptr;
  }
  return e;
}

} // namespace

int FBrecordUnchanged(ENGCUR cursor, const void *record) {
  CURPROPS props{};
  if (EngGetCurProps(cursor, &props) || !props.recordSize) return 0;
  auto *fresh = static_cast<uint8_t *>(SrvAlloc(props.recordSize));
  if (!fresh) return 0;
  uint16_t e = EngReadRecord(cursor, 0, fresh, nullptr);
  int same = !e && std::memcmp(fresh, record, props.recordSize) == 0;
  SrvFree(fresh);
  return same;
}

uint16_t FBguardedRead(const BLOBSOURCE *s, uint16_t readOnly, const FBREADKIND &kind, void *context,
                       void **value, uint16_t *flags) {
  if (value) *value = nullptr;
  if (flags) *flags = BLOBF_BLANK;
  void *read = nullptr;
  uint16_t e = 0;
  for (int left = kRetries;; --left) {
    bool empty = true, lossy = false;
    e = attempt(s, readOnly, kind, context, &read, &empty, &lossy);
    if (!e && flags) {
      *flags = uint16_t((*flags & ~BLOBF_BLANK) | (empty ? BLOBF_BLANK : 0) | (lossy ? BLOBF_CONVLOSS : 0));
    }
    if (e != FBERR_CHANGED) break;
    if (left == 0) {
      if (FBrecordUnchanged(s->cursor, s->record)) {
        if (flags) *flags &= uint16_t(~BLOBF_REREAD);
        e = FBERR_UNREADABLE;
      }
      break;
    }
    EngReadRecord(s->cursor, 0, s->record, nullptr);
    if (flags) *flags |= BLOBF_REREAD;
  }
  if (!e && value)
    *value = read;
  else if (read)
    kind.release(read);
  return e;
}
