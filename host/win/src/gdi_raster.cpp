// Pixel work shared by every drawing call: brushes as pixel sources,
// coverage masks drawn with cairo (antialiasing off), and painting a mask
// or region onto a target through a binary raster operation.
//
// Every shape becomes a mask first: cairo decides which pixel centres the
// shape covers, then each covered pixel inside the target's visible region
// is combined with the pen or brush by the DC's ROP2 mode. That keeps XOR
// drawing exact (drawing twice restores the picture) and lets clipping,
// update regions and the 16 ROP2 modes work the same for every primitive.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "win/cp1252.h"

namespace cvgdi {

namespace {
bool hatchBit(int hatch, int x, int y) {
  switch (hatch) {
  case HS_HORIZONTAL: return y == 3;
  case HS_VERTICAL: return x == 3;
  case HS_FDIAGONAL: return x == y;
  case HS_BDIAGONAL: return x + y == 7;
  case HS_CROSS: return x == 3 || y == 3;
  case HS_DIAGCROSS: return x == y || x + y == 7;
  default: return false;
  }
}
} // namespace

bool BrushSource::pixel(int x, int y, uint32_t &out) const {
  if (null) return false;
  if (solid) {
    out = color;
    return true;
  }
  int i = ((x - org.x) % 8 + 8) % 8, j = ((y - org.y) % 8 + 8) % 8;
  if (clear[size_t(j * 8 + i)]) return false;
  out = pat.at(i, j);
  return true;
}

BrushSource brushSource(DC &dc, HBRUSH brush, bool mono, bool forBlt) {
  BrushSource b;
  GdiObj *o = object(brush, OBJ_BRUSH);
  if (!o) return b;
  const LOGBRUSH &lb = o->brush.lb;
  b.org = dc.s.brushOrg;
  switch (lb.lbStyle) {
  case BS_SOLID:
    b.null = false;
    b.color = colorPixel(lb.lbColor, mono);
    break;
  case BS_HATCHED: {
    b.null = false;
    b.solid = false;
    b.pat = Pixmap(8, 8, mono, 0);
    uint32_t fg = colorPixel(lb.lbColor, mono), bg = colorPixel(dc.s.bk, mono);
    bool transparent = dc.s.bkMode == TRANSPARENT && !forBlt;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        bool on = hatchBit(int(lb.lbHatch), x, y);
        b.pat.at(x, y) = on ? fg : bg;
        b.clear[size_t(y * 8 + x)] = !on && transparent;
      }
    break;
  }
  case BS_PATTERN: {
    if (!o->brush.pattern) break;
    b.null = false;
    b.solid = false;
    const Pixmap &p = *o->brush.pattern;
    b.pat = Pixmap(8, 8, mono, 0);
    uint32_t fg = colorPixel(dc.s.text, mono), bg = colorPixel(dc.s.bk, mono);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        uint32_t v = p.at(x, y);
        if (p.mono)
          v = v ? bg : fg; // 1 bits take the background colour, 0 bits the text colour
        else if (mono)
          v = colorPixel(toColorref(v), true);
        b.pat.at(x, y) = v;
      }
    break;
  }
  default: break; // BS_NULL
  }
  return b;
}

Mask Mask::make(const RECT &box) {
  Mask m;
  m.box = box;
  if (box.right < box.left) m.box.right = box.left;
  if (box.bottom < box.top) m.box.bottom = box.top;
  m.bits.assign(size_t(m.box.right - m.box.left) * size_t(m.box.bottom - m.box.top), 0);
  return m;
}

Mask cairoMaskFn(const RECT &box, void (*fn)(cairo_t *, void *), void *ctx) {
  Mask m = Mask::make(box);
  int w = m.box.right - m.box.left, h = m.box.bottom - m.box.top;
  if (w <= 0 || h <= 0) return m;
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t *cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_translate(cr, -m.box.left, -m.box.top);
  fn(cr, ctx);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const unsigned char *data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      m.bits[size_t(y) * size_t(w) + size_t(x)] = data[y * stride + x] >= 128 ? 1 : 0;
  cairo_surface_destroy(s);
  return m;
}

template <typename F> static void forVisible(Target &t, const RECT &box, F &&f) {
  if (!t.pm) return;
  for (const RECT &r : t.vis.rects()) {
    int x0 = std::max(r.left, box.left), x1 = std::min(r.right, box.right);
    int y0 = std::max(r.top, box.top), y1 = std::min(r.bottom, box.bottom);
    // Stay inside the pixel map whatever the region says.
    x0 = std::max(x0, -t.ox);
    y0 = std::max(y0, -t.oy);
    x1 = std::min(x1, t.pm->w - t.ox);
    y1 = std::min(y1, t.pm->h - t.oy);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) f(x, y, t.pm->at(x + t.ox, y + t.oy));
  }
}

void paintMask(DC &dc, Target &t, const Mask &m, const BrushSource &b, int rop) {
  if (b.null) return;
  forVisible(t, m.box, [&](int x, int y, uint32_t &d) {
    uint32_t p;
    if (m.covered(x, y) && b.pixel(x, y, p)) d = rop2(rop, p, d);
  });
  printMarkDirty(dc);
}

void paintMaskColor(Target &t, const Mask &m, uint32_t color, int rop) {
  forVisible(t, m.box, [&](int x, int y, uint32_t &d) {
    if (m.covered(x, y)) d = rop2(rop, color, d);
  });
}

void fillRegionBrush(DC &dc, const Region &r, const BrushSource &b, int rop) {
  Target t = targetOf(dc);
  if (!t.pm || b.null) return;
  t.vis = t.vis & r;
  forVisible(t, t.vis.box(), [&](int x, int y, uint32_t &d) {
    uint32_t p;
    if (b.pixel(x, y, p)) d = rop2(rop, p, d);
  });
  printMarkDirty(dc);
}

bool savePng(Pixmap &pm, const char *path) {
  if (!path || pm.w <= 0 || pm.h <= 0) return false;
  cairo_surface_t *s = pm.surface();
  cairo_surface_mark_dirty(s);
  bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

std::string cp1252ToUtf8(const char *s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    unsigned u = cvcp::Cp1252ToUnicode(static_cast<unsigned char>(s[i]));
    if (u < 0x80) {
      out += char(u);
    } else if (u < 0x800) {
      out += char(0xC0 | (u >> 6));
      out += char(0x80 | (u & 0x3F));
    } else {
      out += char(0xE0 | (u >> 12));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    }
  }
  return out;
}

} // namespace cvgdi
