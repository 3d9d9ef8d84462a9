// The geometry of the Line and the Ellipse: end points and point lists of
// lines with arrow heads, the straight and curved hit tests, and the
// ellipse tests. Products are 128-bit, so no 32-bit input overflows; an
// empty rectangle or a zero semi-axis is never inside, nothing divides by
// zero and no square root is taken of a negative value.
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Wide = __int128;

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

struct Head {
  RS2POINT base, w1, w2;
};
// The arrow head at e for a line from s.
Head headAt(RS2POINT s, RS2POINT e) {
  int64_t dx = int64_t(e.x) - s.x, dy = int64_t(e.y) - s.y;
  auto len = static_cast<int64_t>(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
  if (len == 0) return {e, e, e};
  int64_t h = std::min<int64_t>(SHP_ARROW_LENGTH, len / 2);
  RS2POINT b{int32_t(e.x - h * dx / len), int32_t(e.y - h * dy / len)};
  int32_t a = int32_t(SHP_ARROW_HALFWIDTH * dx / len), c = int32_t(SHP_ARROW_HALFWIDTH * dy / len);
  return {b, {b.x - c, b.y + a}, {b.x + c, b.y - a}};
}

// Inside (or on) the ellipse of semi-axes a, b centred at 0, each value
// divided by 4 first as the curve test asks.
bool insideQuarter(int64_t u, int64_t v, int64_t a, int64_t b) {
  u /= 4, v /= 4, a /= 4, b /= 4;
  if (a <= 0 || b <= 0) return false;
  return Wide(u) * u * b * b + Wide(v) * v * a * a <= Wide(a) * a * b * b;
}

} // namespace

void SHPlineEnds(const RS2RECT &r, int8_t dirX, int8_t dirY, RS2POINT *first, RS2POINT *second) {
  RS2POINT p0{r.left, r.top}, p1{r.right, r.bottom};
  if (dirX < 0) std::swap(p0.x, p1.x);
  if (dirY < 0) std::swap(p0.y, p1.y);
  if (first) *first = p0;
  if (second) *second = p1;
}

int SHPlinePoints(const RS2RECT &r, int8_t dirX, int8_t dirY, uint8_t arrows, RS2POINT out[10]) {
  RS2POINT p0, p1;
  SHPlineEnds(r, dirX, dirY, &p0, &p1);
  if (arrows != SHP_ARROWS_SECOND && arrows != SHP_ARROWS_BOTH) {
    out[0] = p0, out[1] = p1;
    return 2;
  }
  Head h1 = headAt(p0, p1);
  if (arrows == SHP_ARROWS_SECOND) {
    RS2POINT list[6] = {p0, h1.base, h1.w1, p1, h1.w2, h1.base};
    std::copy(list, list + 6, out);
    return 6;
  }
  // The head at the first end, built with the direction of the line:
  // its base as far inside as the second one's, its wings the same.
  RS2POINT b0{p0.x + (p1.x - h1.base.x), p0.y + (p1.y - h1.base.y)};
  int32_t a = h1.w1.y - h1.base.y, c = h1.base.x - h1.w1.x;
  RS2POINT list[10] = {h1.base, h1.w1, p1, h1.w2, h1.base, b0, {b0.x + c, b0.y - a}, p0, {b0.x - c, b0.y + a},
                       b0};
  std::copy(list, list + 10, out);
  return 10;
}

bool SHPhitStraight(RS2POINT p0, RS2POINT p1, RS2POINT q, int32_t t) {
  int64_t l = std::min(p0.x, p1.x) - int64_t(t), r = std::max(p0.x, p1.x) + int64_t(t);
  int64_t top = std::min(p0.y, p1.y) - int64_t(t), bottom = std::max(p0.y, p1.y) + int64_t(t);
  if (q.x < l || q.x > r || q.y < top || q.y > bottom) return false;
  int64_t dx = abs64(int64_t(p1.x) - p0.x), dy = abs64(int64_t(p1.y) - p0.y);
  if (dx < t || dy < t) return true;
  if (dx > dy) {
    int64_t y = (int64_t(q.x) - p0.x) * (int64_t(p1.y) - p0.y) / (int64_t(p1.x) - p0.x) + p0.y;
    return y - t <= q.y && q.y <= y + t;
  }
  int64_t x = (int64_t(q.y) - p0.y) * (int64_t(p1.x) - p0.x) / (int64_t(p1.y) - p0.y) + p0.x;
  return x - t <= q.x && q.x <= x + t;
}

bool SHPhitCurve(RS2POINT p0, RS2POINT p1, RS2POINT q, int32_t w, int32_t h, int32_t tw, int32_t th) {
  bool same = (p1.x >= p0.x) == (p1.y >= p0.y);
  RS2POINT c = same ? RS2POINT{p0.x, p1.y} : RS2POINT{p1.x, p0.y};
  int64_t a = abs64(int64_t(p1.x) - p0.x), b = abs64(int64_t(p1.y) - p0.y);
  int64_t u = int64_t(q.x) - c.x, v = int64_t(q.y) - c.y;
  if (!insideQuarter(u, v, a + w, b + h)) return false;
  return !insideQuarter(u, v, a - w - tw, b - h - th);
}

bool SHPwithinAxes(int64_t x, int64_t y, int64_t a, int64_t b) {
  if (a <= 0 || b <= 0) return false;
  return Wide(x) * x * b * b + Wide(y) * y * a * a <= Wide(a) * a * b * b;
}

bool SHPinEllipse(const RS2RECT &r, int32_t x, int32_t y) {
  int64_t a = (int64_t(r.right) - r.left) >> 1, b = (int64_t(r.bottom) - r.top) >> 1;
  if (a <= 0 || b <= 0) return false;
  int64_t u = x - (r.left + a), v = y - (r.top + b);
  return Wide(u) * u * b * b + Wide(v) * v * a * a < Wide(a) * a * b * b;
}

int32_t SHPellipseY(int64_t x, int64_t a, int64_t b) {
  if (a <= 0 || b <= 0) return 0;
  Wide rest = Wide(a) * a * b * b - Wide(x) * x * b * b;
  if (rest <= 0) return 0;
  Wide q = rest / (Wide(a) * a);
  return static_cast<int32_t>(std::min<double>(std::sqrt(double(q)), 2147483647.0));
}
