// The fake owner's callbacks and the PNG round trip of the draw tests.
#include "fake_owner.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cvtest/files.h>

#include <cstdio>
#include <cstring>

namespace charttest {

namespace {

FakeOwner *ownerOf(void *graph) { return static_cast<FakeOwner *>(graph); }

// A blank (NaN) answers 0 without counting as a bad index, so Ctx::value reports no value and
// badIndexes stays a pure range check.
int16_t getData(void *graph, uint16_t point, uint16_t series, double *out) {
  FakeOwner *o = ownerOf(graph);
  ++o->dataCalls;
  // The record's counts and the table's sizes can differ: a test may set seriesCount to
  // CHART_MAX_SERIES + 2 over rows of CHART_MAX_SERIES, and an index past either one counts as
  // bad.
  if (point >= o->chart->pointCount || series >= o->chart->seriesCount || point >= o->values.size() ||
      series >= o->values[point].size()) {
    ++o->badIndexes;
    *out = 0;
    return 0;
  }
  double v = o->values[point][series];
  *out = std::isnan(v) ? 0 : v;
  return std::isnan(v) ? 0 : 1;
}

// The series number is ignored because all series share one x per point.
int16_t getDataX(void *graph, uint16_t point, uint16_t, double *out) {
  FakeOwner *o = ownerOf(graph);
  if (point >= o->chart->pointCount || point >= o->x.size()) {
    ++o->badIndexes;
    *out = 0;
    return 0;
  }
  *out = o->x[point];
  return 1;
}

void copyLimited(char *out, uint16_t limit, const std::string &s) {
  // With a limit of 0, limit - 1 would be -1, a huge size_t, and the whole text would be copied. A
  // limit of 79 leaves 78 characters and the zero.
  if (!limit) return;
  size_t n = std::min<size_t>(s.size(), limit - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

// A kind of 0 or more that is neither constant is itself the point number, with index as the
// series.
int16_t getLabel(void *graph, int16_t kind, int16_t index, char *out, uint16_t limit, void *) {
  FakeOwner *o = ownerOf(graph);
  // Recorded before the early returns, so filled and quiet labels are listed too.
  o->labelsAsked.emplace_back(kind, index);
  if (o->fillLabels) {
    std::memset(out, 'A', limit);
    return 1;
  }
  if (o->quietLabels && kind != CHART_LABEL_LEGEND) {
    if (limit) out[0] = 0;
    return 0;
  }
  std::string s;
  if (kind == CHART_LABEL_CATEGORY) {
    if (index < 0 || index >= o->chart->pointCount)
      ++o->badIndexes;
    else if (size_t(index) < o->categories.size())
      s = o->categories[index];
    else
      s = "x" + std::to_string(index + 1);
  } else if (kind == CHART_LABEL_LEGEND) {
    if (index < 0 || index >= o->chart->seriesCount)
      ++o->badIndexes;
    else if (size_t(index) < o->legends.size())
      s = o->legends[index];
    else
      s = "Y-Wert " + std::to_string(index + 1);
  } else if (kind >= 0) {
    if (kind >= o->chart->pointCount || index < 0 || index >= o->chart->seriesCount) {
      ++o->badIndexes;
    } else {
      double v = o->values[kind][index];
      // Rounds to a whole number, halves away from zero: 2.5 gives "3". A blank leaves the text
      // empty and so answers 0.
      if (!std::isnan(v)) s = std::to_string(static_cast<long>(std::lround(v)));
    }
  } else {
    ++o->badIndexes;
  }
  copyLimited(out, limit, s);
  return s.empty() ? 0 : 1;
}

// The size is ignored because Ctx::number passes 0; 32 bytes hold any double in %g form.
int16_t realToStr(void *, double value, char *out, uint16_t, uint16_t) {
  std::snprintf(out, 32, "%g", value);
  return 1;
}

int16_t expandString(void *graph, const char *source, char *out, uint16_t limit) {
  ownerOf(graph)->expanded.push_back(source);
  copyLimited(out, limit, ownerOf(graph)->expandPrefix + source);
  return 1;
}

HFONT getFont(void *graph, uint16_t id, uint16_t) {
  FakeOwner *o = ownerOf(graph);
  o->fontsAsked.push_back(id);
  // A negative height asks for the character height, without internal leading. Each call makes a
  // new font, even for a repeated id.
  HFONT f = CreateFont(-int(id), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  o->fonts.push_back(f);
  return f;
}

} // namespace

FGGETFONTPROC FakeOwner::fontCallback() { return getFont; }

FakeOwner::~FakeOwner() {
  for (HFONT f : fonts) DeleteObject(f);
}

// The links hold this object's address, which ownerOf casts back, so the owner must stay in place
// while its chart is used. The type is set after ChartInit so that the caller's type stands.
FakeOwner::FakeOwner(uint16_t type) {
  chart->links = CHARTLINKS{};
  chart->links.owner = this;
  ChartInit(chart.get(), 0, "MS Sans Serif");
  chart->links.callbacks.getGraphData = getData;
  chart->links.callbacks.getGraphDataX = getDataX;
  chart->links.callbacks.getGraphLabel = getLabel;
  chart->links.callbacks.realToStr = realToStr;
  chart->links.callbacks.expandString = expandString;
  chart->graphType = type;
}

void FakeOwner::setValues(std::vector<std::vector<double>> v) {
  values = std::move(v);
  chart->pointCount = static_cast<uint16_t>(values.size());
  // The first row decides the series count, so rows should be equally long.
  chart->seriesCount = values.empty() ? 0 : static_cast<uint16_t>(values[0].size());
}

void FakeOwner::fixedScale(CHARTAXIS &axis, double min, double max, double step) {
  axis.autoScale = 0;
  axis.min = min;
  axis.max = max;
  axis.step = step;
}

Canvas::Canvas(int w_, int h_) : w(w_), h(h_) {
  HDC screen = GetDC(nullptr);
  dc = CreateCompatibleDC(screen);
  // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible with it
  // would have no colours.
  bmp = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  old = SelectObject(dc, bmp);
  RECT r{0, 0, w, h};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

Canvas::~Canvas() {
  // A bitmap can't be deleted while it is selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

bool render(FakeOwner &owner, int w, int h, Picture &out, const char *keepAs, FGGETFONTPROC getFont,
            uint32_t scale) {
  Canvas cv(w, h);
  RECT r{0, 0, w, h};
  ChartBeginDraw(nullptr);
  bool ok = ChartLayout(cv.dc, &r, owner.chart.get(), 0, 0, scale, getFont, nullptr) != 0;
  if (ok) ok = ChartDraw(cv.dc, owner.chart.get(), scale, getFont, nullptr) != 0;
  // Runs after a refusal too, so each ChartBeginDraw is matched.
  ChartEndDraw();
  if (!ok) return false;
  cvtest::TempDir dir("chart");
  std::string path = keepAs ? std::string(keepAs) : dir.file("chart.png");
  EXPECT_TRUE(CvSaveDCPng(cv.dc, path.c_str()));
  cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  out.w = cairo_image_surface_get_width(s);
  out.h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char *data = cairo_image_surface_get_data(s);
  out.px.resize(size_t(out.w) * out.h);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      // Cairo keeps red in bits 16 to 23, COLORREF in the low byte: 0xFFC80000 becomes RGB(200, 0,
      // 0). Rows are stepped by the stride, which may exceed 4 * w.
      uint32_t p;
      std::memcpy(&p, data + y * stride + 4 * x, 4);
      out.px[y * out.w + x] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  cairo_surface_destroy(s);
  return true;
}

} // namespace charttest
