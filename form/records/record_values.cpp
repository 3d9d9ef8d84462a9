// Typed values of a table link's fields: a field of the current record or
// of a given record buffer read as a VALUEREC, a VALUEREC put into a field
// (converted to the field's value type first), the checks of a typed value
// against the field's picture and the table, and the ditto of a field (the
// value it has in the record before the current one).
//
// A value read owns what its data points to: a text buffer of the field's
// record length (at least RS2_VALUE_TEXTMAX bytes), a memo's text. Values
// are read through a work buffer of the field's whole record length, so a
// field wider than the ten data bytes (a BCD field's 34 bytes, byte fields)
// never writes past the value: BCD becomes its double (type 4), bytes an
// owned block. Graphic, OLE and binary BLOB fields have no typed form here
// (FMERR_NOTHING, the value blank).
//
// A put converts the value to the field's value type with the field's
// conversion rules (rs2value.h); a conversion that would lose part of the
// value (a fraction into an integer field, a number out of the field's
// range, a text that is not a value of the type) is refused with its code
// before anything is put, never stored cut. Any of the blank bits
// (RS2VF_BLANKMASK) puts a blank.
#include "ffvalue.h"

#include "cvwform.h"
#include "fmobject.h"
#include "fmservices.h"

#include <eng.h>
#include <srv.h>
#include <srvbitmap.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kPictureMode = 9, kPictureFill = 1;

// The link of a clone tree (the top and its one-to-one details) by number.
TABLELINK *cloneOf(TABLELINK *c, uint16_t number) {
  for (; c; c = c->next) {
    if (c->number == number) return c;
    if (TABLELINK *inner = cloneOf(c->oneToOne, number)) return inner;
  }
  return nullptr;
}

uint16_t pictureCode(int r) {
  if (r == SRV_PICTURE_BADCHAR) return FMERR_PICTURECHAR;
  if (r == SRV_PICTURE_INCOMPLETE) return FMERR_PICTUREINCOMPLETE;
  return r < 0 ? uint16_t{FMERR_PICTURECHAR} : uint16_t{0};
}

// A graphic field's value: the picture's DIB as the value's block (blank
// for an empty picture).
uint16_t readPictureValue(TABLELINK *l, void *record, uint16_t n, VALUEREC *v, uint16_t *readFlags) {
  void *picture = nullptr;
  uint16_t e = FMFIELDGET(l, n, record, &picture, readFlags);
  auto *b = static_cast<SRVBITMAP *>(picture);
  uint32_t size = 0;
  const void *dib = SrvBitmapDIB(b, &size);
  if (!e && dib) e = Rs2SetBlobValue(v, RS2VT_GRAPHIC, dib, size);
  if (!dib) *readFlags |= FR_BLANK;
  SrvBitmapFree(b);
  return e;
}

// Reads field n of record (null: the current one) into v (initialised).
uint16_t readValue(TABLELINK *l, void *record, uint16_t n, VALUEREC *v) {
  Rs2InitValue(v);
  const FLDDESC *d = FMFLDDESC(l, n);
  uint16_t type = d ? Rs2ValueTypeOfField(d->type, d->subType) : 0;
  if (!type) return FMERR_NOTHING;
  v->type = static_cast<uint8_t>(type);
  v->subtype = static_cast<uint8_t>(d->subType);
  v->flags = RS2VF_OWNED;
  uint16_t readFlags = 0, e = 0;
  if (d->type == ENG_FLD_BLOB && type == RS2VT_GRAPHIC) {
    e = readPictureValue(l, record, n, v, &readFlags);
  } else if (d->type == ENG_FLD_BLOB && type == RS2VT_OLE) {
    // An OLE field's value: the object's storage record as the value's block.
    void *storage = nullptr;
    e = FMFIELDGET(l, n, record, &storage, &readFlags);
    v->data.blob = static_cast<RS2VALUEBLOB *>(storage);
    if (!storage) v->flags = RS2VF_BLANK, readFlags |= FR_BLANK;
  } else if (d->type == ENG_FLD_BLOB) {
    if (type != RS2VT_TEXT && type != RS2VT_FMTTEXT) {
      v->flags = RS2VF_BLANK;
      return FMERR_NOTHING;
    }
    void *text = nullptr;
    e = FMFIELDGET(l, n, record, &text, &readFlags);
    v->data.text = static_cast<char *>(text);
  } else {
    size_t size = std::max<size_t>(d->length, RS2_VALUE_TEXTMAX) + 1;
    std::vector<uint8_t> work(size, 0);
    e = FMFIELDGET(l, n, record, work.data(), &readFlags);
    if (type == RS2VT_TEXT) {
      v->data.text = static_cast<char *>(SrvAlloc(size));
      if (!v->data.text)
        e = e ? e : uint16_t{SRVERR_NOMEM};
      else
        std::memcpy(v->data.text, work.data(), size);
    } else if (type == RS2VT_BYTES) {
      if (!e) e = Rs2SetBlobValue(v, RS2VT_BYTES, work.data(), d->length);
      v->subtype = static_cast<uint8_t>(d->subType);
    } else if (d->type == ENG_FLD_BCD) {
      ENGBCD bcd{};
      std::memcpy(&bcd, work.data(), std::min<size_t>(sizeof bcd, work.size()));
      if (!e && !(readFlags & FR_BLANK)) e = EngBcdToDouble(&bcd, &v->data.number);
    } else {
      std::memcpy(v->data.raw, work.data(), sizeof v->data.raw);
    }
    v->flags &= static_cast<uint8_t>(~RS2VF_BLANK);
  }
  if (!v->data.text && (type == RS2VT_TEXT || type == RS2VT_FMTTEXT)) {
    v->flags &= static_cast<uint8_t>(~RS2VF_OWNED);
    v->data.text = const_cast<char *>("");
    readFlags |= FR_BLANK;
  }
  v->flags |= static_cast<uint8_t>(readFlags & RS2VF_READMASK);
  return e;
}

uint16_t asFieldType(TABLELINK *l, uint16_t n, const VALUEREC *value, VALUEREC *out, uint16_t noType) {
  return FMvalueForField(l, n, value, out, 0, noType);
}

const void *recordForm(TABLELINK *l, uint16_t n, const VALUEREC *v, std::vector<uint8_t> &buffer,
                       uint16_t *e) {
  return FMrecordFormOfValue(l, n, v, buffer, e);
}

// A graphic value goes to the field as a picture made of its DIB; a blank
// value empties the field.
uint16_t putPictureValue(TABLELINK *l, uint16_t n, const VALUEREC *v) {
  SRVBITMAP picture;
  SrvBitmapInit(&picture);
  uint16_t e = 0;
  bool blank = (v->flags & RS2VF_BLANKMASK) || !v->data.blob;
  if (!blank) e = SrvBitmapSetDIB(&picture, v->data.blob->bytes, v->data.blob->size);
  if (!e) e = FMFIELDPUT(l, n, blank ? nullptr : &picture);
  SrvBitmapClear(&picture);
  return e;
}

} // namespace

uint16_t FMvalueForField(TABLELINK *l, uint16_t n, const VALUEREC *value, VALUEREC *out, uint16_t format,
                         uint16_t noType) {
  const FLDDESC *d = FMFLDDESC(l, n);
  uint16_t type = d ? Rs2ValueTypeOfField(d->type, d->subType) : 0;
  Rs2InitValue(out);
  if (!type) return noType;
  HWND window = l->session ? l->session->desktopWindow : nullptr;
  if (value->type == type) return Rs2CopyValue(out, value);
  return Rs2ConvertValue(value, out, type, format, window);
}

const void *FMrecordFormOfValue(TABLELINK *l, uint16_t n, const VALUEREC *v, std::vector<uint8_t> &buffer,
                                uint16_t *e) {
  *e = 0;
  if (v->flags & RS2VF_BLANKMASK) return nullptr;
  const FLDDESC *d = FMFLDDESC(l, n);
  const void *data = Rs2GetValueData(v, 1);
  if (!d || !data) return data;
  if (d->type == ENG_FLD_BCD) {
    buffer.assign(sizeof(ENGBCD), 0);
    *e = EngDoubleToBcd(v->data.number, d->units1, d->units2, reinterpret_cast<ENGBCD *>(buffer.data()));
    return buffer.data();
  }
  // An OLE field's BLOB writer takes the storage record itself.
  if (v->type == RS2VT_OLE && d->type == ENG_FLD_BLOB) return v->data.blob;
  if (v->type == RS2VT_BYTES && d->type != ENG_FLD_BLOB) {
    // A byte field takes exactly its length: shorter blocks are filled with zeros.
    buffer.assign(d->length, 0);
    std::memcpy(buffer.data(), v->data.blob->bytes, std::min<size_t>(v->data.blob->size, d->length));
    return buffer.data();
  }
  return data;
}

extern "C" {

uint16_t FMFIELDGETVALUEPROP(TABLELINK *l, uint16_t n, VALUEREC *v) {
  if (!v) return FMERR_NOTHING;
  if (!l) return Rs2InitValue(v), uint16_t{FMERR_BADTABLE};
  if (l->document && FMFLDDESC(l, n))
    FMdocumentMoveRecord(l->document, nullptr, l, FOlinkTop(l)->currentRow, 0, MV_SYNC);
  return readValue(l, nullptr, n, v);
}

uint16_t FMRECBUFGETVALUEPROPRPONLY(TABLELINK *l, void *record, uint16_t n, VALUEREC *v) {
  if (!v) return FMERR_NOTHING;
  if (!l || !l->document) {
    Rs2InitValue(v);
    v->flags = RS2VF_BLANK | RS2VF_ERROR;
    return FMERR_NOTHING;
  }
  return readValue(l, record, n, v);
}

uint16_t FMFIELDPUTVALUEPROP(TABLELINK *l, uint16_t n, const VALUEREC *value) {
  if (!l) return FMERR_BADTABLE;
  if (!value) return FMERR_NOTHING;
  VALUEREC v;
  uint16_t e = asFieldType(l, n, value, &v, FMERR_BADVALUETYPE);
  if (!e && v.type == RS2VT_GRAPHIC) {
    e = putPictureValue(l, n, &v);
    Rs2ReleasePropertyValue(&v, FFP_VALUE, 1);
    return e;
  }
  std::vector<uint8_t> buffer;
  const void *data = e ? nullptr : recordForm(l, n, &v, buffer, &e);
  if (!e) e = FMFIELDPUT(l, n, data);
  Rs2ReleasePropertyValue(&v, FFP_VALUE, 1);
  return e;
}

uint16_t FMputTextValue(TABLELINK *l, void *record, uint16_t n, const VALUEREC *value) {
  if (!l || !record || !value) return FMERR_NOTHING;
  const FLDDESC *d = FMFLDDESC(l, n);
  VALUEREC v;
  uint16_t e = asFieldType(l, n, value, &v, FMERR_NOTHING);
  std::vector<uint8_t> buffer;
  const void *data = e ? nullptr : recordForm(l, n, &v, buffer, &e);
  if (!e) {
    const void *ld = (l->linkFlags & TL_LDKIND2) ? nullptr : l->ld;
    SRVTABLEFIELD t{l->cursor, ld, d->type, d->length};
    e = SrvFieldPut(&t, n, record, data);
  }
  Rs2ReleasePropertyValue(&v, FFP_VALUE, 1);
  return e;
}

uint16_t FMFIELDVALIDVALUEPROP(TABLELINK *l, uint16_t n, const VALUEREC *value) {
  if (!l) return FMERR_BADTABLE;
  if (!value) return FMERR_NOTHING;
  const VCHKDESC *check = FMvchkDesc(l, n);
  uint16_t e = 0;
  if (check && check->picture[0] && (value->type == RS2VT_TEXT || value->type == RS2VT_FMTTEXT)) {
    char text[RS2_VALUE_TEXTMAX], work[SRV_PICTURE_MAX];
    if ((e = Rs2ValueToText(value, 0, text, sizeof text)) != 0) return e;
    // An empty text is a blank: the picture checks what is typed.
    if (text[0] && (e = pictureCode(
                        SrvApplyPicture(l->ld, check->picture, work, text, kPictureMode, kPictureFill))) != 0)
      return e;
  }
  VALUEREC v;
  if (asFieldType(l, n, value, &v, FMERR_NOTHING)) {
    Rs2FreeValue(&v);
    return FMERR_NOTHING;
  }
  std::vector<uint8_t> buffer;
  const void *data = recordForm(l, n, &v, buffer, &e);
  if (!e) e = FMFIELDVALID(l, n, static_cast<const char *>(data));
  Rs2FreeValue(&v);
  return e;
}

uint16_t FMdittoFieldValue(FORMOBJ *object, TABLELINK *l, uint16_t n) {
  if (!l) return FMERR_BADTABLE;
  TABLELINK *top = FOlinkTop(l);
  TABLELINK *clone = FMCREATECLONEDCURSOR(top, CL_BUFFER | CL_ONETOONE | CL_CURSOR | CL_READONLY);
  if (!clone) return FMERR_NOTHING;
  TABLELINK *mine = cloneOf(clone, l->number);
  if (!mine) mine = clone;
  uint16_t e = 0;
  int16_t moved = 0;
  VALUEREC v;
  Rs2InitValue(&v);
  if (mine->tableName && l->tableName && std::strcmp(mine->tableName, l->tableName) == 0)
    FMMOVERECORD(clone, -1, &moved);
  if (moved) {
    FMSYNCHDETAILS(clone);
    e = readValue(mine, nullptr, n, &v);
    v.flags |= RS2VF_DITTO;
    if (!e && object && FFisField(object)) {
      std::memcpy(v.formats, FFfield(object)->formats, sizeof v.formats);
      e = FFCANEDIT(object, 1);
      if (!e) e = FFsetValueProperty(object, &v);
    } else if (!e) {
      e = FMFIELDPUTVALUEPROP(l, n, &v);
    }
  }
  Rs2FreeValue(&v);
  FMDELETECLONEDCURSOR(clone);
  return e;
}

} // extern "C"
