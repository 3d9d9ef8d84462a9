// The FT services through which a field's report output fills a
// FastText: its text, its fitted size, and the memo text read from the
// field's memo when it is first needed.
//
// A memo is read whole, whatever its size (memos of 65,535 bytes and more
// print their text too): the handle keeps where to read it (the field's
// link, field number and record buffer), and the text is read and
// converted from the table's character set when first needed.
#include "fmfasttext.h"

#include "fieldservices.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>

namespace {

FMFASTTEXT *ft(void *o) { return static_cast<FMFASTTEXT *>(o); }

FTMEMOHANDLE *handleOf(const FIELDVALUE *v) {
  if (!v || v->type != FT_VALUE_MEMOHANDLE) return nullptr;
  FTMEMOHANDLE *h = nullptr;
  std::memcpy(&h, v->data.raw, sizeof h);
  return h;
}

void setHandle(FIELDVALUE *v, FTMEMOHANDLE *h) {
  v->type = FT_VALUE_MEMOHANDLE;
  std::memcpy(v->data.raw, &h, sizeof h);
}

} // namespace

uint16_t FTsetText(FORMOBJ *object, const char *text) {
  if (!object || !FTisFastText(object)) return SRVERR_FAILED;
  FMFASTTEXT *t = ft(object);
  size_t n = text ? std::strlen(text) + 1 : 1;
  auto *copy = static_cast<char *>(SrvAlloc(n));
  if (!copy) return SRVERR_NOMEM;
  std::memcpy(copy, text ? text : "", n);
  SrvFree(t->text);
  t->text = copy;
  return 0;
}

void FTfitSize(FORMOBJ *object, int32_t limit) {
  if (!object || !FTisFastText(object)) return;
  FMFASTTEXT *t = ft(object);
  uint16_t lf = t->obj.head.layoutFlags;
  if (!t->text || !*t->text) {
    if ((lf & OUT_FITBOTH) == OUT_FITBOTH) t->obj.head.height = 0, t->obj.head.width = 0;
    return;
  }
  int32_t size[2] = {0, 0};
  FTmeasureText(object, limit, size);
  // A text that could not be measured (no device) keeps its size.
  if (size[0] <= 0 && size[1] <= 0) return;
  RS2RECT inner{0, 0, 0, 0};
  FOBINNERBOX(object, &inner, t->frame);
  int32_t insetW = inner.left - inner.right, insetH = inner.top - inner.bottom;
  if ((lf & OUT_FITHEIGHT) && size[1] != limit) t->obj.head.height = size[1] + insetH;
  if (lf & OUT_FITWIDTH) {
    FORMOBJ *src = t->source ? t->source : t->obj.ownerObj;
    bool field = src && Rs2IsKindOf(src->head.cls, &FieldClass);
    bool wrapsText = field && (reinterpret_cast<FORMFIELD *>(src)->fieldFlags & FFF_MEMO);
    if (size[0] + insetW < t->obj.head.width || !wrapsText) t->obj.head.width = size[0] + insetW;
  }
}

uint16_t FTopenMemoBlob(FORMOBJ *field, FIELDVALUE *value) {
  if (!field || !value) return SRVERR_FAILED;
  auto *f = reinterpret_cast<FORMFIELD *>(field);
  TABLELINK *link = f->binding.link;
  if (!link || !link->record) {
    value->flags |= RS2VF_ERROR;
    return FMERR_BADTABLE;
  }
  auto *h = static_cast<FTMEMOHANDLE *>(SrvAlloc(sizeof(FTMEMOHANDLE)));
  if (!h) {
    value->flags |= RS2VF_ERROR;
    return SRVERR_NOMEM;
  }
  *h = FTMEMOHANDLE{link, f->binding.field, link->record, 0};
  setHandle(value, h);
  return 0;
}

uint16_t FTloadMemoText(FORMOBJ *object, char **textOut) {
  if (textOut) *textOut = nullptr;
  if (!object || !FTisFastText(object)) return SRVERR_FAILED;
  FMFASTTEXT *t = ft(object);
  if ((t->flags & FTF_LOADED) && t->text) {
    if (textOut) *textOut = t->text;
    return 0;
  }
  if (!handleOf(&t->value) && t->source) {
    if (uint16_t e = FTopenMemoBlob(t->source, &t->value)) return e;
  }
  FTMEMOHANDLE *h = handleOf(&t->value);
  if (!h) return SRVERR_FAILED;
  t->flags |= FTF_BLOBOPEN;
  void *text = nullptr;
  uint16_t flags = 0;
  uint16_t e = FPGETMEMOBLOB(h->link, h->field, h->record, 0, &text, &flags, 1);
  t->flags &= ~FTF_BLOBOPEN;
  if (e) return e;
  SrvFree(t->text);
  t->text = static_cast<char *>(text);
  h->size = t->text ? static_cast<uint32_t>(std::strlen(t->text)) : 0;
  t->flags |= FTF_LOADED;
  if (textOut) *textOut = t->text;
  return 0;
}

void FTcloseMemoBlob(FIELDVALUE *value) {
  SrvFree(handleOf(value));
  if (!value) return;
  value->type = FV_NONE;
  std::memset(value->data.raw, 0, sizeof value->data.raw);
}
