// Internal records of the GDI layer: the object table, device contexts,
// pixel maps, regions, and the raster helpers the drawing files share.
//
// Everything runs on the one message thread; nothing here is locked.
// Coordinates: "logical" are what callers pass, "device" are pixels of the
// DC (origin at the DC's top-left), "surface" are pixels of the backing
// pixel map (device + the DC's offset inside it, e.g. a child window's
// position in its top-level window's surface).
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/gdi.h"
#include "win/types.h"

#undef min
#undef max

namespace cvgdi {

// ---------------------------------------------------------------------------
// Pixel maps. One 32-bit word per pixel, 0x00RRGGBB (cairo's RGB24 layout),
// rows of exactly w words. A monochrome map holds only 0x000000 (bit 0) and
// 0xFFFFFF (bit 1), so the raster operations work alike on both kinds.
struct Pixmap {
  int w = 0;         // pixels, >= 0
  int h = 0;         // pixels, >= 0
  bool mono = false; // true: 1 bit per pixel semantics
  std::vector<uint32_t> px;

  Pixmap() = default;
  Pixmap(int width, int height, bool isMono, uint32_t fill);
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
  uint32_t &at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  // A cairo surface over px (valid while px is not resized); caller destroys.
  cairo_surface_t *surface();
};

// 0x00BBGGRR <-> 0x00RRGGBB
inline uint32_t toPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF toColorref(uint32_t p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }
// A COLORREF with palette-index or palette-relative bits, as plain RGB.
COLORREF resolveColor(COLORREF c);
// The pixel a colour gives on a map of the given kind (mono: nearest of
// black and white by luminance).
uint32_t colorPixel(COLORREF c, bool mono);

// ---------------------------------------------------------------------------
// Regions: a set of pixels kept as y-x banded rectangles. Bands are sorted
// top to bottom, do not overlap, and adjacent bands with equal spans are
// merged, so two regions with the same pixels have the same rectangles.
class Region {
 public:
  Region() = default;
  explicit Region(const RECT &r);
  static Region fromRects(const std::vector<RECT> &rects); // any overlap allowed

  const std::vector<RECT> &rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  RECT box() const;
  int complexity() const; // NULLREGION, SIMPLEREGION or COMPLEXREGION
  bool contains(int x, int y) const;
  bool intersects(const RECT &r) const;
  void offset(int dx, int dy);
  bool operator==(const Region &o) const;

  static Region combine(const Region &a, const Region &b, int mode);
  Region operator&(const Region &o) const { return combine(*this, o, RGN_AND); }
  Region operator|(const Region &o) const { return combine(*this, o, RGN_OR); }
  Region operator-(const Region &o) const { return combine(*this, o, RGN_DIFF); }

 private:
  std::vector<RECT> rects_;
};

// Regions of shapes as rectangle bands (device pixels).
Region ellipseRegion(int l, int t, int r, int b);
Region polygonRegion(const std::vector<POINT> &pts, int fillMode);
Region roundRectRegion(int l, int t, int r, int b, int w, int h);

// ---------------------------------------------------------------------------
// Objects
struct FontImpl; // realised font (gdi_text.cpp)

struct Bitmap {
  Pixmap pm;
  int selectedIn = 0; // how many DCs hold it selected (0 or 1)
  SIZE dimension{0, 0};
};

struct Brush {
  LOGBRUSH lb{};
  // BS_PATTERN: an 8x8 copy of the bitmap, kept with its kind, since a
  // monochrome pattern takes the DC's colours when used.
  std::shared_ptr<Pixmap> pattern;
};

struct Palette {
  std::vector<PALETTEENTRY> entries;
};

struct GdiObj {
  DWORD type = 0; // OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_PAL
  bool stock = false;
  LOGPEN pen{};
  Brush brush;
  LOGFONT font{};
  std::shared_ptr<Bitmap> bitmap;
  Region rgn;
  Palette pal;
};

GdiObj *object(HGDIOBJ h);             // nullptr when unknown or stale
GdiObj *object(HGDIOBJ h, DWORD type); // also checks the type
HGDIOBJ addObject(std::unique_ptr<GdiObj> obj);
Bitmap *bitmapOf(HBITMAP h);

// ---------------------------------------------------------------------------
// Device contexts
enum class DcKind { Memory, Window, Printer, Info };

struct DcState {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HPALETTE palette = nullptr;
  HBITMAP bitmap = nullptr; // memory DCs: the selected bitmap
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT align = TA_LEFT | TA_TOP;
  POINT brushOrg{0, 0}; // device units
  POINT cur{0, 0};      // current position, logical units
  int mapMode = MM_TEXT;
  POINT wOrg{0, 0};
  POINT vOrg{0, 0};
  SIZE wExt{1, 1};
  SIZE vExt{1, 1};
  int charExtra = 0;
  int breakExtra = 0;
  int breakCount = 0;
  std::optional<Region> clip; // device units; empty optional = no clip region
};

// Text drawn on a printed page, kept so that the PDF gets it as text. The
// glyphs are also drawn on the page's pixels; when the page is finished and
// nothing drew over the text's box since (the box still hashes the same),
// those pixels are put back as they were and the text goes into the PDF as
// real text over the page image. Text that something drew over stays in
// the image, so every raster operation keeps its result.
struct PrintText {
  cairo_scaled_font_t *font = nullptr; // referenced, device-pixel font matrix
  std::vector<cairo_glyph_t> glyphs;   // page pixel coordinates
  std::string utf8;                    // the characters, one cluster per glyph
  std::vector<cairo_text_cluster_t> clusters;
  uint32_t color = 0;                                 // 0x00RRGGBB
  std::vector<RECT> clip;                             // page pixels the text may cover
  std::vector<RECT> lines;                            // underline and strike-out bars, page pixels
  RECT box{0, 0, 0, 0};                               // page pixels the glyphs touched
  uint64_t hashAfter = 0;                             // of the box's pixels right after drawing
  std::vector<std::pair<uint32_t, uint32_t>> changed; // (pixel index, value before)
  PrintText() = default;
  PrintText(const PrintText &) = delete;
  PrintText &operator=(const PrintText &) = delete;
  ~PrintText() {
    if (font) cairo_scaled_font_destroy(font);
  }
};

// A print job: pages are drawn on a page-sized pixel map at the printer's
// resolution and each finished page becomes one page of a PDF file.
struct PrintJob {
  std::vector<std::unique_ptr<PrintText>> texts; // text on the open page, in drawing order
  std::string docName;
  std::string output;             // PDF path
  cairo_surface_t *pdf = nullptr; // open while the document runs
  Pixmap page;                    // the page being drawn
  bool pageOpen = false;
  bool dirty = false; // something was drawn on the open page
  int pages = 0;      // pages written
  ABORTPROC abortProc = nullptr;
  ~PrintJob() {
    if (pdf) cairo_surface_destroy(pdf);
  }
};

struct DC {
  DcKind kind = DcKind::Memory;
  DcState s;
  std::vector<DcState> saved;     // SaveDC stack; level n is saved[n-1]
  HWND hwnd = nullptr;            // window DCs
  bool whole = false;             // GetWindowDC: origin at the window's top-left
  bool paint = false;             // made by BeginPaint
  std::optional<Region> paintRgn; // BeginPaint: the update region, device units
  int logPixels = 96;
  int pageW = 0, pageH = 0; // printer and info DCs: page in device pixels
  std::unique_ptr<PrintJob> job;
  std::string device; // CreateDC's device name
  Pixmap ownMono;     // the default 1x1 monochrome bitmap of a memory DC
};

DC *dcOf(HDC h); // nullptr when unknown or stale

// Where a DC's pixels are. For memory DCs the selected bitmap, for window DCs
// the top-level surface at the window's offset, for the printer the page.
struct Target {
  Pixmap *pm = nullptr; // nullptr: nothing to draw on (still a success)
  int ox = 0, oy = 0;   // device (0,0) in pixmap coordinates
  Region vis;           // device units: drawable pixels (bounds, clip, update)
  bool mono = false;
};
Target targetOf(DC &dc);
// Device size of the DC's drawing area (bitmap, client area, page).
SIZE deviceSize(DC &dc);
// The DC's visible region without its clip region (device units).
Region deviceBounds(DC &dc);

// Printer: called after raster drawing so the page knows it has content.
void printMarkDirty(DC &dc);
// Printer: true when text drawn on `t` goes into the PDF as text too; then
// printRecordText keeps the text that was drawn.
bool printTextWanted(DC &dc, const Target &t);
void printRecordText(DC &dc, std::unique_ptr<PrintText> text);
// FNV-1a hash of a rectangle of page pixels.
uint64_t hashPixels(const Pixmap &pm, const RECT &r);

// ---------------------------------------------------------------------------
// Coordinates
POINT toDevice(const DC &dc, int x, int y);
POINT toLogical(const DC &dc, int x, int y);
int scaleX(const DC &dc, int len); // length along x, logical -> device (abs)
int scaleY(const DC &dc, int len);
// A logical rectangle as a normalised device rectangle.
RECT toDeviceRect(const DC &dc, int l, int t, int r, int b);

// ---------------------------------------------------------------------------
// Raster helpers (gdi_raster.cpp)

// Binary raster op (R2_*) of pen and destination pixels.
inline uint32_t rop2(int mode, uint32_t p, uint32_t d) {
  unsigned code = unsigned(mode - 1) & 15;
  uint32_t r = 0;
  if (code & 1) r |= ~p & ~d;
  if (code & 2) r |= ~p & d;
  if (code & 4) r |= p & ~d;
  if (code & 8) r |= p & d;
  return r & 0xFFFFFF;
}
// Ternary raster op: bits 16..23 of rop index (P<<2)|(S<<1)|D.
inline uint32_t rop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
  unsigned code = (rop >> 16) & 0xFF;
  uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    uint32_t m = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= m;
  }
  return r & 0xFFFFFF;
}

// Pixel source of a brush as used on a DC: colour at device (x, y), or
// "transparent" for the background of a hatch in TRANSPARENT mode.
struct BrushSource {
  bool null = true;
  bool solid = true;
  uint32_t color = 0;
  Pixmap pat;                   // 8x8 resolved pixels (hatch, pattern)
  std::array<bool, 64> clear{}; // hatch background pixels left untouched
  POINT org{0, 0};
  bool pixel(int x, int y, uint32_t &out) const; // false: leave pixel
};
BrushSource brushSource(DC &dc, HBRUSH brush, bool mono, bool forBlt = false);

// Coverage mask of a shape in device pixels: a bounding box and one byte
// per pixel (non-zero = covered).
struct Mask {
  RECT box{0, 0, 0, 0};
  std::vector<uint8_t> bits;
  bool covered(int x, int y) const {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom &&
           bits[size_t(y - box.top) * size_t(box.right - box.left) + size_t(x - box.left)];
  }
  void set(int x, int y) {
    if (x >= box.left && x < box.right && y >= box.top && y < box.bottom)
      bits[size_t(y - box.top) * size_t(box.right - box.left) + size_t(x - box.left)] = 1;
  }
  static Mask make(const RECT &box);
};

// Paints the covered pixels of a mask with a brush (fill) through ROP2.
void paintMask(DC &dc, Target &t, const Mask &m, const BrushSource &b, int rop);
// Paints pixels with one colour through ROP2.
void paintMaskColor(Target &t, const Mask &m, uint32_t color, int rop);
// Fills a device region with a brush through ROP2 (R2_COPYPEN for FillRect).
void fillRegionBrush(DC &dc, const Region &r, const BrushSource &b, int rop);

// Masks of shapes drawn with cairo, antialiasing off (device units).
// The path callback receives a cairo context in device coordinates.
template <typename F> Mask cairoMask(const RECT &box, F &&path);
Mask cairoMaskFn(const RECT &box, void (*fn)(cairo_t *, void *), void *ctx);

template <typename F> Mask cairoMask(const RECT &box, F &&path) {
  struct Thunk {
    static void call(cairo_t *cr, void *p) { (*static_cast<F *>(p))(cr); }
  };
  return cairoMaskFn(box, &Thunk::call, &path);
}

// Saves a pixmap as PNG.
bool savePng(Pixmap &pm, const char *path);

// Text pieces shared by drawing and window code.
std::string cp1252ToUtf8(const char *s, size_t n);

// System colours as pixels (gdi_sys.cpp).
COLORREF sysColor(int index);

// Window integration (gdi_window.cpp).
bool windowTarget(DC &dc, Target &t);
SIZE windowDeviceSize(DC &dc);
// Release everything a DC holds (objects deselected, bitmap freed).
void releaseDcObjects(DC &dc);
HDC newDc(std::unique_ptr<DC> dc);
void deleteDcRecord(HDC h);
void initDcDefaults(DC &dc);

} // namespace cvgdi
