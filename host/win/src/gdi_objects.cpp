// The GDI object table: pens, brushes, fonts, bitmaps, regions, palettes,
// the stock objects, and SelectObject / DeleteObject / GetObject.
//
// Handles are numbers from 0x40000 upwards, issued once and never reused
// during a run, so a stale handle cannot reach a newer object. Stock objects
// live for the whole run and refuse deletion. An object selected into a DC
// (or saved in a DC's SaveDC stack) refuses deletion too: the original
// platform left such a DC pointing at freed memory.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace cvgdi {
namespace {

// Shared state behind all the functions here. `objs` owns each object through its unique_ptr, so
// the raw pointers handed out by object() are borrowed and die when DeleteObject erases the entry.
// `next` only grows, which is what keeps handles unique.
struct Table {
  std::map<uintptr_t, std::unique_ptr<GdiObj>> objs;
  uintptr_t next = 0x40000;
  // Indexed by the stock constants; an index that initStock does not fill stays null, and
  // stockObject passes that null on.
  HGDIOBJ stock[SYSTEM_FIXED_FONT + 1] = {};
  HGDIOBJ defaultBitmap = nullptr;
};

Table &table() {
  static Table t;
  return t;
}

// The flag set here is what DeleteObject and SetPaletteEntries test before they refuse.
HGDIOBJ makeStock(std::unique_ptr<GdiObj> o) {
  o->stock = true;
  return addObject(std::move(o));
}

std::unique_ptr<GdiObj> penObj(int style, int width, COLORREF c) {
  auto o = std::make_unique<GdiObj>();
  o->type = OBJ_PEN;
  o->pen.lopnStyle = UINT(style);
  o->pen.lopnWidth = POINT{width, 0};
  o->pen.lopnColor = c;
  return o;
}

// `hatch` depends on the style: the hatch index for BS_HATCHED, the source bitmap's handle for
// BS_PATTERN, 0 for the others.
std::unique_ptr<GdiObj> brushObj(UINT style, COLORREF c, LONG_PTR hatch) {
  auto o = std::make_unique<GdiObj>();
  o->type = OBJ_BRUSH;
  o->brush.lb.lbStyle = style;
  o->brush.lb.lbColor = c;
  o->brush.lb.lbHatch = hatch;
  return o;
}

std::unique_ptr<GdiObj> fontObj(int height, int weight, BYTE pitch, BYTE charset, const char *face) {
  auto o = std::make_unique<GdiObj>();
  o->type = OBJ_FONT;
  o->font.lfHeight = height;
  o->font.lfWeight = weight;
  o->font.lfPitchAndFamily = pitch;
  o->font.lfCharSet = charset;
  std::strncpy(o->font.lfFaceName, face, LF_FACESIZE - 1);
  return o;
}

void initStock() {
  Table &t = table();
  // The WHITE_BRUSH slot doubles as the "already done" mark. It is filled first, so a nested call
  // during setup would return here with the later slots still null.
  if (t.stock[WHITE_BRUSH]) return;
  t.stock[WHITE_BRUSH] = makeStock(brushObj(BS_SOLID, RGB(255, 255, 255), 0));
  t.stock[LTGRAY_BRUSH] = makeStock(brushObj(BS_SOLID, RGB(192, 192, 192), 0));
  t.stock[GRAY_BRUSH] = makeStock(brushObj(BS_SOLID, RGB(128, 128, 128), 0));
  t.stock[DKGRAY_BRUSH] = makeStock(brushObj(BS_SOLID, RGB(64, 64, 64), 0));
  t.stock[BLACK_BRUSH] = makeStock(brushObj(BS_SOLID, RGB(0, 0, 0), 0));
  t.stock[NULL_BRUSH] = makeStock(brushObj(BS_NULL, 0, 0));
  t.stock[WHITE_PEN] = makeStock(penObj(PS_SOLID, 0, RGB(255, 255, 255)));
  t.stock[BLACK_PEN] = makeStock(penObj(PS_SOLID, 0, RGB(0, 0, 0)));
  t.stock[NULL_PEN] = makeStock(penObj(PS_NULL, 0, 0));
  // The system's fonts at VGA resolution.
  t.stock[OEM_FIXED_FONT] =
      makeStock(fontObj(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, OEM_CHARSET, "Terminal"));
  t.stock[ANSI_FIXED_FONT] =
      makeStock(fontObj(13, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, "Courier"));
  t.stock[ANSI_VAR_FONT] =
      makeStock(fontObj(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "MS Sans Serif"));
  t.stock[SYSTEM_FONT] = makeStock(fontObj(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "System"));
  t.stock[DEVICE_DEFAULT_FONT] =
      makeStock(fontObj(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "System"));
  t.stock[SYSTEM_FIXED_FONT] =
      makeStock(fontObj(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, "Fixedsys"));
  {
    auto o = std::make_unique<GdiObj>();
    o->type = OBJ_PAL;
    // The order matters: resolveColor uses the position as the colour index, and entry 0 is its
    // fallback.
    static const BYTE def[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                    {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                    {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (auto &e : def) o->pal.entries.push_back(PALETTEENTRY{e[0], e[1], e[2], 0});
    t.stock[DEFAULT_PALETTE] = makeStock(std::move(o));
  }
  {
    auto o = std::make_unique<GdiObj>();
    o->type = OBJ_BITMAP;
    o->bitmap = std::make_shared<Bitmap>();
    o->bitmap->pm = Pixmap(1, 1, true, 0);
    // Kept in its own field because no stock index refers to it; it still carries the stock flag,
    // so it cannot be deleted.
    t.defaultBitmap = makeStock(std::move(o));
  }
}

} // namespace

// Null for an unknown or deleted handle, and for a null one, since numbering starts at 0x40000. Do
// not keep the pointer across a DeleteObject of the same handle.
GdiObj *object(HGDIOBJ h) {
  initStock();
  auto &m = table().objs;
  auto it = m.find(reinterpret_cast<uintptr_t>(h));
  return it == m.end() ? nullptr : it->second.get();
}

GdiObj *object(HGDIOBJ h, DWORD type) {
  GdiObj *o = object(h);
  return o && o->type == type ? o : nullptr;
}

// Does not call initStock, so an object created before the first lookup takes 0x40000 and the
// stock objects get later numbers. Stock handle values therefore depend on call order and must be
// fetched, not assumed.
HGDIOBJ addObject(std::unique_ptr<GdiObj> obj) {
  Table &t = table();
  uintptr_t id = t.next++;
  t.objs[id] = std::move(obj);
  return reinterpret_cast<HGDIOBJ>(id);
}

Bitmap *bitmapOf(HBITMAP h) {
  GdiObj *o = object(h, OBJ_BITMAP);
  return o ? o->bitmap.get() : nullptr;
}

HGDIOBJ stockObject(int i) {
  initStock();
  if (i < 0 || i > SYSTEM_FIXED_FONT) return nullptr;
  return table().stock[i];
}

HBITMAP defaultBitmap() {
  initStock();
  return static_cast<HBITMAP>(table().defaultBitmap);
}

// The default palette of the original platform's VGA driver: the 20 static
// colours (the first 10 and the last 10 of a 256-entry system palette).
COLORREF resolveColor(COLORREF c) {
  // The top byte selects the kind of colour. 0x01 means a palette index in the low 16 bits:
  // 0x01000001 gives entry 1, RGB(128, 0, 0). For other values the top byte is just dropped, so
  // 0x020000FF becomes RGB(255, 0, 0).
  switch (c >> 24) {
  case 0x01: {
    GdiObj *p = object(stockObject(DEFAULT_PALETTE), OBJ_PAL);
    unsigned i = c & 0xFFFF;
    // An index past the end falls back to entry 0: with 20 entries, index 20 gives black.
    if (!p || i >= p->pal.entries.size()) i = 0;
    const PALETTEENTRY &e = p->pal.entries[i];
    return RGB(e.peRed, e.peGreen, e.peBlue);
  }
  default: return c & 0xFFFFFF;
  }
}

uint32_t colorPixel(COLORREF c, bool mono) {
  c = resolveColor(c);
  if (!mono) return toPixel(c);
  // Weighted brightness; the weights add up to 100, so the result stays within 0 to 255. Pure red
  // gives 7650 / 100 = 76 and turns black, pure green gives 15045 / 100 = 150 and turns white.
  unsigned lum = (GetRValue(c) * 30u + GetGValue(c) * 59u + GetBValue(c) * 11u) / 100u;
  return lum >= 128 ? 0xFFFFFF : 0;
}

// Negative sizes become 0 and leave `px` empty. `px` is sized from the members `w` and `h`, so the
// class must declare those two before it. The size_t casts keep the product from overflowing int.
Pixmap::Pixmap(int width, int height, bool isMono, uint32_t fill)
    : w(std::max(width, 0)), h(std::max(height, 0)), mono(isMono), px(size_t(w) * size_t(h), fill) {}

// The surface draws straight into `px` without a copy, four bytes per pixel even for mono maps.
// The caller destroys it, and the Pixmap must outlive it without `px` being reallocated.
cairo_surface_t *Pixmap::surface() {
  if (w <= 0 || h <= 0) return cairo_image_surface_create(CAIRO_FORMAT_RGB24, 0, 0);
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(px.data()), CAIRO_FORMAT_RGB24,
                                             w, h, w * 4);
}

bool objectSelected(HGDIOBJ h); // gdi_dc.cpp

} // namespace cvgdi

using namespace cvgdi;

extern "C" {

HGDIOBJ GetStockObject(int index) { return stockObject(index); }

HPEN CreatePen(int style, int width, COLORREF color) {
  // An unknown style becomes a solid pen instead of failing, and a negative width becomes 0.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
  return static_cast<HPEN>(addObject(penObj(style, width < 0 ? 0 : width, color)));
}

HPEN CreatePenIndirect(const LOGPEN *lp) {
  if (!lp) return nullptr;
  return CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(addObject(brushObj(BS_SOLID, color, 0)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // Unlike CreatePen, an unknown value fails here with null.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  return static_cast<HBRUSH>(addObject(brushObj(BS_HATCHED, color, hatch)));
}

// The brush keeps its own 8x8 copy of the bitmap's top-left corner (a
// smaller bitmap repeats), so the bitmap may be deleted afterwards.
HBRUSH CreatePatternBrush(HBITMAP bmp) {
  Bitmap *b = bitmapOf(bmp);
  if (!b || b->pm.w <= 0 || b->pm.h <= 0) return nullptr;
  // lbHatch keeps the source handle only so that GetObject can report it; the pixels come from the
  // copy in `pattern`, even after that bitmap is deleted.
  auto o = brushObj(BS_PATTERN, 0, reinterpret_cast<LONG_PTR>(bmp));
  // The copy keeps the source's mono flag. The modulo below does the repeating: for a bitmap 3
  // pixels wide, x = 7 reads column 1.
  auto pat = std::make_shared<Pixmap>(8, 8, b->pm.mono, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pat->at(x, y) = b->pm.at(x % b->pm.w, y % b->pm.h);
  o->brush.pattern = pat;
  return static_cast<HBRUSH>(addObject(std::move(o)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH *lb) {
  if (!lb) return nullptr;
  // The style decides how lbHatch is read: as a hatch index or as a bitmap handle. Other styles
  // give null.
  switch (lb->lbStyle) {
  case BS_SOLID: return CreateSolidBrush(lb->lbColor);
  case BS_NULL: return static_cast<HBRUSH>(addObject(brushObj(BS_NULL, 0, 0)));
  case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
  case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
  default: return nullptr;
  }
}

HFONT CreateFontIndirect(const LOGFONT *lf) {
  if (!lf) return nullptr;
  auto o = std::make_unique<GdiObj>();
  o->type = OBJ_FONT;
  o->font = *lf;
  // The caller's name may fill the whole array without a terminator; such a name loses its last
  // character here.
  o->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(addObject(std::move(o)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeout, BYTE charset, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, LPCSTR face) {
  // Zeroed first, so a null `face` gives an empty name and a long one stays terminated after the
  // strncpy below.
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeout;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

HPALETTE CreatePalette(const LOGPALETTE *lp) {
  if (!lp) return nullptr;
  auto o = std::make_unique<GdiObj>();
  o->type = OBJ_PAL;
  // palPalEntry is a variable-length tail, so the caller's memory must really hold palNumEntries
  // entries.
  o->pal.entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return static_cast<HPALETTE>(addObject(std::move(o)));
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, LPPALETTEENTRY out) {
  GdiObj *o = object(pal, OBJ_PAL);
  if (!o) return 0;
  UINT n = UINT(o->pal.entries.size());
  // A null `out` asks for the size: the total is returned, whatever `start` and `count` say.
  if (!out) return n;
  if (start >= n) return 0;
  // The check above keeps n - start from wrapping. With 20 entries, start 15 and count 10 this
  // copies 5.
  count = std::min(count, n - start);
  std::copy_n(o->pal.entries.begin() + start, count, out);
  return count;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY *in) {
  GdiObj *o = object(pal, OBJ_PAL);
  // Refusing stock palettes keeps the colours that resolveColor reads fixed for the run. Entries
  // are only overwritten; the palette never grows.
  if (!o || o->stock || !in) return 0;
  UINT n = UINT(o->pal.entries.size());
  if (start >= n) return 0;
  count = std::min(count, n - start);
  std::copy_n(in, count, o->pal.entries.begin() + start);
  return count;
}

// Picks the smallest squared RGB distance; on a tie the lower index wins because the comparison is
// strict. In the default palette RGB(200, 200, 200) gives index 7, at distance 3 * 64 = 192, ahead
// of index 8 at 528. An unknown or empty palette gives CLR_INVALID.
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
  GdiObj *o = object(pal, OBJ_PAL);
  if (!o || o->pal.entries.empty()) return CLR_INVALID;
  c = resolveColor(c);
  UINT best = 0;
  long bestD = -1;
  for (UINT i = 0; i < o->pal.entries.size(); ++i) {
    const PALETTEENTRY &e = o->pal.entries[i];
    long dr = long(e.peRed) - GetRValue(c), dg = long(e.peGreen) - GetGValue(c),
         db = long(e.peBlue) - GetBValue(c);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

UINT GetSystemPaletteEntries(HDC, UINT start, UINT count, LPPALETTEENTRY out) {
  return GetPaletteEntries(static_cast<HPALETTE>(stockObject(DEFAULT_PALETTE)), start, count, out);
}

// Erasing frees the object at once, so both refusals must come first. Afterwards the handle simply
// no longer resolves.
BOOL DeleteObject(HGDIOBJ h) {
  GdiObj *o = object(h);
  if (!o || o->stock) return FALSE;
  if (objectSelected(h)) return FALSE;
  table().objs.erase(reinterpret_cast<uintptr_t>(h));
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ h) {
  // Objects are looked up before DCs. Of the DC kinds only Memory has its own answer; printer and
  // info DCs report OBJ_DC.
  if (GdiObj *o = object(h)) return o->type;
  if (DC *dc = dcOf(static_cast<HDC>(h))) return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
  return 0;
}

int GetObject(HGDIOBJ h, int size, void *out) {
  GdiObj *o = object(h);
  if (!o || size < 0) return 0;
  // With a null `out` this returns the full size needed; otherwise it copies at most `size` bytes
  // and returns the number copied, so a short buffer gets a truncated structure.
  auto give = [&](const void *p, int n) {
    if (!out) return n;
    n = std::min(n, size);
    std::memcpy(out, p, size_t(n));
    return n;
  };
  switch (o->type) {
  case OBJ_PEN: return give(&o->pen, int(sizeof(LOGPEN)));
  case OBJ_BRUSH: return give(&o->brush.lb, int(sizeof(LOGBRUSH)));
  case OBJ_FONT: return give(&o->font, int(sizeof(LOGFONT)));
  case OBJ_PAL: {
    // A palette yields only its entry count, as a WORD; the colours come from GetPaletteEntries.
    WORD n = WORD(o->pal.entries.size());
    return give(&n, int(sizeof(WORD)));
  }
  case OBJ_BITMAP: {
    BITMAP bm{};
    const Pixmap &pm = o->bitmap->pm;
    bm.bmWidth = pm.w;
    bm.bmHeight = pm.h;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = pm.mono ? 1 : 24;
    // Rows are reported rounded up to 16 bits: 17 mono pixels give 4 bytes, 5 colour pixels give
    // 15 rounded to 16. These figures do not describe `px`, which holds 32 bits per pixel.
    bm.bmWidthBytes = pm.mono ? ((pm.w + 15) / 16) * 2 : ((pm.w * 3 + 1) / 2) * 2;
    return give(&bm, int(sizeof(BITMAP)));
  }
  default: return 0;
  }
}

// Only tells whether the handle exists; the object is left unchanged.
BOOL UnrealizeObject(HGDIOBJ h) { return object(h) != nullptr; }

} // extern "C"
