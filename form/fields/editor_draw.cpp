// Drawing the values of fields that are not being edited: the text
// painter every field, label and edit region uses (JOVDRAWTEXT: the
// field's font and colour, its alignment, one line or word-wrapped lines),
// and the memo painter (JOVDRAWMEMO) for values that need more than one
// line: unbound and calculated values as their text, a table memo as the
// beginning of its text (or "[MEMO]") followed by " . . . ".
//
// Bounds: a memo preview is read into FF_MEMOPREVIEW bytes with the zero;
// the continuation mark is added only to a preview of 1 to FF_MEMOMARK_MAX
// characters, so the text never runs past its buffer.
#include "fmeditor.h"

#include "cvwform.h"
#include "fmservices.h"
#include "ffvalue.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFontPoints = 10;
constexpr const char *kFontFace = "Liberation Sans";
constexpr const char *kMoreMark = " . . . ";
enum : uint16_t { KEY_MULTILINE = 32, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2, ALIGN_RIGHT2 = 3 };

FORMFIELD *fieldOf(FORMOBJ *o) { return o && FFisField(o) ? FFfield(o) : nullptr; }

bool tableMemo(const FORMFIELD *f) {
  return f->binding.kind == FR_FIELD && !f->binding.summaryOp && FFhasTableLink(f) &&
         FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO});
}

void deviceOf(FORMMGR *d, const RS2RECT *r, int32_t out[4]) {
  int32_t in[4] = {r->left, r->top, r->right, r->bottom};
  Rs2FormToDevice(d, out, in, 2);
}

} // namespace

extern "C" {

void JOVDRAWTEXT(FORMOBJ *object, uintptr_t dc, const char *text, const int32_t rect[4]) {
  if (!dc || !text || !rect || rect[2] <= rect[0] || rect[3] <= rect[1]) return;
  HDC h = reinterpret_cast<HDC>(dc);
  FORMMGR *d = FOdocumentOf(object);
  FORMFIELD *f = fieldOf(object);
  int32_t pt[2] = {0, kFontPoints * 20}, px[2];
  Rs2FormToDevice(d, px, pt, 1);
  HFONT font =
      CreateFont(-std::max<int32_t>(1, px[1]), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, kFontFace);
  HGDIOBJ old = font ? SelectObject(h, font) : nullptr;
  SetTextColor(h, (f ? f->font.colour : 0) & 0x00FFFFFF);
  SetBkMode(h, TRANSPARENT);
  uint16_t key = f && d && !(d->docFlags & DF_DESIGNMODE) ? uint16_t(f->textStyle & 3) : 0;
  if (f && (f->fieldFlags & FFF_MEMO)) key += KEY_MULTILINE;
  UINT how = DT_NOPREFIX;
  uint16_t align = key & 3;
  if (align == ALIGN_CENTRE) how |= DT_CENTER;
  if (align == ALIGN_RIGHT || align == ALIGN_RIGHT2) how |= DT_RIGHT;
  how |= key >= KEY_MULTILINE ? UINT(DT_WORDBREAK) : UINT(DT_SINGLELINE | DT_VCENTER);
  RECT r{rect[0], rect[1], rect[2], rect[3]};
  int saved = SaveDC(h);
  IntersectClipRect(h, r.left, r.top, r.right, r.bottom);
  DrawText(h, text, -1, &r, how);
  RestoreDC(h, saved);
  if (old) SelectObject(h, old);
  if (font) DeleteObject(font);
}

void JOVDRAWMEMO(FORMOBJ *field, FORMOBJ *, uintptr_t dc, const RS2RECT *rect) {
  FORMFIELD *f = fieldOf(field);
  FORMMGR *d = f ? FFdocument(f) : nullptr;
  if (!f || !d || !dc || !rect) return;
  char text[FF_MEMOPREVIEW] = "";
  if (!tableMemo(f)) {
    // Unbound and calculated values show their whole text.
    FFgetValueText(field, text, sizeof text);
  } else {
    TABLELINK *l = f->binding.link;
    uint16_t e = 0;
    bool inRecord = !FMISXBASE(l) && l->fields && l->fields[f->binding.field - 1].units1 > 1;
    if (inRecord)
      e = l->record ? FPGETMEMOTUPLE(l, f->binding.field, l->record, text) : uint16_t{FMERR_NOTHING};
    else
      FMloadString(IDS_MEMOMARK, text, sizeof text);
    text[sizeof text - 1] = 0;
    size_t n = std::strlen(text);
    if (!e && n >= 1 && n <= FF_MEMOMARK_MAX) std::strcat(text, kMoreMark);
  }
  if (!*text) return;
  int32_t dev[4];
  deviceOf(d, rect, dev);
  FFtellDrawnText(field, text);
  JOVDRAWTEXT(field, dc, text, dev);
}

void JOVDRAWMEMOEXIT(FORMOBJ *field) {
  FORMFIELD *f = fieldOf(field);
  if (!f) return;
  // The memo painter draws without an object of its own: only the marks
  // of a drawing are left to clear.
  JOVafterClose(field);
}

} // extern "C"
