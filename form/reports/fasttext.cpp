// The FastText class (class id 46): its slots (create, destroy, clone,
// draw, properties, inner rectangle, report output with the split over
// pages, continuation records) and the measuring and rendering of its
// text through FTwrapText. The FT services that fill it from a field are
// fasttext_services.cpp.
//
// Output: a text that fits the rest of the page is placed whole; one that
// does not is split at the last line that fits, and the continuation
// record carries the piece's bounds to the next page, whose piece starts
// exactly where this one ended. Not even one line fitting answers
// FMERR_NOFIT (try the next page) and leaves no output behind.
#include "fmfasttext.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmplace.h"
#include "fmservices.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// Turns a FastText template into output copies and puts their text on a device.
// FastText_instantiate clones the template, inserts the clone, measures its text and, when that is
// too high, cuts it with a second, fitting measurement. Measuring and drawing share one font and
// FTwrapText, so lines break alike in both as long as the mapping and width agree. The flags word
// steers this: FTF_MEMO with FTF_LOADED decides whether text must first be read, and FTF_PIECE
// limits drawing to pieceStart..pieceEnd. Device work needs a DC and the font selected before any
// extent is taken.
template <class F> F parent(int slot) { return Rs2ParentSlot<F>(&FastTextClass, slot); }
FMFASTTEXT *ft(void *o) { return static_cast<FMFASTTEXT *>(o); }

constexpr int kFontPoints = 10;
constexpr const char *kFontFace = "Liberation Sans";

// ---- fonts and device rectangles ----------------------------------------------------------

struct FontScope {
  HDC dc;
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
  FontScope(HDC h, FORMMGR *d) : dc(h) {
    // Ten points are 200 twips, which the document's mapping turns into device units; without a
    // document the height stays 13.
    int32_t pt[2] = {0, kFontPoints * 20}, px[2] = {0, 13};
    if (d) Rs2FormToDevice(d, px, pt, 1);
    // A negative height asks GDI for character height rather than cell height. The minimum of 1
    // matters because a height of 0 would make GDI pick a default size.
    font = CreateFont(-std::max<int32_t>(1, px[1]), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, kFontFace);
    if (font) old = SelectObject(dc, font);
  }
  ~FontScope() {
    // The old font goes back first: a font still selected in a DC must not be deleted.
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
  }
};

// FTRECT holds 16-bit coordinates, so values are clamped instead of wrapping round: 40000 becomes
// 32767, not a negative number.
FTRECT toFt(const int32_t r[4]) {
  auto c = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); };
  return FTRECT{c(r[0]), c(r[1]), c(r[2]), c(r[3])};
}

// The field the text shows: its source, or the design object that made it.
const FORMOBJ *sourceOf(const FMFASTTEXT *t) { return t->source ? t->source : t->obj.ownerObj; }

// Text objects always wrap; otherwise only a source that is a field with the memo flag does. With
// no source, or one that is not a field, the text is a single line.
bool wraps(const FMFASTTEXT *t) {
  if (t->flags & FTF_TEXTOBJECT) return true;
  const FORMOBJ *src = sourceOf(t);
  bool field = src && Rs2Head(src)->cls && Rs2IsKindOf(Rs2Head(src)->cls, &FieldClass);
  auto *f = field ? reinterpret_cast<const FORMFIELD *>(src) : nullptr;
  return f && (f->fieldFlags & FFF_MEMO);
}

uint16_t wrapFlags(const FMFASTTEXT *t, bool measure) {
  uint16_t f = FTW_WRAP | FTW_NOPREFIX;
  if (t->alignment == FT_ALIGN_CENTRE) f |= FTW_CENTRE;
  if (t->alignment == FT_ALIGN_RIGHT) f |= FTW_RIGHT;
  if (measure) f |= FTW_MEASURE;
  return f;
}

// Start of the text to show, or null when there is none. A memo not yet read is loaded here, so
// the first measuring or drawing can cause a table read. The pointer belongs to the object and is
// invalid once the text is replaced.
const char *pieceText(FMFASTTEXT *t) {
  if ((t->flags & FTF_MEMO) && !(t->flags & FTF_LOADED)) FTloadMemoText(&t->obj, nullptr);
  if (!t->text) return nullptr;
  int32_t len = static_cast<int32_t>(std::strlen(t->text));
  // Clamped to the present length, so a piece start beyond a shorter text yields an empty string
  // rather than a pointer past its end.
  int32_t start = (t->flags & FTF_PIECE) ? std::clamp<int32_t>(t->pieceStart, 0, len) : 0;
  return t->text + start;
}

// Character count for FTwrapText, where -1 means up to the terminating zero. The parameter is 16
// bits wide, hence the cap at 32767.
int16_t pieceLength(FMFASTTEXT *t) {
  if (!(t->flags & FTF_PIECE) || !t->text) return -1;
  return static_cast<int16_t>(std::clamp<int32_t>(t->pieceEnd - t->pieceStart, 0, 32767));
}

// The single-line text: measured to its extent, or drawn aligned in the rectangle.
int32_t singleLine(FMFASTTEXT *t, HDC dc, FTRECT *r, const char *text, int16_t len, bool measure) {
  int n = len < 0 ? int(std::strlen(text)) : len;
  SIZE sz{0, 0};
  GetTextExtentPoint(dc, text, n, &sz);
  if (measure) {
    r->right = static_cast<int16_t>(std::min<int32_t>(r->left + sz.cx, 32767));
    r->bottom = static_cast<int16_t>(std::min<int32_t>(r->top + sz.cy, 32767));
    return sz.cy;
  }
  int32_t x = r->left;
  // Centred, a 40 unit text in a rectangle from 0 to 100 starts at 30. A text wider than the
  // rectangle starts left of it and is clipped on both sides.
  if (t->alignment == FT_ALIGN_CENTRE) x = r->left + (r->right - r->left - sz.cx) / 2;
  if (t->alignment == FT_ALIGN_RIGHT) x = r->right - sz.cx;
  RECT clip{r->left, r->top, r->right, r->bottom};
  ExtTextOut(dc, x, r->top, ETO_CLIPPED, &clip, text, UINT(n), nullptr);
  return sz.cy;
}

} // namespace

// Returns the text height in device units. With measure set nothing is drawn and rect is changed
// instead: a single line sets right and bottom, a wrapped text only bottom, so its width stays the
// width it was wrapped to.
int32_t FTrenderText(FORMOBJ *object, uintptr_t dcHandle, FTRECT *rect, uint16_t measure) {
  FMFASTTEXT *t = ft(object);
  HDC dc = reinterpret_cast<HDC>(dcHandle);
  if (!dc || !rect) return 0;
  FontScope font(dc, FOdocumentOf(object));
  const char *text = pieceText(t);
  if (!text || !*text) {
    // An empty text collapses the rectangle, so callers that convert it to a size get zero by
    // zero.
    if (measure) rect->right = rect->left, rect->bottom = rect->top;
    return 0;
  }
  if (!measure) {
    // The high byte of a COLORREF is not part of the RGB value and is masked off.
    SetTextColor(dc, t->font.colour & 0x00FFFFFF);
    SetBkMode(dc, TRANSPARENT);
  }
  int16_t len = pieceLength(t);
  if (!wraps(t)) return singleLine(t, dc, rect, text, len, measure);
  // Extra character spacing left in the DC would change the extents and so move the line breaks.
  SetTextCharacterExtra(dc, 0);
  uint16_t lines = 0;
  uint16_t h = FTwrapText(dcHandle, text, len, rect, wrapFlags(t, measure), nullptr, 0, &lines);
  if (measure) t->lineCount = lines;
  return h;
}

namespace {

// Rectangle of the text in device units: the object's width inside its
// frame, `limit` twips high.
void textRect(FMFASTTEXT *t, FORMMGR *d, int32_t limit, int32_t dev[4]) {
  RS2RECT r{0, 0, t->obj.head.width, limit};
  FOBINNERBOX(t, &r, t->frame);
  int32_t in[4] = {r.left, r.top, r.right, r.bottom};
  Rs2FormToDevice(d, dev, in, 2);
}

// Height of one line in form units. The caller must have the text font selected. An empty text is
// measured by a blank, so it still has a line height.
int32_t oneLineHeight(HDC dc, FORMMGR *d, const char *text) {
  SIZE sz{0, 0};
  GetTextExtentPoint(dc, text && *text ? text : " ", 1, &sz);
  int32_t dev[2] = {0, sz.cy}, tw[2];
  Rs2DeviceToForm(d, tw, dev, 1);
  return tw[1];
}

void sizeToTwips(FORMMGR *d, const FTRECT &r, int32_t size[2]) {
  int32_t dev[2] = {r.right - r.left, r.bottom - r.top}, tw[2];
  Rs2DeviceToForm(d, tw, dev, 1);
  size[0] = tw[0], size[1] = tw[1];
}

} // namespace

// Measures the whole text, or the object's piece if it has one, and returns the height of one
// line. size receives width and height in form units. The height may exceed limit, since measuring
// without FTW_FIT does not stop at the rectangle's bottom; FastText_instantiate relies on that to
// see an overflow. Without a DC the size is zero and the result 0.
int32_t FTmeasureText(FORMOBJ *object, int32_t limit, int32_t size[2]) {
  FMFASTTEXT *t = ft(object);
  FORMMGR *d = FOdocumentOf(object);
  if (!d) return 0;
  HDC dc = reinterpret_cast<HDC>(FMGETDC(d));
  if (!dc) {
    FMRELEASEDC(d);
    if (size) size[0] = size[1] = 0;
    return 0;
  }
  int32_t dev[4];
  textRect(t, d, limit, dev);
  FTRECT r = toFt(dev);
  FTrenderText(object, reinterpret_cast<uintptr_t>(dc), &r, 1);
  if (size) sizeToTwips(d, r, size);
  int32_t line;
  {
    // FTrenderText has already put the old font back, so the font is selected again for the line
    // height. The block ends before the DC is released.
    FontScope font(dc, d);
    line = oneLineHeight(dc, d, pieceText(t));
  }
  if (wraps(t)) t->lineHeight = line;
  FMRELEASEDC(d);
  return line;
}

// Measures characters start to end, with size[1] as the height limit going in and the measured
// size coming out. When start equals end and cutOut is given, it works the other way round: it
// wraps from start, stops at the last line that fits the limit and stores in cutOut how many
// characters were used, counted from start.
int32_t FTmeasurePiece(FORMOBJ *object, int32_t start, int32_t end, int32_t size[2], uint16_t *cutOut) {
  FMFASTTEXT *t = ft(object);
  FORMMGR *d = FOdocumentOf(object);
  if (cutOut) *cutOut = 0;
  if (!d) return 0;
  if ((t->flags & FTF_MEMO) && !(t->flags & FTF_LOADED)) FTloadMemoText(object, nullptr);
  int32_t len = t->text ? static_cast<int32_t>(std::strlen(t->text)) : 0;
  start = std::clamp<int32_t>(start, 0, len);
  end = std::clamp<int32_t>(end, start, len);
  HDC dc = reinterpret_cast<HDC>(FMGETDC(d));
  int32_t line = 0;
  if (dc) {
    FontScope font(dc, d);
    int32_t dev[4];
    textRect(t, d, size ? size[1] : 0, dev);
    FTRECT r = toFt(dev);
    const char *text = t->text ? t->text + start : "";
    bool fitting = start == end && cutOut;
    uint16_t flags = static_cast<uint16_t>(wrapFlags(t, true) | (fitting ? FTW_FIT : 0));
    // Fitting has no known end, so it runs to the terminator and lets the height stop it.
    int16_t count = fitting ? int16_t(-1) : static_cast<int16_t>(std::min<int32_t>(end - start, 32767));
    uint16_t lines = 0;
    FTwrapText(reinterpret_cast<uintptr_t>(dc), text, count, &r, flags, fitting ? cutOut : nullptr, 0,
               &lines);
    t->lineCount = lines;
    if (size) sizeToTwips(d, r, size);
    line = oneLineHeight(dc, d, text);
  }
  if (wraps(t)) t->lineHeight = line;
  FMRELEASEDC(d);
  return line;
}

namespace {

// ---- slots ------------------------------------------------------------------------------------------

void *FastText_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = parent<RS2_CREATE>(FO_create)(self, ctx, a, b);
  if (!made) return nullptr;
  FMFASTTEXT *t = ft(made);
  t->obj.selFlags &= ~SEL_SELECTED;
  t->background = 0xFFFFFFFF;
  // FastText_destroy and the memo loading test the value's type, so it must be valid from the
  // start.
  Rs2InitValue(&t->value);
  t->obj.head.layoutFlags = 0;
  return made;
}

// The object owns its text and its memo handle; both are released before the parent's destroy
// runs.
int FastText_destroy(void *self) {
  FMFASTTEXT *t = ft(self);
  if (t->value.type == FT_VALUE_MEMOHANDLE) FTcloseMemoBlob(&t->value);
  SrvFree(t->text);
  t->text = nullptr;
  return parent<RS2_DESTROY>(FO_destroy)(self);
}

// Serves both the load and the save slot: nothing is read or written and success is reported.
uint16_t FastText_loadSave(void *, void *, uint16_t) { return 0; }

void *FastText_clone(void *self, uint16_t flags, void *target) {
  void *made = parent<RS2_CLONE>(FO_clone)(self, flags, target);
  if (!made) return nullptr;
  FMFASTTEXT *s = ft(self), *c = ft(made);
  c->background = s->background;
  c->frame = s->frame;
  c->fill = s->fill;
  c->font = s->font;
  c->alignment = s->alignment;
  // The clone gets neither the memo handle nor the memo text, so the flags that vouch for them
  // must not be copied.
  c->flags = s->flags & ~(FTF_BLOBOPEN | FTF_LOADED);
  // FTsetText frees the text it replaces, so whatever pointer the parent's clone left here has to
  // be cleared first.
  c->text = nullptr;
  if (!(s->flags & FTF_MEMO) && s->text && *s->text) FTsetText(&c->obj, s->text);
  Rs2InitValue(&c->value);
  c->pieceStart = s->pieceStart, c->pieceEnd = s->pieceEnd;
  c->lineHeight = s->lineHeight, c->lineCount = s->lineCount;
  // Storing the resolved source makes a copy of a copy still refer to the original field.
  c->source = const_cast<FORMOBJ *>(sourceOf(s));
  return made;
}

uint16_t FastText_draw(void *self, const RS2RECT *) {
  FMFASTTEXT *t = ft(self);
  FORMMGR *d = FOdocumentOf(self);
  if (!d || !d->dc) return 0;
  RS2RECT r;
  Rs2GetObjectFormRect(self, &r);
  HDC dc = reinterpret_cast<HDC>(d->dc);
  // Saves the DC state so that the clip, colour and background mode set below are undone by
  // RestoreDC.
  int saved = SaveDC(dc);
  FOBDRAWBOX(self, &r, t->background, FILLVALUE{t->fill.colour, t->fill.code, 0}, t->frame);
  RS2RECT inner = r;
  // Asked through the class slot rather than directly, so a derived class can supply its own inner
  // rectangle.
  if (auto in = Rs2Slot<FO_GETINNERRECT>(Rs2Head(self)->cls, FO_getInnerRect)) in(self, &inner);
  int32_t src[4] = {inner.left, inner.top, inner.right, inner.bottom}, dev[4];
  Rs2FormToDevice(d, dev, src, 2);
  IntersectClipRect(dc, dev[0], dev[1], dev[2], dev[3]);
  FTRECT fr = toFt(dev);
  FTrenderText(&t->obj, d->dc, &fr, 0);
  RestoreDC(dc, saved);
  return 0;
}

// Takes off this object's frame first, then lets the parent's slot adjust what is left.
void FastText_getInnerRect(void *self, RS2RECT *rect) {
  if (rect) FOBINNERBOX(self, rect, ft(self)->frame);
  if (auto p = parent<FO_GETINNERRECT>(FO_getInnerRect)) p(self, rect);
}

uint16_t FastText_setProperty(void *self, uint16_t prop, uint16_t flags, void *value) {
  FMFASTTEXT *t = ft(self);
  if (prop == 33) return FMERR_BADPROPERTY;
  if (!value) return parent<RS2_SETPROP>(FO_setProperty)(self, prop, flags, value);
  switch (prop) {
  case FFP_COLOR: t->background = *static_cast<const uint32_t *>(value); return 0;
  case FFP_PATTERN: t->fill = *static_cast<const FILLPATTERN *>(value); return 0;
  case FFP_FRAME: t->frame = *static_cast<const FRAMEVALUE *>(value); return 0;
  case FFP_FONT: t->font = *static_cast<const FIELDFONT *>(value); return 0;
  // Replaces the whole word, including state bits such as FTF_LOADED and FTF_PIECE.
  case FTP_FLAGS: t->flags = *static_cast<const uint16_t *>(value); return 0;
  default: return parent<RS2_SETPROP>(FO_setProperty)(self, prop, flags, value);
  }
}

uint16_t FastText_getProperty(void *self, uint16_t prop, uint16_t flags, void *value) {
  FMFASTTEXT *t = ft(self);
  switch (prop) {
  case 33:
  case 97:
  case 139:
  case 141:
  case 144:
  case 187: return FMERR_BADPROPERTY;
  case FTP_TEXTVALUE: {
    if (!value) return FMERR_BADVALUE;
    auto *v = static_cast<FIELDVALUE *>(value);
    // Reports the text as it stands, without loading a memo; no text gives an empty string.
    return Rs2SetTextValue(v, t->text && *t->text ? t->text : "");
  }
  default: return parent<RS2_GETPROP>(FO_getProperty)(self, prop, flags, value);
  }
}

// ---- report output ------------------------------------------------------------------------------------

void freeCont(void *, FOLAYOUTENTRY *cont, uint16_t) { SrvFree(cont); }

// The record is one flat block without pointers to follow, so a byte copy is enough. The copy is
// released separately through freeCont.
FOLAYOUTENTRY *copyCont(void *, FOLAYOUTENTRY *cont) {
  if (!cont) return nullptr;
  auto *c = static_cast<FTCONTINUATION *>(SrvAlloc(sizeof(FTCONTINUATION)));
  if (c) std::memcpy(c, cont, sizeof(FTCONTINUATION));
  return reinterpret_cast<FOLAYOUTENTRY *>(c);
}

// Prefers the container's own insert slot and falls back to the plain insertion. Nonzero means the
// child was not inserted.
uint16_t insertInto(void *container, void *child) {
  auto insert = Rs2Slot<RS2_INSERTCHILD>(Rs2Head(container)->cls, FO_insertChild);
  return insert ? insert(container, child, 1, nullptr, 1) : Rs2InsertChild(container, child, nullptr);
}

int32_t textLength(const FMFASTTEXT *t) { return t->text ? static_cast<int32_t>(std::strlen(t->text)) : 0; }

// Places one page's copy. The caller owns what comes back in next, which stays null when nothing
// is carried over. Error exits after cloning destroy the copy.
uint16_t FastText_instantiate(void *self, FOLAYOUTENTRY *cont, int32_t avail, int32_t x, int32_t y,
                              void *container, void **copy, FOLAYOUTENTRY **next) {
  if (copy) *copy = nullptr;
  if (next) *next = nullptr;
  if (uint16_t e = CAN_INSTANTIATE(self, container, avail)) return e;
  FMFASTTEXT *s = ft(self);
  auto *previous = reinterpret_cast<FTCONTINUATION *>(cont);
  if ((s->flags & FTF_MEMO) && !(s->flags & FTF_LOADED)) FTloadMemoText(&s->obj, nullptr);
  auto *c = ft(FastText_clone(self, 1, container));
  if (!c) return SRVERR_NOMEM;
  s->obj.cloneLink = nullptr;
  // FastText_clone leaves out a memo's text, so it is copied from the template here.
  if (s->text && !c->text) FTsetText(&c->obj, s->text);
  // Continues where the last piece stopped: a record with pieceEnd 1200 makes this piece start at
  // character 1200.
  int32_t start = previous ? previous->pieceEnd : 0, len = textLength(s);
  RS2RECT at{x, y, x + s->obj.head.width, y + s->obj.head.height};
  Rs2SetObjectRect(c, &at);
  if (uint16_t e = insertInto(container, c)) {
    Rs2DestroyObject(c);
    return e;
  }
  int32_t size[2] = {s->obj.head.width, avail};
  int32_t line =
      start ? FTmeasurePiece(&c->obj, start, len, size, nullptr) : FTmeasureText(&c->obj, avail, size);
  if (line <= 0 && size[0] <= 0 && size[1] <= 0 && len > 0) {
    // No device to measure on: the object is placed as any other.
    Rs2DestroyObject(c);
    return FOinstantiate(self, cont, avail, x, y, container, copy, next);
  }
  // With 200 left and a line of 230, not even one line fits.
  if (line > avail) {
    Rs2DestroyObject(c);
    return FMERR_NOFIT;
  }
  int32_t pieceEnd = len;
  // Say 1000 is left and the text measures 2400: the limit is set to 1000 and the fitting call
  // returns a cut of, for instance, 350. The piece is then 0 to 350, and the next page starts at
  // 350. Single-line text is not split.
  if (size[1] > avail && wraps(s)) {
    size[1] = avail;
    uint16_t cut = 0;
    FTmeasurePiece(&c->obj, start, start, size, &cut);
    // At least one character is taken, so each page makes progress and the continuations come to
    // an end; the piece never runs past the text.
    pieceEnd = std::min<int32_t>(start + std::max<uint16_t>(cut, 1), len);
    auto *n = static_cast<FTCONTINUATION *>(SrvAlloc(sizeof(FTCONTINUATION)));
    if (!n) {
      Rs2DestroyObject(c);
      return SRVERR_NOMEM;
    }
    std::memset(n, 0, sizeof *n);
    n->pieceStart = start, n->pieceEnd = pieceEnd;
    if (next) *next = reinterpret_cast<FOLAYOUTENTRY *>(n);
    s->flags |= FTF_PIECE;
    s->pieceStart = start, s->pieceEnd = pieceEnd;
  }
  // Unsplit copies are marked as pieces too, with the bounds 0 to the full length when nothing
  // went before.
  c->flags |= FTF_PIECE;
  c->pieceStart = start, c->pieceEnd = pieceEnd;
  int32_t measured[2] = {s->obj.head.width, avail};
  // Measured again for the final bounds, because size may describe the whole remainder. This also
  // leaves the copy with the line count of its own piece.
  FTmeasurePiece(&c->obj, start, pieceEnd, measured, nullptr);
  uint16_t lf = s->obj.head.layoutFlags;
  bool split = pieceEnd < len;
  // A split piece takes all of avail. Otherwise OUT_FITHEIGHT only acts on a height below avail:
  // 400 of 1000 gives 400, while a text measuring exactly 1000 leaves the height as it was.
  if (split)
    c->obj.head.height = avail; // a piece fills the rest of its page
  else if ((lf & OUT_FITHEIGHT) && measured[1] > 0 && measured[1] < avail)
    c->obj.head.height = measured[1];
  if (lf & OUT_FITWIDTH) {
    if (measured[0] < c->obj.head.width || !wraps(s)) c->obj.head.width = measured[0];
  }
  if (copy) *copy = c;
  return 0;
}

// The cast drops the signature, so a function must match the type its slot is cast back to when
// called; the compiler does not check it.
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

// Fills the class's slots during static initialisation, through the constructor of g_install.
// Slots not listed are left as they are.
struct Install {
  Install() {
    OBJCLASS &c = FastTextClass;
    c.instanceSize = sizeof(FMFASTTEXT);
    c.slots[FO_create] = P(FastText_create);
    c.slots[FO_destroy] = P(FastText_destroy);
    c.slots[FO_load] = P(FastText_loadSave);
    c.slots[FO_save] = P(FastText_loadSave);
    c.slots[FO_clone] = P(FastText_clone);
    c.slots[FO_draw] = P(FastText_draw);
    c.slots[FO_setProperty] = P(FastText_setProperty);
    c.slots[FO_getProperty] = P(FastText_getProperty);
    c.slots[FO_getInnerRect] = P(FastText_getInnerRect);
    c.slots[FO_instantiate] = P(FastText_instantiate);
    c.slots[FO_freeContinuations] = P(freeCont);
    c.slots[FO_copyContinuations] = P(copyCont);
  }
} g_install;

} // namespace

// Also true for classes derived from FastText; null or an object without a class gives false. The
// FT services use it as the check before casting.
bool FTisFastText(const void *o) {
  return o && Rs2Head(o)->cls && Rs2IsKindOf(Rs2Head(o)->cls, &FastTextClass);
}
