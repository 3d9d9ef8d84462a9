// Value scales: the range and the step of the labelled ticks, taken from
// the axis element (a fixed scale) or from the data (an automatic one), and
// the mapping of a value to a pixel position. A bar's length, a point's
// position and a tick all go through Scale::at, so what the axis shows is
// what the bars measure.
//
// Bounds: a fixed scale whose step would give more than kMaxTicks ticks is
// drawn with a coarser step; a logarithmic scale needs a minimum above 0,
// else the scale is linear; data and bounds beyond kMaxMagnitude are
// scaled as that magnitude, so no range or step overflows.
#include "internal.h"

#include <algorithm>
#include <cmath>

namespace cvchart {

namespace {

constexpr double kMaxTicks = 100;
// Data beyond this magnitude is scaled as if it were this big (and cut at
// the scale's end when drawn), so steps and ranges stay finite.
constexpr double kMaxMagnitude = 1e300;

double bounded(double v) { return std::min(std::max(v, -kMaxMagnitude), kMaxMagnitude); }

double niceStep(double range) {
  double raw = range / 5;
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (f * mag >= raw * (1 - 1e-9)) return f * mag;
  return 10 * mag;
}

Scale logScale(double lo, double hi) {
  Scale s;
  s.log = true;
  s.min = std::pow(10.0, std::floor(std::log10(lo)));
  s.max = std::pow(10.0, std::ceil(std::log10(hi)));
  if (s.max <= s.min) s.max = s.min * 10;
  s.step = 10; // a factor: one tick per decade
  return s;
}

} // namespace

double Scale::at(double v, int lo, int hi) const {
  double f;
  if (log) {
    if (v <= 0) v = min;
    f = (std::log10(v) - std::log10(min)) / (std::log10(max) - std::log10(min));
  } else {
    f = (v - min) / (max - min);
  }
  return lo + f * (hi - lo);
}

Scale autoScale(double lo, double hi, bool includeZero) {
  lo = bounded(lo);
  hi = bounded(hi);
  if (includeZero) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  if (!(hi > lo)) { // one value only (or none): a range of one step around it
    double d = lo == 0 ? 1 : std::fabs(lo);
    if (lo >= 0 && includeZero)
      hi = lo + d;
    else
      lo -= d, hi += d;
    if (includeZero && lo > 0) lo = 0;
  }
  Scale s;
  s.step = niceStep(hi - lo);
  s.min = std::floor(lo / s.step + 1e-9) * s.step;
  s.max = std::ceil(hi / s.step - 1e-9) * s.step;
  if (s.max <= s.min) s.max = s.min + s.step;
  return s;
}

Scale axisScale(const CHARTAXIS &axis, double dataLo, double dataHi, bool includeZero) {
  double amin = axis.min, amax = axis.max, astep = axis.step;
  bool wantLog = axis.logScale != 0;
  if (axis.autoScale || !std::isfinite(amin) || !std::isfinite(amax) || amin == amax) {
    if (wantLog && dataLo > 0) return logScale(dataLo, bounded(dataHi));
    return autoScale(dataLo, dataHi, includeZero);
  }
  if (amin > amax) std::swap(amin, amax);
  amin = bounded(amin);
  amax = bounded(amax);
  if (amin == amax) return autoScale(dataLo, dataHi, includeZero);
  if (wantLog && amin > 0) {
    Scale s;
    s.log = true;
    s.min = amin;
    s.max = amax;
    s.step = 10;
    return s;
  }
  Scale s;
  s.min = amin;
  s.max = amax;
  s.step = std::isfinite(astep) && astep > 0 ? astep : (amax - amin) / 5;
  if ((s.max - s.min) / s.step > kMaxTicks) s.step = niceStep(s.max - s.min);
  return s;
}

bool valueRange(const Ctx &ctx, double &lo, double &hi) {
  bool any = false;
  lo = hi = 0;
  uint16_t n = ctx.series();
  for (uint16_t p = 0; p < ctx.points(); ++p) {
    double pos = 0, neg = 0;
    for (uint16_t s = 0; s < n; ++s) {
      double v;
      if (!ctx.value(p, s, v)) continue;
      if (ctx.type.stacked) {
        (v >= 0 ? pos : neg) += v;
        v = v >= 0 ? pos : neg;
      }
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    }
  }
  return any;
}

bool xRange(const Ctx &ctx, double &lo, double &hi) {
  bool any = false;
  lo = hi = 0;
  for (uint16_t p = 0; p < ctx.points(); ++p) {
    double v;
    if (!ctx.xValue(p, v)) continue;
    lo = any ? std::min(lo, v) : v;
    hi = any ? std::max(hi, v) : v;
    any = true;
  }
  return any;
}

} // namespace cvchart
