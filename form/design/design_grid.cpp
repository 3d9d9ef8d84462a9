// The design grid of a document: its set-up from the measurement system
// (inches or centimetres, WIN.INI [intl] iMeasure when none is given), the
// step computed from a fraction of the unit, the snapping of coordinates,
// the change of the grid origin, and the painting of its points.
//
// Steps are sixteenths of a twip computed in 16 bits, as the documents
// store them: a fraction whose interval is 4096 twips or more cannot be
// held and is refused (the grid is set up from Windows instead), and so is
// a fraction that gives no step at all. Snapping reads a step as its low
// 16 bits; a step whose low 16 bits are 0 snaps nothing instead of dividing
// by zero. Snapping rounds to the nearest line on both sides of the origin
// (halfway to the larger line); a line's position is cut to whole twips
// toward the origin, so the lines lie mirrored around it.
#include "fmdesignsvc.h"
#include "fmneighbours.h"

#include <windows.h>

extern "C" {
void FMsetupGrid(FORMMGR *document) { FMgridSetup(document, GRID_FROMWINDOWS); }
}

namespace {

uint16_t measureFromWindows() {
  return GetProfileInt("intl", "iMeasure", 1) == 0 ? GRID_CENTIMETRES : GRID_INCHES;
}

// floor(a / b) for b > 0.
int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

int32_t snap(int32_t v, int32_t origin, int32_t step) {
  int64_t s = uint16_t(step);
  if (s == 0) return v;
  int64_t q = floorDiv(16 * (int64_t(v) - origin) + s / 2, s);
  return int32_t(origin + (q * s) / 16);
}

void storeSteps(FORMMGR *d, int32_t step) { d->grid.stepX = d->grid.stepY = step; }

} // namespace

int32_t FMgridInterval(uint16_t measure, uint16_t numerator, uint16_t denominator) {
  if (!numerator || !denominator) return 0;
  int32_t t = MulDiv(1440, numerator, denominator);
  if (t <= 0 || t >= 4096) return 0; // t x 16 must fit the 16-bit step
  int32_t s = t * 16;
  if (measure == GRID_CENTIMETRES) s = MulDiv(s, 100, 254);
  return s > 0 ? s : 0;
}

void FMgridSetup(FORMMGR *d, uint16_t measure) {
  if (!d) return;
  if (measure == GRID_FROMWINDOWS) measure = measureFromWindows();
  if (measure != GRID_INCHES && measure != GRID_CENTIMETRES) measure = GRID_INCHES;
  if (d->grid.measure == measure && d->grid.stepX > 0) return;
  d->grid.measure = measure;
  d->grid.numerator = 1;
  d->grid.denominator = measure == GRID_INCHES ? 16 : 10;
  storeSteps(d, FMgridInterval(measure, 1, d->grid.denominator));
}

extern "C" uint16_t FMGRIDCALCULATEINTERVAL(FORMMGR *d) {
  if (!d) return 0;
  const FMGRID &g = d->grid;
  int32_t s = (g.measure == GRID_INCHES || g.measure == GRID_CENTIMETRES)
                  ? FMgridInterval(g.measure, g.numerator, g.denominator)
                  : 0;
  if (s) {
    storeSteps(d, s);
  } else {
    d->grid.measure = 0; // not set up: the set-up below must run
    FMgridSetup(d, GRID_FROMWINDOWS);
  }
  return 0;
}

int32_t FMgridSnapX(const FORMMGR *d, int32_t x) { return d ? snap(x, d->grid.originX, d->grid.stepX) : x; }
int32_t FMgridSnapY(const FORMMGR *d, int32_t y) { return d ? snap(y, d->grid.originY, d->grid.stepY) : y; }

namespace {

// The lines of one axis within [from, to): the first line at or after
// from and the distance between drawn lines, in sixteenths of a twip.
struct Lines {
  int64_t first16, step16;
};
Lines linesOf(int32_t origin, int32_t step, int32_t from, int32_t devicePerInch16) {
  int64_t s = uint16_t(step);
  int64_t k = 1;
  // A line every k steps, so that drawn lines lie FM_GRID_MINPIXELS apart.
  while (s * k * devicePerInch16 < int64_t(FM_GRID_MINPIXELS) * 1440 * 16 * 16) ++k;
  int64_t s16 = s * k;
  int64_t q = floorDiv(16 * (int64_t(from) - origin) + s16 - 1, s16);
  return {16 * int64_t(origin) + q * s16, s16};
}

} // namespace

void FMpaintGrid(FORMMGR *d, uintptr_t dcValue, const RS2RECT *rect) {
  if (!d || !dcValue || !rect || !uint16_t(d->grid.stepX) || !uint16_t(d->grid.stepY)) return;
  HDC dc = reinterpret_cast<HDC>(dcValue);
  int32_t inch[2] = {1440, 1440}, px[2];
  Rs2FormToDevice(d, px, inch, 1); // device pixels per inch at the zoom
  if (px[0] <= 0 || px[1] <= 0) return;
  Lines xs = linesOf(d->grid.originX, d->grid.stepX, rect->left, px[0] * 16);
  Lines ys = linesOf(d->grid.originY, d->grid.stepY, rect->top, px[1] * 16);
  COLORREF colour = d->grid.colour & 0x00FFFFFF;
  for (int64_t y16 = ys.first16; y16 < 16 * int64_t(rect->bottom); y16 += ys.step16)
    for (int64_t x16 = xs.first16; x16 < 16 * int64_t(rect->right); x16 += xs.step16) {
      int32_t at[2] = {int32_t(x16 / 16), int32_t(y16 / 16)}, dev[2];
      Rs2FormToDevice(d, dev, at, 1);
      SetPixel(dc, dev[0], dev[1], colour);
    }
}

uint16_t FMsetGridOrigin(FORMMGR *d, int32_t x, int32_t y, uint16_t refit) {
  if (!d || (x == d->grid.originX && y == d->grid.originY)) return 0;
  d->grid.originX = x, d->grid.originY = y;
  FMsendToFrame(d, FMMSG_GRIDORIGIN, 0, reinterpret_cast<intptr_t>(&d->grid.originX));
  if (refit)
    if (auto extent = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent))
      extent(d, nullptr, nullptr, 1);
  return 1;
}
