// Memo values of table fields straight through the engine's BLOB entries,
// for the record layer until the field objects bring their own readers and
// writers (weak definitions: theirs replace these). A memo value here is a
// zero-terminated ANSI text allocated with SrvAlloc, owned by the caller.
//
// The beginning of a memo that the record buffer itself keeps (native
// tables keep up to 240 bytes of it) is read for the memo painter
// (FPGETMEMOTUPLE) into the caller's buffer, which holds at least that
// many bytes and the zero, and converted from the table's character set
// in place; ENGERR_EOF when the link stands at either end.
//
// Reading opens the BLOB of the record buffer (read-only when asked), reads
// it whole and converts it from the table's character set; a BLOB locked
// elsewhere (ENGERR_LOCKED) is tried again after the record was read anew, at most
// three more times, each such re-read marking the flags with 0x80 (the
// record changed underneath). Writing converts the text into the table's
// character set (not for drivers of kind 2) and replaces the BLOB's
// contents; a text the set cannot hold is refused with 0x920A while
// TL_KEYPUT is set, before anything is written. On a coedit link the engine
// keeps the written data with the pending record until it is posted.
#include "fmrecord.h"

#include "fmneighbours.h"
#include "srv.h"

#include <cstring>
#include <vector>

#define FM_BLOB_PENDING extern "C" __attribute__((weak, visibility("default")))

namespace {

constexpr int kLockRetries = 3;

const void *driverOf(const TABLELINK *l) { return (l->linkFlags & TL_LDKIND2) ? nullptr : l->ld; }

uint16_t openBlob(TABLELINK *l, void *record, uint16_t field, uint16_t readOnly, uint16_t *flags) {
  for (int attempt = 0;; ++attempt) {
    uint16_t e = EngOpenBlob(l->cursor, record, field, readOnly ? ENG_OPEN_READONLY : ENG_OPEN_READWRITE);
    if (e == ENGERR_BLOBOPENED) return 0;
    if (e != ENGERR_LOCKED || attempt >= kLockRetries) return e;
    EngReadRecord(l->cursor, 0, record, nullptr);
    if (flags) *flags |= FR_CHANGEDBELOW;
  }
}

} // namespace

FM_BLOB_PENDING uint16_t FPGETMEMOTUPLE(TABLELINK *link, uint16_t field, void *record, void *out) {
  if (!link || !link->cursor || !record) return FMERR_BADTABLE;
  if (link->state & (RS_BOF | RS_EOF)) return ENGERR_EOF;
  // The engine copies the part the record keeps (at most its in-record
  // size of 240 bytes) with a zero; a longer memo answers ENGERR_BUFFTOOSMALL.
  uint16_t e = EngReadMemoInRecord(link->cursor, field, record, out);
  if (e && e != ENGERR_BUFFTOOSMALL) return e;
  if (out && driverOf(link)) {
    uint16_t lossy = 0;
    auto *text = static_cast<char *>(out);
    e = EngNativeToAnsi(static_cast<ENGLD>(driverOf(link)), text, text, 0, &lossy);
  }
  return e == ENGERR_BUFFTOOSMALL ? uint16_t{0} : e;
}

FM_BLOB_PENDING uint16_t FPGETMEMOBLOB(TABLELINK *link, uint16_t field, void *record, uint16_t, void **value,
                                       uint16_t *flags, uint16_t readOnly) {
  if (value) *value = nullptr;
  if (!link || !link->cursor || !record) return FMERR_BADTABLE;
  if (uint16_t e = openBlob(link, record, field, readOnly, flags)) return e;
  uint32_t size = 0, got = 0;
  uint16_t e = EngBlobSize(link->cursor, record, field, &size);
  std::vector<char> native(size + 1u, 0);
  if (!e && size) e = EngReadBlob(link->cursor, record, field, 0, size, native.data(), &got);
  EngCloseBlob(link->cursor, record, field);
  if (e) return e;
  auto *text = static_cast<char *>(SrvAlloc(size + 1u));
  if (!text) return FMERR_NOMEM;
  uint16_t lossy = 0;
  if (driverOf(link) && got)
    EngNativeToAnsi(static_cast<ENGLD>(driverOf(link)), text, native.data(), got, &lossy);
  else
    std::memcpy(text, native.data(), got);
  if (flags) *flags = static_cast<uint16_t>((*flags & ~FR_BLANK) | (got ? 0 : FR_BLANK));
  if (value)
    *value = text;
  else
    SrvFree(text);
  return 0;
}

FM_BLOB_PENDING uint16_t FPPUTMEMOBLOB(TABLELINK *link, uint16_t field, void *record, uint16_t, void *value) {
  if (!link || !link->cursor || !record) return FMERR_BADTABLE;
  const char *text = value ? static_cast<const char *>(value) : "";
  uint32_t length = static_cast<uint32_t>(std::strlen(text));
  std::vector<char> native(length + 1u, 0);
  if (driverOf(link) && length) {
    uint16_t lossy = 0;
    uint16_t e = EngAnsiToNative(static_cast<ENGLD>(driverOf(link)), native.data(), text, length, &lossy);
    if (e) return e;
    if (lossy && (link->linkFlags & TL_KEYPUT)) return FMERR_TEXTLOSSY;
  } else {
    std::memcpy(native.data(), text, length);
  }
  if (uint16_t e = openBlob(link, record, field, 0, nullptr)) return e;
  uint16_t e = EngTruncateBlob(link->cursor, record, field, 0);
  if (!e && length) e = EngWriteBlob(link->cursor, record, field, 0, length, native.data());
  EngCloseBlob(link->cursor, record, field);
  return e;
}
