// Device contexts: the DC table, creation and deletion, SaveDC/RestoreDC,
// attributes, mapping modes, the clip region and device capabilities.
//
// A DC's state (selected objects, colours, modes, mapping, clip region) is
// one DcState record, so SaveDC pushes a copy and RestoreDC pops back to
// the requested level (a negative level counts back from the top).
// Mapping uses exact dots-per-inch ratios for the fixed modes, e.g.
// MM_LOMETRIC maps 254 units onto LOGPIXELSY pixels with y growing upwards.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "gdi_internal.h"

namespace cvgdi {

HGDIOBJ stockObject(int i); // gdi_objects.cpp
HBITMAP defaultBitmap();

namespace {
// A handle is a key in this map, not a pointer, so the handle of a deleted DC is simply not found.
// Each DC sits in its own heap block, so a DC* from dcOf stays good while other DCs come and go,
// until its own record is erased.
struct DcTable {
  std::map<uintptr_t, std::unique_ptr<DC>> dcs;
  // newDc counts this up and nothing counts it down, so the number of a deleted DC is not handed
  // out again.
  uintptr_t next = 0x80000;
};
// The table is built on the first call, so it exists even when another file's static initialiser
// makes a DC.
DcTable &dcTable() {
  static DcTable t;
  return t;
}

// GetDeviceCaps reports this size for every DC it does not take for a printer, memory DCs
// included; deviceSize gives the real size of the surface.
constexpr int kScreenW = 1024, kScreenH = 768;
// Besides the resolution this is a mark: GetDeviceCaps tells an information DC for a printer from
// one for the display by comparing logPixels with it.
constexpr int kPrinterDpi = 300;
constexpr int kPageW = 2480, kPageH = 3508; // A4 at 300 dpi
constexpr int kPageMax = 30000;             // device pixels: 2.5 m at 300 dpi

// Tenths of a millimetre in printer pixels.
int tenthsToPixels(int tenths) { return int(std::lround(tenths * kPrinterDpi / 254.0)); }

// The page of a printer DC from the DEVMODE given to CreateDC: paper size,
// explicit width and length, then the orientation (when given, it turns
// the page to lie that way). Values out of range
// keep the default.
void applyDevMode(DC &dc, const DEVMODE *dm) {
  // CreateDC and CreateIC pass their init pointer straight through, so null is normal and keeps
  // the default page.
  if (!dm) return;
  // The work is done on copies that start from the page createDc has set. A field that is not
  // given keeps its default, and a refused size leaves the DC untouched.
  int w = dc.pageW, h = dc.pageH;
  if (dm->dmFields & DM_PAPERSIZE) switch (dm->dmPaperSize) {
    // Sizes are in tenths of a millimetre: 2159 * 300 / 254 = 2550 pixels and 2794 * 300 / 254 =
    // 3300.
    case DMPAPER_LETTER: w = tenthsToPixels(2159), h = tenthsToPixels(2794); break;
    case DMPAPER_LEGAL: w = tenthsToPixels(2159), h = tenthsToPixels(3556); break;
    case DMPAPER_A4: w = kPageW, h = kPageH; break;
    case DMPAPER_A5: w = tenthsToPixels(1480), h = tenthsToPixels(2100); break;
    default: break;
    }
  // Explicit sizes come after the paper size so that they override it, each on its own axis. Zero
  // or a negative value counts as not given.
  if ((dm->dmFields & DM_PAPERWIDTH) && dm->dmPaperWidth > 0) w = tenthsToPixels(dm->dmPaperWidth);
  if ((dm->dmFields & DM_PAPERLENGTH) && dm->dmPaperLength > 0) h = tenthsToPixels(dm->dmPaperLength);
  // One bad side rejects the whole request, orientation included. A length of 30000 tenths gives
  // 35433 pixels, over the limit, so the default width stays as well.
  if (w < 1 || h < 1 || w > kPageMax || h > kPageMax) return;
  if (dm->dmFields & DM_ORIENTATION) {
    // Any value other than DMORIENT_LANDSCAPE counts as portrait.
    bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
    // Swaps when the page does not yet lie the way asked: 2480 x 3508 becomes 3508 x 2480 for
    // landscape, while a page already wider than high stays as it is. A square page is the same
    // either way.
    if (landscape == (h > w)) std::swap(w, h);
  }
  dc.pageW = w, dc.pageH = h;
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. Rounding away from zero, as
// lround does, would shift the pixel grid where coordinates change sign.
int roundDiv(double v) { return int(std::floor(v + 0.5)); }

// Keeps one unit the same length on both axes (the smaller scale wins).
void fixIsotropic(DcState &s) {
  // The zero test guards the two divisions below. The mode test lets callers run this after any
  // change of extent without checking the mode themselves.
  if (s.mapMode != MM_ISOTROPIC || s.wExt.cx == 0 || s.wExt.cy == 0) return;
  double sx = std::fabs(double(s.vExt.cx) / s.wExt.cx);
  double sy = std::fabs(double(s.vExt.cy) / s.wExt.cy);
  // Just the viewport extent is trimmed; the window extent stays as the caller set it. With a
  // window of 100 x 100 and a viewport of 300 x 200 the scales are 3 and 2, so the viewport
  // becomes 200 x 200.
  if (sx > sy) {
    int v = roundDiv(std::fabs(double(s.wExt.cx)) * sy);
    // The size is worked out without a sign and the old sign put back, so an axis that runs
    // backwards still does.
    s.vExt.cx = s.vExt.cx < 0 ? -v : v;
  } else if (sy > sx) {
    int v = roundDiv(std::fabs(double(s.wExt.cy)) * sx);
    s.vExt.cy = s.vExt.cy < 0 ? -v : v;
  }
}

// Expects s.mapMode to hold the new mode already. The scalable modes fall through to default and
// keep their extents.
void setFixedExtents(DC &dc) {
  DcState &s = dc.s;
  int dpi = dc.logPixels;
  // Logical units to the inch. In MM_TWIPS at 300 dpi, 720 units are half an inch and so 150
  // pixels.
  int per = 0;
  switch (s.mapMode) {
  case MM_LOMETRIC: per = 254; break;
  case MM_HIMETRIC: per = 2540; break;
  case MM_LOENGLISH: per = 100; break;
  case MM_HIENGLISH: per = 1000; break;
  case MM_TWIPS: per = 1440; break;
  case MM_TEXT:
    s.wExt = {1, 1};
    s.vExt = {1, 1};
    return;
  default: return;
  }
  s.wExt = {per, per};
  // The negative height makes y grow upwards, so code that maps a rectangle must expect top and
  // bottom to change places.
  s.vExt = {dpi, -dpi};
}

// x goes in the low word and y in the high word, each cut to 16 bits, so -5 is stored as 0xFFFB.
// The callers below also return 0 for an unknown DC, which looks the same as the point (0, 0); the
// Ex functions tell the two apart.
DWORD pack(int x, int y) { return DWORD(MAKELONG(WORD(x), WORD(y))); }

} // namespace

// dc.kind must be set before this call, since it decides whether the DC gets a bitmap. The
// bitmap's selectedIn count is left to the caller; CreateCompatibleDC raises it.
void initDcDefaults(DC &dc) {
  dc.s.pen = static_cast<HPEN>(stockObject(BLACK_PEN));
  dc.s.brush = static_cast<HBRUSH>(stockObject(WHITE_BRUSH));
  dc.s.font = static_cast<HFONT>(stockObject(SYSTEM_FONT));
  dc.s.palette = static_cast<HPALETTE>(stockObject(DEFAULT_PALETTE));
  if (dc.kind == DcKind::Memory) dc.s.bitmap = defaultBitmap();
}

// The table takes ownership here, and the DC lives until deleteDcRecord erases it.
HDC newDc(std::unique_ptr<DC> dc) {
  DcTable &t = dcTable();
  uintptr_t id = t.next++;
  t.dcs[id] = std::move(dc);
  return reinterpret_cast<HDC>(id);
}

// Null for an unknown handle, and for a null one too, because ids start at 0x80000. The entry
// points below rely on this as their handle check.
DC *dcOf(HDC h) {
  auto &m = dcTable().dcs;
  auto it = m.find(reinterpret_cast<uintptr_t>(h));
  return it == m.end() ? nullptr : it->second.get();
}

void deleteDcRecord(HDC h) {
  DC *dc = dcOf(h);
  if (!dc) return;
  // This has to run while the record still exists, as it reads the bitmap handle from it.
  releaseDcObjects(*dc);
  dcTable().dcs.erase(reinterpret_cast<uintptr_t>(h));
}

// Gives back the count a memory DC holds on its selected bitmap, so that another DC can select it.
// Other kinds of DC hold no such count.
void releaseDcObjects(DC &dc) {
  if (dc.kind == DcKind::Memory) {
    auto unsel = [](HBITMAP b) {
      if (Bitmap *bm = bitmapOf(b)) bm->selectedIn = std::max(0, bm->selectedIn - 1);
    };
    unsel(dc.s.bitmap);
    dc.s.bitmap = nullptr;
    // Saved states are dropped without touching a count: SaveDC adds none, and RestoreDC moves the
    // count when a state comes back, so just the live state's bitmap is counted.
    dc.saved.clear();
  }
}

// Walks every DC, so it needs no counts for pens, brushes, fonts or palettes. Regions are not
// looked for, because a DC keeps its clip as a Region and not as a handle.
bool objectSelected(HGDIOBJ h) {
  for (auto &[id, dc] : dcTable().dcs) {
    auto in = [&](const DcState &s) {
      return s.pen == h || s.brush == h || s.font == h || s.palette == h || s.bitmap == h;
    };
    if (in(dc->s)) return true;
    // A handle in a saved state counts as selected, since RestoreDC can bring it back into use.
    for (auto &s : dc->saved)
      if (in(s)) return true;
  }
  return false;
}

SIZE deviceSize(DC &dc) {
  switch (dc.kind) {
  // The size follows the selected bitmap, so it changes with SelectObject.
  case DcKind::Memory: {
    Bitmap *b = bitmapOf(dc.s.bitmap);
    return b ? SIZE{b->pm.w, b->pm.h} : SIZE{0, 0};
  }
  case DcKind::Window: return windowDeviceSize(dc);
  case DcKind::Printer:
  case DcKind::Info: return SIZE{dc.pageW, dc.pageH};
  }
  return SIZE{0, 0};
}

// The area that exists before clipping, in device units; callers intersect it with the clip
// themselves. For a window it is the region windowTarget reports, not a plain box from (0, 0).
Region deviceBounds(DC &dc) {
  if (dc.kind == DcKind::Window) {
    Target t;
    windowTarget(dc, t);
    return t.vis;
  }
  SIZE sz = deviceSize(dc);
  return Region(RECT{0, 0, sz.cx, sz.cy});
}

// Takes off the window origin, scales, rounds, then adds the viewport origin, so moving the
// viewport does not change the rounding. In MM_LOMETRIC at 300 dpi with zero origins, (127, 127)
// gives (150, -150).
POINT toDevice(const DC &dc, int x, int y) {
  const DcState &s = dc.s;
  if (s.mapMode == MM_TEXT) return POINT{x - s.wOrg.x + s.vOrg.x, y - s.wOrg.y + s.vOrg.y};
  // Going to double before the multiplication keeps large coordinates from overflowing an int. A
  // zero extent yields 0 instead of a division by zero.
  double dx = s.wExt.cx ? double(x - s.wOrg.x) * s.vExt.cx / s.wExt.cx : 0;
  double dy = s.wExt.cy ? double(y - s.wOrg.y) * s.vExt.cy / s.wExt.cy : 0;
  return POINT{roundDiv(dx) + s.vOrg.x, roundDiv(dy) + s.vOrg.y};
}

// The inverse of toDevice up to rounding. In MM_LOMETRIC at 300 dpi the device columns 3 and 4
// give 2.54 and 3.39, and both become 3, so a round trip can move a point.
POINT toLogical(const DC &dc, int x, int y) {
  const DcState &s = dc.s;
  if (s.mapMode == MM_TEXT) return POINT{x - s.vOrg.x + s.wOrg.x, y - s.vOrg.y + s.wOrg.y};
  double lx = s.vExt.cx ? double(x - s.vOrg.x) * s.wExt.cx / s.vExt.cx : 0;
  double ly = s.vExt.cy ? double(y - s.vOrg.y) * s.wExt.cy / s.vExt.cy : 0;
  return POINT{roundDiv(lx) + s.wOrg.x, roundDiv(ly) + s.wOrg.y};
}

// For lengths, not positions: origins play no part and the result has no sign. A short length can
// round to 0, as 2 twips at 300 dpi do (0.42), so a caller that needs at least one pixel must
// clamp, as penOf does.
int scaleX(const DC &dc, int len) {
  if (dc.s.mapMode == MM_TEXT || dc.s.wExt.cx == 0) return std::abs(len);
  return roundDiv(std::fabs(double(len) * dc.s.vExt.cx / dc.s.wExt.cx));
}

int scaleY(const DC &dc, int len) {
  if (dc.s.mapMode == MM_TEXT || dc.s.wExt.cy == 0) return std::abs(len);
  return roundDiv(std::fabs(double(len) * dc.s.vExt.cy / dc.s.wExt.cy));
}

// Both corners are mapped, rather than one corner and a size, so rectangles that share a logical
// edge share the device edge. Sorting them afterwards copes with y growing upwards and with
// swapped arguments.
RECT toDeviceRect(const DC &dc, int l, int t, int r, int b) {
  POINT a = toDevice(dc, l, t), c = toDevice(dc, r, b);
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Finds the pixels a DC draws on. t.vis is in device units, and t.ox, t.oy are added to reach a
// place in the pixmap. A null t.pm means there is nothing to draw on, which the drawing functions
// must test before touching pixels.
Target targetOf(DC &dc) {
  Target t;
  switch (dc.kind) {
  case DcKind::Memory: {
    Bitmap *b = bitmapOf(dc.s.bitmap);
    if (!b) return t;
    t.pm = &b->pm;
    t.mono = b->pm.mono;
    t.vis = Region(RECT{0, 0, b->pm.w, b->pm.h});
    break;
  }
  case DcKind::Window:
    // A fresh Target is returned on failure, so nothing windowTarget may have filled in leaks out.
    if (!windowTarget(dc, t)) return Target{};
    break;
  case DcKind::Printer: {
    // Declared inside a function in cvgdi, this names cvgdi::printPage, so the definition must be
    // in that namespace.
    extern Pixmap *printPage(DC & dc);
    t.pm = printPage(dc);
    if (!t.pm) return Target{};
    t.vis = Region(RECT{0, 0, t.pm->w, t.pm->h});
    break;
  }
  // An information DC has no surface, so drawing on it changes nothing.
  case DcKind::Info: return t;
  }
  // The clip is kept in device units, like t.vis, so no mapping is needed here and a later change
  // of mapping mode does not move it.
  if (dc.s.clip) t.vis = t.vis & *dc.s.clip;
  return t;
}

} // namespace cvgdi

using namespace cvgdi;

extern "C" {

// Takes just the resolution from the given DC; colours, mapping and selected objects start at
// their defaults. A null handle is allowed, but one that is not in the table fails.
HDC CreateCompatibleDC(HDC hdc) {
  auto dc = std::make_unique<DC>();
  dc->kind = DcKind::Memory;
  if (hdc) {
    DC *ref = dcOf(hdc);
    if (!ref) return nullptr;
    dc->logPixels = ref->logPixels;
  }
  initDcDefaults(*dc);
  // SelectObject counts the old bitmap down when it is replaced, so the initial one has to be
  // counted up here to match.
  if (Bitmap *b = bitmapOf(dc->s.bitmap)) b->selectedIn++;
  return newDc(std::move(dc));
}

static HDC createDc(LPCSTR driver, LPCSTR device, bool info, const void *init) {
  auto dc = std::make_unique<DC>();
  std::string drv = driver ? driver : "", dev = device ? device : "";
  auto upper = [](std::string s) {
    // toupper is undefined for negative values, which a plain char can hold for letters outside
    // ASCII; the cast prevents that.
    for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  // "display" in any case, as driver or as device with no driver, means the screen. Every other
  // name gives a printer DC.
  if (upper(drv) == "DISPLAY" || (drv.empty() && upper(dev) == "DISPLAY")) {
    dc->kind = info ? DcKind::Info : DcKind::Window;
    dc->pageW = kScreenW;
    dc->pageH = kScreenH;
    dc->device = "DISPLAY";
  } else {
    dc->kind = info ? DcKind::Info : DcKind::Printer;
    dc->logPixels = kPrinterDpi;
    dc->pageW = kPageW;
    dc->pageH = kPageH;
    // Must follow the default page size above, because applyDevMode starts from it. The display
    // branch does not read init.
    applyDevMode(*dc, static_cast<const DEVMODE *>(init));
    dc->device = dev.empty() ? drv : dev;
  }
  initDcDefaults(*dc);
  return newDc(std::move(dc));
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const void *init) {
  return createDc(driver, device, false, init);
}

// The DC answers questions about the device, such as GetDeviceCaps, but targetOf gives it no
// pixels.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR, const void *init) {
  return createDc(driver, device, true, init);
}

BOOL DeleteDC(HDC hdc) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (dc->kind == DcKind::Window && dc->hwnd) return FALSE; // ReleaseDC/EndPaint own these
  // The job is ended first, while the handle can still be looked up.
  if (dc->kind == DcKind::Printer) AbortDoc(hdc);
  deleteDcRecord(hdc);
  return TRUE;
}

// The result is the depth after the push, starting at 1, and is the level to hand to RestoreDC to
// return to this state. 0 means failure.
int SaveDC(HDC hdc) {
  DC *dc = dcOf(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  int n = int(dc->saved.size());
  // With three states saved, -1 becomes level 3, the newest, and -3 becomes level 1.
  if (level < 0) level = n + 1 + level;
  if (level < 1 || level > n) return FALSE;
  HBITMAP before = dc->s.bitmap;
  // Copied before the resize, which destroys this record and every one above it. After RestoreDC
  // to level 1, no saved state is left.
  dc->s = dc->saved[size_t(level - 1)];
  dc->saved.resize(size_t(level - 1));
  // The selection count has to follow the bitmap that came back, or the one left behind would
  // still look taken.
  if (dc->kind == DcKind::Memory && before != dc->s.bitmap) {
    if (Bitmap *b = bitmapOf(before)) b->selectedIn = std::max(0, b->selectedIn - 1);
    if (Bitmap *b = bitmapOf(dc->s.bitmap)) b->selectedIn++;
  }
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  DC *dc = dcOf(hdc);
  if (!dc) return 0;
  // A memory DC made from a printer DC has 300 dpi too, but its kind keeps it from being treated
  // as a printer.
  bool printer = dc->logPixels == kPrinterDpi && (dc->kind == DcKind::Printer || dc->kind == DcKind::Info);
  int w = printer ? dc->pageW : kScreenW, h = printer ? dc->pageH : kScreenH;
  int dpi = dc->logPixels;
  switch (index) {
  case DRIVERVERSION: return 0x030A;
  case TECHNOLOGY: return printer ? DT_RASPRINTER : DT_RASDISPLAY;
  // Pixels to millimetres: the default page gives 2480 * 25.4 / 300 = 210.
  case HORZSIZE: return int(std::lround(w * 25.4 / dpi));
  case VERTSIZE: return int(std::lround(h * 25.4 / dpi));
  case HORZRES: return w;
  case VERTRES: return h;
  case BITSPIXEL: return 24;
  case PLANES: return 1;
  case NUMBRUSHES: return -1;
  case NUMPENS: return -1;
  case NUMMARKERS: return 0;
  case NUMFONTS: return 0;
  case NUMCOLORS: return -1;
  case PDEVICESIZE: return int(sizeof(DC));
  case CURVECAPS: return 0xFF;
  case LINECAPS: return 0xFE;
  case POLYGONALCAPS: return 0xFF;
  case TEXTCAPS: return 0x7FFF;
  case CLIPCAPS: return 1;
  case RASTERCAPS:
    return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
           RC_STRETCHBLT | RC_STRETCHDIB | (printer ? RC_BANDING : RC_FLOODFILL);
  case ASPECTX: return 36;
  case ASPECTY: return 36;
  // The length of the diagonal of the two values above: the root of 36² + 36² is about 51.
  case ASPECTXY: return 51;
  case LOGPIXELSX: return dpi;
  case LOGPIXELSY: return dpi;
  case SIZEPALETTE: return 0;
  case NUMRESERVED: return 20;
  case COLORRES: return 24;
  // Equal to HORZRES, and the offsets below are 0, so the whole page is printable with no margin.
  case PHYSICALWIDTH: return printer ? w : 0;
  case PHYSICALHEIGHT: return printer ? h : 0;
  case PHYSICALOFFSETX: return 0;
  case PHYSICALOFFSETY: return 0;
  default: return 0;
  }
}

// The object's own type decides which slot it goes into. The old handle comes back so the caller
// can reselect it later; null means nothing changed.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  DC *dc = dcOf(hdc);
  GdiObj *o = object(h);
  if (!dc || !o) return nullptr;
  HGDIOBJ old = nullptr;
  switch (o->type) {
  case OBJ_PEN:
    old = dc->s.pen;
    dc->s.pen = static_cast<HPEN>(h);
    break;
  case OBJ_BRUSH:
    old = dc->s.brush;
    dc->s.brush = static_cast<HBRUSH>(h);
    break;
  case OBJ_FONT:
    old = dc->s.font;
    dc->s.font = static_cast<HFONT>(h);
    break;
  case OBJ_PAL:
    old = dc->s.palette;
    dc->s.palette = static_cast<HPALETTE>(h);
    break;
  case OBJ_BITMAP: {
    if (dc->kind != DcKind::Memory) return nullptr;
    Bitmap *b = o->bitmap.get();
    // Has to come before the next test, since a bitmap already selected here has a count above
    // zero and would be refused.
    if (h == dc->s.bitmap) return h;
    if (!o->stock && b->selectedIn > 0) return nullptr; // one DC at a time
    old = dc->s.bitmap;
    // The old bitmap is released just after the new one has passed its tests, so a refused call
    // leaves the selection as it was.
    if (Bitmap *ob = bitmapOf(dc->s.bitmap)) ob->selectedIn = std::max(0, ob->selectedIn - 1);
    b->selectedIn++;
    dc->s.bitmap = static_cast<HBITMAP>(h);
    break;
  }
  // A region becomes the clip, and the result is its complexity code cast to a handle, not a
  // previous object.
  case OBJ_REGION: {
    int r = SelectClipRgn(hdc, static_cast<HRGN>(h));
    return reinterpret_cast<HGDIOBJ>(intptr_t(r));
  }
  default: return nullptr;
  }
  return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DC *dc = dcOf(hdc);
  if (!dc) return nullptr;
  switch (type) {
  case OBJ_PEN: return dc->s.pen;
  case OBJ_BRUSH: return dc->s.brush;
  case OBJ_FONT: return dc->s.font;
  case OBJ_PAL: return dc->s.palette;
  case OBJ_BITMAP: return dc->s.bitmap;
  default: return nullptr;
  }
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  DC *dc = dcOf(hdc);
  if (!dc || !object(pal, OBJ_PAL)) return nullptr;
  HPALETTE old = dc->s.palette;
  dc->s.palette = pal;
  return old;
}

// Pixels hold their colours directly and SIZEPALETTE is 0, so there are no device entries to
// remap.
UINT RealizePalette(HDC hdc) { return dcOf(hdc) ? 0 : UINT(-1); }

// Defines a setter that returns the old value and a getter. Neither checks the value, so
// attributes with a limited range are written out by hand below; "bad" is what an unknown DC
// returns.
#define DC_ATTR(type, Set, Get, field, bad)                                                                  \
  type Set(HDC hdc, type v) {                                                                                \
    DC *dc = dcOf(hdc);                                                                                      \
    if (!dc) return bad;                                                                                     \
    type old = dc->s.field;                                                                                  \
    dc->s.field = v;                                                                                         \
    return old;                                                                                              \
  }                                                                                                          \
  type Get(HDC hdc) {                                                                                        \
    DC *dc = dcOf(hdc);                                                                                      \
    return dc ? dc->s.field : bad;                                                                           \
  }

// Colours are kept as COLORREFs and turned into pixels when used, so the same setting suits colour
// and monochrome bitmaps.
DC_ATTR(COLORREF, SetTextColor, GetTextColor, text, CLR_INVALID)
DC_ATTR(COLORREF, SetBkColor, GetBkColor, bk, CLR_INVALID)
DC_ATTR(UINT, SetTextAlign, GetTextAlign, align, 0)
DC_ATTR(int, SetTextCharacterExtra, GetTextCharacterExtra, charExtra, 0x8000)

int SetBkMode(HDC hdc, int mode) {
  DC *dc = dcOf(hdc);
  if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = dc->s.bkMode;
  dc->s.bkMode = mode;
  return old;
}
int GetBkMode(HDC hdc) {
  DC *dc = dcOf(hdc);
  return dc ? dc->s.bkMode : 0;
}

int SetROP2(HDC hdc, int mode) {
  DC *dc = dcOf(hdc);
  if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
  int old = dc->s.rop2;
  dc->s.rop2 = mode;
  return old;
}
int GetROP2(HDC hdc) {
  DC *dc = dcOf(hdc);
  return dc ? dc->s.rop2 : 0;
}

int SetPolyFillMode(HDC hdc, int mode) {
  DC *dc = dcOf(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  int old = dc->s.polyFill;
  dc->s.polyFill = mode;
  return old;
}
int GetPolyFillMode(HDC hdc) {
  DC *dc = dcOf(hdc);
  return dc ? dc->s.polyFill : 0;
}

int SetStretchBltMode(HDC hdc, int mode) {
  DC *dc = dcOf(hdc);
  if (!dc || mode < BLACKONWHITE || mode > 4) return 0;
  int old = dc->s.stretchMode;
  dc->s.stretchMode = mode;
  return old;
}
int GetStretchBltMode(HDC hdc) {
  DC *dc = dcOf(hdc);
  return dc ? dc->s.stretchMode : 0;
}

int SetTextJustification(HDC hdc, int breakExtra, int breakCount) {
  DC *dc = dcOf(hdc);
  if (!dc) return 0;
  // A count of 0 or less switches justification off by clearing both fields; a negative extra is
  // kept if the count is positive.
  dc->s.breakExtra = breakCount > 0 ? breakExtra : 0;
  dc->s.breakCount = breakCount > 0 ? breakCount : 0;
  return 1;
}

DWORD SetBrushOrg(HDC hdc, int x, int y) {
  POINT old{0, 0};
  if (!SetBrushOrgEx(hdc, x, y, &old)) return 0;
  return pack(old.x, old.y);
}
DWORD GetBrushOrg(HDC hdc) {
  DC *dc = dcOf(hdc);
  return dc ? pack(dc->s.brushOrg.x, dc->s.brushOrg.y) : 0;
}
// The origin is stored as given, without passing through the mapping.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.brushOrg;
  dc->s.brushOrg = POINT{x, y};
  return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, LPPOINT pt) {
  DC *dc = dcOf(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->s.brushOrg;
  return TRUE;
}

COLORREF GetNearestColor(HDC hdc, COLORREF c) {
  DC *dc = dcOf(hdc);
  if (!dc) return CLR_INVALID;
  Target t = targetOf(*dc);
  // The round trip through the pixel format shows what the surface would really hold; on a
  // monochrome one that is black or white.
  return toColorref(colorPixel(c, t.mono));
}

DWORD GetDCOrg(HDC hdc) {
  DC *dc = dcOf(hdc);
  if (!dc) return 0;
  Target t = targetOf(*dc);
  return pack(t.ox, t.oy);
}

// --- mapping ---------------------------------------------------------------

int SetMapMode(HDC hdc, int mode) {
  DC *dc = dcOf(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = dc->s.mapMode;
  if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
    // Entering a scalable mode keeps the scale of the current mode
    // (MM_TEXT gives 1:1); MM_ISOTROPIC then evens out the axes.
    if (old == MM_TEXT) {
      dc->s.wExt = {1, 1};
      dc->s.vExt = {1, 1};
    }
    // The mode is set first because fixIsotropic reads it. Origins survive each change of mode.
    dc->s.mapMode = mode;
    fixIsotropic(dc->s);
  } else {
    dc->s.mapMode = mode;
    setFixedExtents(*dc);
  }
  return old;
}
int GetMapMode(HDC hdc) {
  DC *dc = dcOf(hdc);
  return dc ? dc->s.mapMode : 0;
}

// Works in every mapping mode, unlike the extents: toDevice subtracts this origin in MM_TEXT too.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.wOrg;
  dc->s.wOrg = {x, y};
  return TRUE;
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT pt) {
  DC *dc = dcOf(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->s.wOrg;
  return TRUE;
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.vOrg;
  dc->s.vOrg = {x, y};
  return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT pt) {
  DC *dc = dcOf(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->s.vOrg;
  return TRUE;
}
// Sets the window or viewport extent of a DC: only the scalable mapping
// modes take one, and neither extent may be 0.
static BOOL setExtent(HDC hdc, SIZE cvgdi::DcState::*extent, int x, int y, LPSIZE old) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.*extent;
  // Fixed modes report success and hand out the old extent, but change nothing.
  if (dc->s.mapMode != MM_ISOTROPIC && dc->s.mapMode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  dc->s.*extent = {x, y};
  // Each call trims the viewport, so in MM_ISOTROPIC the order matters. Coming from MM_TEXT,
  // window 300 x 200 and then viewport 300 x 200 keeps 300 x 200; the other order first trims the
  // viewport to 200 x 200 and then to 200 x 133.
  fixIsotropic(dc->s);
  return TRUE;
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) {
  return setExtent(hdc, &cvgdi::DcState::wExt, x, y, old);
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE sz) {
  DC *dc = dcOf(hdc);
  if (!dc || !sz) return FALSE;
  *sz = dc->s.wExt;
  return TRUE;
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) {
  return setExtent(hdc, &cvgdi::DcState::vExt, x, y, old);
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE sz) {
  DC *dc = dcOf(hdc);
  if (!dc || !sz) return FALSE;
  *sz = dc->s.vExt;
  return TRUE;
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.wOrg;
  dc->s.wOrg.x += dx;
  dc->s.wOrg.y += dy;
  return TRUE;
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.vOrg;
  dc->s.vOrg.x += dx;
  dc->s.vOrg.y += dy;
  return TRUE;
}
static BOOL scaleExt(HDC hdc, bool window, int xn, int xd, int yn, int yd, LPSIZE old) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  SIZE &e = window ? dc->s.wExt : dc->s.vExt;
  if (old) *old = e;
  if (dc->s.mapMode != MM_ISOTROPIC && dc->s.mapMode != MM_ANISOTROPIC) return TRUE;
  if (xd == 0 || yd == 0) return FALSE;
  // Widened so the product cannot overflow an int; the division drops the fraction, so 5 scaled by
  // 3/2 gives 7.
  SIZE n{int((long long)e.cx * xn / xd), int((long long)e.cy * yn / yd)};
  // Scaling 1 by 1/2 gives 0, which would collapse the axis, so the call fails and the extent
  // stays.
  if (n.cx == 0 || n.cy == 0) return FALSE;
  e = n;
  fixIsotropic(dc->s);
  return TRUE;
}
BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old) {
  return scaleExt(hdc, true, xn, xd, yn, yd, old);
}
BOOL ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old) {
  return scaleExt(hdc, false, xn, xd, yn, yd, old);
}

// The packed forms below call their Ex partner and pack the value it hands back.
DWORD SetWindowOrg(HDC hdc, int x, int y) {
  POINT o{0, 0};
  return SetWindowOrgEx(hdc, x, y, &o) ? pack(o.x, o.y) : 0;
}
DWORD GetWindowOrg(HDC hdc) {
  POINT o{0, 0};
  return GetWindowOrgEx(hdc, &o) ? pack(o.x, o.y) : 0;
}
DWORD SetViewportOrg(HDC hdc, int x, int y) {
  POINT o{0, 0};
  return SetViewportOrgEx(hdc, x, y, &o) ? pack(o.x, o.y) : 0;
}
DWORD GetViewportOrg(HDC hdc) {
  POINT o{0, 0};
  return GetViewportOrgEx(hdc, &o) ? pack(o.x, o.y) : 0;
}
// In a fixed mode this still returns the extent in force: MM_LOMETRIC gives 0x00FE00FE, 254 in
// each word.
DWORD SetWindowExt(HDC hdc, int x, int y) {
  SIZE o{0, 0};
  return SetWindowExtEx(hdc, x, y, &o) ? pack(o.cx, o.cy) : 0;
}
DWORD GetWindowExt(HDC hdc) {
  SIZE o{0, 0};
  return GetWindowExtEx(hdc, &o) ? pack(o.cx, o.cy) : 0;
}
DWORD SetViewportExt(HDC hdc, int x, int y) {
  SIZE o{0, 0};
  return SetViewportExtEx(hdc, x, y, &o) ? pack(o.cx, o.cy) : 0;
}
DWORD GetViewportExt(HDC hdc) {
  SIZE o{0, 0};
  return GetViewportExtEx(hdc, &o) ? pack(o.cx, o.cy) : 0;
}
DWORD OffsetWindowOrg(HDC hdc, int dx, int dy) {
  POINT o{0, 0};
  return OffsetWindowOrgEx(hdc, dx, dy, &o) ? pack(o.x, o.y) : 0;
}
DWORD OffsetViewportOrg(HDC hdc, int dx, int dy) {
  POINT o{0, 0};
  return OffsetViewportOrgEx(hdc, dx, dy, &o) ? pack(o.x, o.y) : 0;
}
DWORD ScaleWindowExt(HDC hdc, int xn, int xd, int yn, int yd) {
  SIZE o{0, 0};
  return ScaleWindowExtEx(hdc, xn, xd, yn, yd, &o) ? pack(o.cx, o.cy) : 0;
}
DWORD ScaleViewportExt(HDC hdc, int xn, int xd, int yn, int yd) {
  SIZE o{0, 0};
  return ScaleViewportExtEx(hdc, xn, xd, yn, yd, &o) ? pack(o.cx, o.cy) : 0;
}

// Converts in place. A count of 0 or less succeeds without reading pts, so pts may then be null.
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) {
  DC *dc = dcOf(hdc);
  if (!dc || (!pts && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) pts[i] = toDevice(*dc, pts[i].x, pts[i].y);
  return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) {
  DC *dc = dcOf(hdc);
  if (!dc || (!pts && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) pts[i] = toLogical(*dc, pts[i].x, pts[i].y);
  return TRUE;
}

// --- clipping --------------------------------------------------------------

static int visComplexity(DC &dc) {
  // The code describes what can still be seen, not the clip alone: a clip that lies wholly outside
  // the surface counts as empty.
  Region b = deviceBounds(dc);
  if (dc.s.clip) b = b & *dc.s.clip;
  return b.complexity();
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
  DC *dc = dcOf(hdc);
  if (!dc) return ERROR;
  if (!rgn) {
    // With no clip the surface's own bounds are the limit.
    dc->s.clip.reset();
  } else {
    GdiObj *o = object(rgn, OBJ_REGION);
    if (!o) return ERROR;
    // The DC takes the region's present value, in device units, so the handle is not needed
    // afterwards.
    dc->s.clip = o->rgn;
  }
  return visComplexity(*dc);
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  DC *dc = dcOf(hdc);
  if (!dc) return ERROR;
  // Without a clip the bounds of this moment are the starting point and become part of the clip,
  // so a window that grows later stays clipped to its old area.
  Region base = dc->s.clip ? *dc->s.clip : deviceBounds(*dc);
  dc->s.clip = base & Region(toDeviceRect(*dc, l, t, r, b));
  return visComplexity(*dc);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  DC *dc = dcOf(hdc);
  if (!dc) return ERROR;
  // Having no clip means no limit, which nothing can be cut from, so the present bounds stand in
  // for it.
  Region base = dc->s.clip ? *dc->s.clip : deviceBounds(*dc);
  dc->s.clip = base - Region(toDeviceRect(*dc, l, t, r, b));
  return visComplexity(*dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  DC *dc = dcOf(hdc);
  if (!dc) return ERROR;
  if (dc->s.clip) {
    // Mapping two points and subtracting cancels the origins but keeps the sign. In MM_LOMETRIC at
    // 300 dpi, dy = 254 moves the clip up by 300 pixels.
    POINT a = toDevice(*dc, 0, 0), c = toDevice(*dc, dx, dy);
    dc->s.clip->offset(c.x - a.x, c.y - a.y);
  }
  return visComplexity(*dc);
}

int GetClipBox(HDC hdc, LPRECT box) {
  DC *dc = dcOf(hdc);
  if (!dc || !box) return ERROR;
  Region v = deviceBounds(*dc);
  if (dc->s.clip) v = v & *dc->s.clip;
  RECT d = v.box();
  // The corners are sorted again after mapping, because with y upwards the device top is the
  // larger logical value.
  POINT a = toLogical(*dc, d.left, d.top), c = toLogical(*dc, d.right, d.bottom);
  *box = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  return v.complexity();
}

BOOL RectVisible(HDC hdc, const RECT *r) {
  DC *dc = dcOf(hdc);
  if (!dc || !r) return FALSE;
  Region v = deviceBounds(*dc);
  if (dc->s.clip) v = v & *dc->s.clip;
  // True as soon as some part of the rectangle can be seen; it need not be whole.
  return v.intersects(toDeviceRect(*dc, r->left, r->top, r->right, r->bottom));
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  Region v = deviceBounds(*dc);
  if (dc->s.clip) v = v & *dc->s.clip;
  POINT p = toDevice(*dc, x, y);
  return v.contains(p.x, p.y);
}

} // extern "C"
