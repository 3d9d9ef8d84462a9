// Graphic, OLE and binary values (the FB entries, fmneighbours.h).
//
// Graphic BLOBs (subtype 26) are the section header and one DIB section;
// an empty picture is an empty BLOB. OLE BLOBs of subtype 25 carry the
// header and one OLE section, those of subtype 27 the storage bytes alone;
// an OLE value in memory is the storage record of the object system, here
// a block of bytes (RS2VALUEBLOB). Binary values are binary objects
// (SRVBINARY): fixed bytes (engine type 9) and variable bytes (type 15)
// live in the record buffer, every other binary field in its BLOB.
//
// Sound forms: a variable-bytes value whose stored length exceeds the
// value's capacity is refused (0x920B) before a byte is moved; a value to
// be written that exceeds the field likewise, and the field is left as it
// was; a buffer that cannot be allocated is reported (SRVERR_NOMEM), never
// answered with success and nothing stored.
#include "fmblob.h"

#include "fmneighbours.h"
#include "fmrecord.h"

#include <rs2value.h>
#include <win/kernel.h>
#include <win/le.h>

#include <cstring>
#include <vector>

namespace {

BLOBSOURCE sourceOf(void *cursor, void *record, uint16_t field) {
  return BLOBSOURCE{static_cast<ENGCUR>(cursor), field, record};
}

// ---- pictures ------------------------------------------------------------------------

uint16_t readPicture(void *, SRVSTREAM *s, uint32_t length, void **value, bool *empty, bool *) {
  SRVBITMAP *b = nullptr;
  uint16_t e = BMreadBlob(length ? s : nullptr, length, &b);
  *value = b;
  *empty = SrvBitmapIsEmpty(b);
  return e;
}

void releasePicture(void *b) { SrvBitmapFree(static_cast<SRVBITMAP *>(b)); }

const FBREADKIND kPictureKind{readPicture, releasePicture, false};

// ---- OLE storages --------------------------------------------------------------------

uint16_t storageFrom(SRVSTREAM *s, uint32_t size, RS2VALUEBLOB **out) {
  auto *blob = static_cast<RS2VALUEBLOB *>(SrvAlloc(sizeof(RS2VALUEBLOB) + size));
  if (!blob) return SRVERR_NOMEM;
  blob->size = size;
  if (uint16_t e = size ? SrvStreamRead(s, blob->bytes, size) : uint16_t{0}) return SrvFree(blob), e;
  *out = blob;
  return 0;
}

uint16_t readOle(void *context, SRVSTREAM *s, uint32_t length, void **value, bool *empty, bool *) {
  uint16_t subtype = *static_cast<uint16_t *>(context);
  if (!length) return 0;
  RS2VALUEBLOB *blob = nullptr;
  uint16_t e = 0;
  if (subtype == ENG_SUB_OLEOBJ) {
    uint32_t first = 0;
    if ((e = FBreadOleSections(s, length, &first)) != 0) return e;
    e = storageFrom(s, first, &blob);
  } else if (subtype == ENG_SUB_DBSOLEOBJ) {
    e = storageFrom(s, length, &blob);
    if (!e && !blob) e = FBERR_BADHEADER;
  }
  *value = blob;
  *empty = blob == nullptr;
  return e;
}

void releaseBlock(void *b) { SrvFree(b); }

const FBREADKIND kOleKind{readOle, releaseBlock, false};

// ---- binary values -------------------------------------------------------------------

uint16_t readBinary(void *, SRVSTREAM *s, uint32_t length, void **value, bool *empty, bool *) {
  SRVBINARY *b = nullptr;
  uint16_t e = SrvBinaryRead(length ? s : nullptr, length, &b);
  *value = b;
  *empty = SrvBinaryIsEmpty(b);
  return e;
}

void releaseBinary(void *b) { SrvBinaryFree(static_cast<SRVBINARY *>(b)); }

const FBREADKIND kBinaryKind{readBinary, releaseBinary, false};

// A fixed (type 9) or variable (type 15) bytes field out of the record buffer.
uint16_t readBytesField(ENGCUR cursor, void *record, uint16_t field, uint16_t type, uint16_t size,
                        void **value, uint16_t *flags) {
  bool variable = type == ENG_FLD_VARBYTES;
  uint32_t capacity = variable ? uint32_t(size) + 2 : size;
  SRVBINARY *b = nullptr;
  if (uint16_t e = SrvBinaryNew(capacity, &b)) return e;
  auto *p = static_cast<uint8_t *>(GlobalLock(b->memory));
  if (!p) return SrvBinaryFree(b), uint16_t{SRVERR_NOMEM};
  uint16_t blank = 0;
  uint16_t e = EngGetFieldValue(cursor, field, record, p, &blank);
  if (!e && !blank) {
    uint32_t length = variable ? CvGetLe16(p) : size;
    if (variable && length > size) {
      e = FMERR_TEXTTOOLONG;
    } else {
      if (variable) std::memmove(p, p + 2, length), p[length] = 0;
      b->length = length;
      if (flags) *flags &= uint16_t(~BLOBF_BLANK);
    }
  }
  GlobalUnlock(b->memory);
  if (e) return SrvBinaryFree(b), e;
  if (value)
    *value = b;
  else
    SrvBinaryFree(b);
  return 0;
}

uint16_t writeBytesField(ENGCUR cursor, void *record, uint16_t field, uint16_t type, uint16_t size,
                         const SRVBINARY *b) {
  const uint8_t *p = b && b->memory ? static_cast<const uint8_t *>(GlobalLock(b->memory)) : nullptr;
  if (!p) {
    uint8_t blank[2] = {0, 0};
    return EngPutFieldValue(cursor, field, record, blank);
  }
  bool variable = type == ENG_FLD_VARBYTES;
  uint16_t e = 0;
  if (b->length > size) {
    e = FMERR_TEXTTOOLONG;
  } else {
    std::vector<uint8_t> buffer(variable ? size_t(size) + 2 : size, 0);
    if (variable) CvPutLe16(buffer.data(), uint16_t(b->length));
    std::memcpy(buffer.data() + (variable ? 2 : 0), p, b->length);
    e = EngPutFieldValue(cursor, field, record, buffer.data());
  }
  GlobalUnlock(b->memory);
  return e;
}

uint16_t openWriter(void *cursor, void *record, uint16_t field, SRVSTREAM **stream) {
  BLOBSOURCE s = sourceOf(cursor, record, field);
  return FBopenBlobStream(&s, FBSTREAM_WRITE, stream);
}

// Closes a writer: stores its bytes when e is 0, else drops them.
uint16_t finish(SRVSTREAM *stream, uint16_t e) {
  if (e) return FBdiscardBlobStream(stream), e;
  return FBcloseBlobStream(stream);
}

} // namespace

uint16_t BMreadBlob(SRVSTREAM *s, uint32_t length, SRVBITMAP **bitmap) {
  *bitmap = nullptr;
  SRVBITMAP *b = nullptr;
  if (SrvBitmapNew(&b)) return SRVERR_NOMEM;
  uint16_t e = 0;
  if (s && length) {
    e = FBreadBitmapSections(s, length);
    if (!e) e = SrvBitmapReadDIB(b, s);
  }
  if (e) return SrvBitmapFree(b), e;
  *bitmap = b;
  return 0;
}

uint16_t BMwriteBlob(const SRVBITMAP *b, SRVSTREAM *s) {
  if (SrvBitmapIsEmpty(b)) return 0;
  if (uint16_t e = FBwriteSectionHeader(s, BS_DIB)) return e;
  if (uint16_t e = SrvBitmapWriteDIB(b, s)) return e;
  return FBpatchSectionLength(s);
}

FMAPI uint16_t FBREADBITMAPBLOB(void *cursor, void *record, uint16_t field, uint16_t, void **value,
                                uint16_t *flags, uint16_t readOnly) {
  BLOBSOURCE s = sourceOf(cursor, record, field);
  return FBguardedRead(&s, readOnly, kPictureKind, nullptr, value, flags);
}

FMAPI uint16_t FBWRITEBITMAPBLOB(void *cursor, void *record, uint16_t field, uint16_t, void *bitmap) {
  SRVSTREAM *stream = nullptr;
  if (uint16_t e = openWriter(cursor, record, field, &stream)) return e;
  uint16_t e = bitmap ? BMwriteBlob(static_cast<const SRVBITMAP *>(bitmap), stream) : uint16_t{0};
  return finish(stream, e);
}

FMAPI uint16_t FBREADOLE2OBJBLOB(void *cursor, void *record, uint16_t field, uint16_t subtype, void **value,
                                 uint16_t *flags, uint16_t readOnly) {
  BLOBSOURCE s = sourceOf(cursor, record, field);
  return FBguardedRead(&s, readOnly, kOleKind, &subtype, value, flags);
}

FMAPI uint16_t FBWRITEOLE2OBJBLOB(void *cursor, void *record, uint16_t field, uint16_t subtype, void *ole) {
  SRVSTREAM *stream = nullptr;
  if (uint16_t e = openWriter(cursor, record, field, &stream)) return e;
  const auto *blob = static_cast<const RS2VALUEBLOB *>(ole);
  uint16_t e = 0;
  if (blob && subtype == ENG_SUB_OLEOBJ) {
    e = FBwriteSectionHeader(stream, BS_OLE);
    if (!e) e = SrvStreamWrite(stream, blob->bytes, blob->size) ? uint16_t{FMERR_WRITE} : uint16_t{0};
    if (!e) e = FBpatchSectionLength(stream);
  } else if (blob && subtype == ENG_SUB_DBSOLEOBJ) {
    e = SrvStreamWrite(stream, blob->bytes, blob->size) ? uint16_t{FMERR_WRITE} : uint16_t{0};
  }
  return finish(stream, e);
}

FMAPI uint16_t FBREADBINARYBLOB(void *cursor, void *record, uint16_t field, uint16_t, void **value,
                                uint16_t *flags, uint16_t readOnly, TABLELINK *link) {
  if (value) *value = nullptr;
  if (flags) *flags = BLOBF_BLANK;
  if (!link) return SRVERR_FAILED;
  const FLDDESC *d = FMFLDDESC(link, field);
  if (d && (d->type == ENG_FLD_BYTES || d->type == ENG_FLD_VARBYTES))
    return readBytesField(static_cast<ENGCUR>(cursor), record, field, d->type, d->units1, value, flags);
  BLOBSOURCE s = sourceOf(cursor, record, field);
  return FBguardedRead(&s, readOnly, kBinaryKind, nullptr, value, flags);
}

FMAPI uint16_t FBWRITEBINARYBLOB(void *cursor, void *record, uint16_t field, uint16_t, void *value,
                                 TABLELINK *link) {
  if (!link) return SRVERR_FAILED;
  const auto *b = static_cast<const SRVBINARY *>(value);
  const FLDDESC *d = FMFLDDESC(link, field);
  if (d && (d->type == ENG_FLD_BYTES || d->type == ENG_FLD_VARBYTES))
    return writeBytesField(static_cast<ENGCUR>(cursor), record, field, d->type, d->units1, b);
  SRVSTREAM *stream = nullptr;
  if (uint16_t e = openWriter(cursor, record, field, &stream)) return e;
  return finish(stream, b ? SrvBinaryWrite(b, stream) : uint16_t{0});
}
