// What the three graphics share: the output-flag properties (51-56, 181)
// and the copy's default thickness. The bits follow the placement flags of
// report output (fmplace.h): 51 keep x, 52 keep y, 53 fit width, 54 fit
// height, 56 breakable, 55 not drawn in reports, 181 clipped.
#include "shapes.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <windows.h>

// Maps property ids to layoutFlags bits in one place, so that SHPsetCommon and SHPgetCommon agree
// on them. Both answer false for an id without a bit, leaving it to the caller, and otherwise put
// the result in *r. Two separate helpers fill in an unset thickness and run a drawing slot inside
// a clip rectangle.
uint16_t SHPoutputBit(uint16_t id) {
  switch (id) {
  case 51: return LF_KEEPX;
  case 52: return LF_KEEPY;
  case 53: return OUTF_FITWIDTH;
  case 54: return OUTF_FITHEIGHT;
  case 56: return OUTF_BREAKABLE;
  case 55: return OUTF_HIDDEN;
  case 181: return OUTF_40;
  default: return 0;
  }
}

bool SHPsetCommon(void *object, uint16_t id, const void *value, uint16_t *r) {
  uint16_t bit = SHPoutputBit(id);
  if (!bit) return false;
  // A null value still counts as handled: the error goes to *r and the answer is true.
  if (!value) {
    *r = FMERR_BADVALUE;
    return true;
  }
  RS2OBJECT *h = Rs2Head(object);
  bool on = *static_cast<const uint16_t *>(value) != 0;
  // Only the one bit changes: flags 0x0014 with id 53 switched off become 0x0010.
  h->layoutFlags = static_cast<uint16_t>(on ? h->layoutFlags | bit : h->layoutFlags & ~bit);
  if (FORMMGR *d = FOdocumentOf(object)) FMDIRTYDESIGN(d);
  *r = 0;
  return true;
}

bool SHPgetCommon(void *object, uint16_t id, void *value, uint16_t *r) {
  uint16_t bit = SHPoutputBit(id);
  if (!bit) return false;
  if (!value) {
    *r = FMERR_NOTREADABLE;
    return true;
  }
  *static_cast<uint16_t *>(value) = (Rs2Head(object)->layoutFlags & bit) ? 1 : 0;
  *r = 0;
  return true;
}

void SHPdefaultThickness(void *copy, FRAMEVALUE *frame) {
  // A thickness already set is kept; without a document 0 stays 0.
  if (frame->thickness) return;
  if (FORMMGR *d = FOdocumentOf(copy)) frame->thickness = static_cast<int16_t>(FMGETDEFAULTTHICKNESS(d));
}

uint16_t SHPdrawClipped(void *self, FO_DRAW draw, const RS2RECT *rect, const RS2RECT &clip) {
  if (!draw) return 0;
  FORMMGR *d = FOdocumentOf(self);
  uintptr_t dc = d ? FMGETDC(d) : 0;
  // Without a DC no clip can be set, so draw runs unclipped.
  if (!dc) return draw(self, rect);
  HDC h = reinterpret_cast<HDC>(dc);
  int saved = SaveDC(h);
  int32_t in[4] = {clip.left, clip.top, clip.right, clip.bottom}, dev[4];
  Rs2FormToDevice(d, dev, in, 2);
  uint16_t r = 0;
  if (dev[2] > dev[0] && dev[3] > dev[1] &&
      IntersectClipRect(h, dev[0], dev[1], dev[2], dev[3]) != NULLREGION)
    r = draw(self, rect);
  RestoreDC(h, saved);
  FMRELEASEDC(d);
  return r;
}
