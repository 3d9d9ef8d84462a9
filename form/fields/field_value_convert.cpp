// A Field's value in another type or as text, and the one path by which a
// new value enters a field (FFcommitValue): the edit check, the picture,
// the conversion to the field's type with the field's display format, the
// put into the field's own value or the table, the repaint; and the
// notifications of a changed value.
//
// A commit changes nothing on any refusal: the picture is checked on a
// copy, the unbound field's new value is converted before the old one is
// freed, and a table put goes through the record layer, which leaves the
// record as it was when it refuses. The edit check's errors are returned
// as they come (already reported); a picture or conversion error is
// reported with FMERROR and returned; a put's error is posted by the
// record layer and returned.
//
// Texts are bounded: FFgetValueText writes at most its buffer's size with
// the zero, a picture's completed text at most SRV_PICTURE_MAX bytes.
#include "ffvalue.h"
#include "fmeditor.h"

#include "cvwform.h"
#include "fmevents.h"
#include "fmservices.h"

#include <srv.h>
#include <srvbitmap.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kPictureTableMode = 9, kPictureUnboundMode = 10, kPictureFill = 1;

HWND windowOf(const FORMMGR *d) { return d ? reinterpret_cast<HWND>(d->window) : nullptr; }
bool fieldView(const FORMMGR *d) { return d && (d->runFlags & RF_FIELDVIEW); }

uint16_t pictureCode(int r) {
  if (r == SRV_PICTURE_BADCHAR) return FMERR_PICTURECHAR;
  if (r == SRV_PICTURE_INCOMPLETE) return FMERR_PICTUREINCOMPLETE;
  return 0;
}

// The picture a commit checks: a table field's validity picture (when not
// empty), else the binding's own.
const char *pictureOf(FORMFIELD *f) {
  if (FFhasTableLink(f)) {
    const VCHKDESC *v = FMvchkDesc(f->binding.link, f->binding.field);
    if (v && v->picture[0]) return v->picture;
  }
  return f->binding.picture && *f->binding.picture ? f->binding.picture : nullptr;
}

// Checks value against the field's picture; on success *text holds the
// completed text value when the picture applied (value stays as it was
// otherwise). 0 or the picture's code.
uint16_t checkPicture(FORMFIELD *f, const VALUEREC *value, VALUEREC *text, bool *applied) {
  *applied = false;
  const char *picture = pictureOf(f);
  bool unbound = f->binding.kind == FR_UNBOUND;
  bool isText = value->type == RS2VT_TEXT || value->type == RS2VT_FMTTEXT;
  if (!picture || (!unbound && !FFhasTableLink(f)) || (!unbound && !isText) ||
      (value->flags & RS2VF_BLANKMASK))
    return 0;
  FORMMGR *d = FFdocument(f);
  VALUEREC source = *value;
  if (fieldView(d)) source.flags |= RS2VF_EDITFORM;
  if (uint16_t e = Rs2ConvertValue(&source, text, RS2VT_TEXT, 0, windowOf(d))) return e;
  if (!text->data.text[0]) return Rs2FreeValue(text), 0; // an empty text is a blank: nothing to check
  const void *ld = unbound ? SrvDefaultLangDriver() : f->binding.link->ld;
  char completed[SRV_PICTURE_MAX];
  int r = SrvApplyPicture(ld, picture, completed, text->data.text,
                          unbound ? kPictureUnboundMode : kPictureTableMode, kPictureFill);
  if (uint16_t e = pictureCode(r)) return Rs2FreeValue(text), e;
  if (r >= 0 && std::strcmp(completed, text->data.text) != 0)
    if (uint16_t e = Rs2SetTextValue(text, completed)) return Rs2FreeValue(text), e;
  *applied = true;
  return 0;
}

// The put of step 3: the unbound field's own value, or the table's field.
uint16_t putValue(FORMFIELD *f, const VALUEREC *value) {
  FORMOBJ *o = &f->obj;
  FORMMGR *d = FFdocument(f);
  if (f->binding.kind == FR_UNBOUND) {
    VALUEREC next;
    Rs2InitValue(&next);
    uint16_t type = value->type ? value->type : uint16_t{RS2VT_TEXT};
    if (uint16_t e = Rs2ConvertValue(value, &next, type, FFgetFormatId(o), windowOf(d))) return e;
    Rs2FreeValue(&f->value);
    f->value = next;
    FFnotifyValueChanged(o, 1);
    return 0;
  }
  if (!FFhasTableLink(f)) return FMERR_NOTHING;
  VALUEREC put;
  uint16_t e = 0;
  if ((value->flags & RS2VF_BLANKMASK) || value->type == FFvalueTypeOfBinding(o, 1))
    e = Rs2CopyValue(&put, value);
  else
    e = FMvalueForField(f->binding.link, f->binding.field, value, &put, FFgetFormatId(o), FMERR_BADVALUETYPE);
  std::vector<uint8_t> buffer;
  const void *data = e ? nullptr : FMrecordFormOfValue(f->binding.link, f->binding.field, &put, buffer, &e);
  // A graphic field takes a picture made of the value's DIB, not the DIB's
  // bytes themselves.
  SRVBITMAP picture;
  SrvBitmapInit(&picture);
  if (!e && data && put.type == RS2VT_GRAPHIC && put.data.blob) {
    e = SrvBitmapSetDIB(&picture, put.data.blob->bytes, put.data.blob->size);
    data = &picture;
  }
  if (!e)
    e = FFputRecordValue(o, data, put.flags);
  else
    FMERROR(d, o, e, FF_SEVERITY_ERROR);
  SrvBitmapClear(&picture);
  Rs2ReleasePropertyValue(&put, FFP_VALUE, 1);
  return e;
}

} // namespace

extern "C" {

uint16_t FFgetValueAs(FORMOBJ *o, void *out, uint16_t type) {
  auto *v = static_cast<VALUEREC *>(out);
  if (!o || !v) return FMERR_NOTHING;
  uint16_t e = FFgetValue(o, v);
  if (v->type == type) return e;
  FORMFIELD *f = FFfield(o);
  FORMMGR *d = FFdocument(f);
  VALUEREC copy = *v; // takes over what v owned
  if (fieldView(d) && (o->head.stateFlags & SF_FOCUSPATH)) copy.flags |= RS2VF_EDITFORM;
  Rs2InitValue(v);
  uint16_t c = Rs2ConvertValue(&copy, v, type, 0, windowOf(d));
  Rs2ReleasePropertyValue(&copy, FFP_VALUE, 1);
  if (c) {
    Rs2FreeValue(v);
    v->type = static_cast<uint8_t>(type);
    v->flags = RS2VF_BLANK;
    if (type == RS2VT_TEXT || type == RS2VT_FMTTEXT) v->data.text = const_cast<char *>("");
    return c;
  }
  return e;
}

uint16_t FFgetValueText(FORMOBJ *o, char *out, int size) {
  if (!out || size <= 0) return FMERR_NOTHING;
  out[0] = 0;
  if (!o) return FMERR_NOTHING;
  VALUEREC v;
  uint16_t e = FFgetValue(o, &v);
  if (!e) e = Rs2ValueToText(&v, 0, out, static_cast<size_t>(size));
  if (e) out[0] = 0;
  Rs2FreeValue(&v);
  return e;
}

uint16_t FFshownValueText(FORMOBJ *o, char *out, int size) {
  uint16_t e = FFgetValueText(o, out, size);
  FORMFIELD *f = o && FFisField(o) ? FFfield(o) : nullptr;
  if (f && f->binding.kind == FR_FORMULA && (f->value.flags & RS2VF_ERROR) && !*out)
    FMloadString(IDS_CALCERROR, out, size);
  return e;
}

uint16_t FFconvertToText(const FIELDVALUE *value, char *out, int size) {
  if (!value || !out || size <= 0) return FMERR_NOTHING;
  return Rs2ValueToText(value, 0, out, static_cast<size_t>(size));
}

uint16_t FFcommitValue(FORMOBJ *o, FIELDVALUE *value) {
  if (!o || !value) return FMERR_NOTHING;
  if (uint16_t e = FFCANEDIT(o, 1)) return e;
  FORMFIELD *f = FFfield(o);
  VALUEREC text;
  Rs2InitValue(&text);
  bool applied = false;
  uint16_t e = checkPicture(f, value, &text, &applied);
  if (e) {
    FMERROR(FFdocument(f), o, e, FF_SEVERITY_ERROR);
    return e;
  }
  e = putValue(f, applied ? &text : value);
  Rs2FreeValue(&text);
  if (e && f->binding.kind == FR_UNBOUND) FMERROR(FFdocument(f), o, e, FF_SEVERITY_ERROR);
  if (!e) FFrepaint(f, 1);
  return e;
}

uint16_t FFputRecordValue(FORMOBJ *o, const void *data, uint16_t flags) {
  FORMFIELD *f = FFfield(o);
  FORMMGR *d = FFdocument(f);
  if (!FFhasTableLink(f)) return FMERR_NOTHING;
  FmErrorFrame frame(d);
  uint16_t e = FFCANEDIT(o, 0);
  if (!e) e = FMdocumentMoveRecord(d, o, f->binding.link, FFrowOfField(o), 0, MV_SYNC);
  if (e) {
    FMpostError(d, e, FF_SEVERITY_ERROR);
    return e;
  }
  // The record layer posts its own refusals.
  return FMFIELDPUT(f->binding.link, f->binding.field, (flags & RS2VF_BLANK) ? nullptr : data);
}

uint16_t FFsetValueProperty(FORMOBJ *o, FIELDVALUE *value) {
  if (!o || !value) return FMERR_NOTHING;
  if (uint16_t e = FFCANEDIT(o, 1)) return e;
  FORMFIELD *f = FFfield(o);
  if (f->eventGuard & FEG_VALUEEVENT) return FFcommitValue(o, value);
  FORMMGR *d = FFdocument(f);
  VALUEREC copy;
  if (uint16_t e = Rs2CopyValue(&copy, value)) return e;
  f->eventGuard |= FEG_VALUEEVENT;
  uint16_t e;
  if (d && (d->runFlags & RF_CODEATTACHED)) {
    // The document's code sees the value first; the field's own handler of
    // the event commits it.
    EVENTPACKET p;
    Rs2InitValuePacket(&p, &copy);
    p.target = o;
    FMCALLMETHOD(o, JOVEV_VALUECHANGING, &p);
    e = static_cast<uint16_t>(p.result);
  } else {
    e = FFcommitValue(o, &copy);
  }
  f->eventGuard &= static_cast<uint16_t>(~FEG_VALUEEVENT);
  Rs2FreeValue(&copy);
  return e;
}

void FFraiseValueChanged(FORMOBJ *o, uint16_t word) {
  FORMFIELD *f = FFfield(o);
  if (f->eventGuard & FEG_VALUECHANGED) return;
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  p.target = o;
  p.subKind = word;
  f->eventGuard |= FEG_VALUECHANGED;
  uint16_t state = FFrefreshValueState(o, 0);
  std::memcpy(p.u.raw, &state, sizeof state);
  FMCALLMETHOD(o, JOVEV_VALUECHANGED, &p);
  f->eventGuard &= static_cast<uint16_t>(~FEG_VALUECHANGED);
}

void FFnotifyValueChanged(FORMOBJ *o, uint16_t put) {
  FORMFIELD *f = FFfield(o);
  FORMMGR *d = FFdocument(f);
  if (!d) return;
  bool table = f->binding.kind == FR_FIELD;
  NOTIFYPACKET p{};
  p.answer = f->binding.link;
  p.value = static_cast<uint32_t>(static_cast<int32_t>(FFrowOfField(o)));
  p.valueWord = table ? f->binding.field : 0;
  p.object = o;
  if (!put)
    p.type = NP_VALUECHANGED;
  else if (table && f->binding.link && FMISINDEXFIELD(f->binding.link, f->binding.field))
    p.type = NP_INDEXFIELDPUT;
  else
    p.type = NP_FIELDPUT;
  FMNOTIFY(d, &p);
}

} // extern "C"
