// The painters of the graphics and the button: polylines with a pen, the
// quarter-ellipse curve between two ends with its arrow heads, the filled,
// patterned and framed ellipse, and the face of a push button, radio
// button or check box. All work in device pixels on the DC they are given
// and delete every GDI object they make before they return; a null DC or
// a missing argument draws nothing. Without the Windows layer
// (CVSRV_WITHOUT_WIN) nothing is drawn.
#include "internal.h"

#include <srv.h>

#include <algorithm>
#include <cmath>
#include <vector>

#ifdef CVSRV_WITH_WIN
namespace {

HDC dcOf(uintptr_t dc) { return reinterpret_cast<HDC>(dc); }

bool penShows(const SRVFRAME &pen) { return pen.style != 5 && pen.colour != 0x00FFFFFF && pen.thickness > 0; }

// A pen of the frame's style, colour and width (broken styles one pixel).
HPEN makePen(const SRVFRAME &pen) {
  int style = pen.style <= 4 ? pen.style : PS_SOLID;
  int width = style == PS_SOLID ? std::max<int>(1, pen.thickness) : 1;
  return CreatePen(style, width, pen.colour);
}

void polyline(HDC dc, const std::vector<POINT> &pts, const SRVFRAME &pen) {
  if (pts.size() < 2 || !penShows(pen)) return;
  HPEN p = makePen(pen);
  HGDIOBJ old = SelectObject(dc, p);
  Polyline(dc, pts.data(), static_cast<int>(pts.size()));
  SelectObject(dc, old);
  DeleteObject(p);
}

// A head at e for a line arriving from s: two wings of a length that
// grows with the pen.
void arrowHead(HDC dc, POINT s, POINT e, const SRVFRAME &pen) {
  double dx = e.x - s.x, dy = e.y - s.y, len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0) return;
  double h = std::max(8.0, 4.0 * pen.thickness), w = h / 3;
  double bx = e.x - h * dx / len, by = e.y - h * dy / len;
  POINT wing1{int(std::lround(bx - w * dy / len)), int(std::lround(by + w * dx / len))};
  POINT wing2{int(std::lround(bx + w * dy / len)), int(std::lround(by - w * dx / len))};
  polyline(dc, {wing1, e, wing2}, pen);
}

// The quarter ellipse from p0 to p1 as points: centred at the corner
// (x0, y1) when both coordinates grow or both shrink, else at (x1, y0).
std::vector<POINT> curvePoints(POINT p0, POINT p1) {
  bool same = (p1.x >= p0.x) == (p1.y >= p0.y);
  POINT c = same ? POINT{p0.x, p1.y} : POINT{p1.x, p0.y};
  double ux = p0.x - c.x, uy = p0.y - c.y, vx = p1.x - c.x, vy = p1.y - c.y;
  int steps = std::clamp(int((std::abs(p1.x - p0.x) + std::abs(p1.y - p0.y)) / 2), 8, 256);
  std::vector<POINT> pts;
  for (int i = 0; i <= steps; ++i) {
    double t = 1.5707963267948966 * i / steps;
    pts.push_back({int(std::lround(c.x + ux * std::cos(t) + vx * std::sin(t))),
                   int(std::lround(c.y + uy * std::cos(t) + vy * std::sin(t)))});
  }
  return pts;
}

void fillEllipse(HDC dc, const int32_t r[4], HBRUSH brush) {
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, r[0], r[1], r[2] + 1, r[3] + 1);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

void solidRect(HDC dc, int l, int t, int r, int b, COLORREF c) {
  RECT rc{l, t, r, b};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(dc, &rc, br);
  DeleteObject(br);
}

constexpr COLORREF kFace = RGB(192, 192, 192), kShadow = RGB(128, 128, 128), kLight = RGB(255, 255, 255),
                   kDark = RGB(0, 0, 0);

void pushFace(HDC dc, const int32_t r[4], uint16_t flags) {
  bool pressed = flags & SRVBTN_PRESSED;
  solidRect(dc, r[0], r[1], r[2], r[3], kFace);
  RECT all{r[0], r[1], r[2], r[3]};
  HBRUSH frame = CreateSolidBrush(kDark);
  FrameRect(dc, &all, frame);
  DeleteObject(frame);
  COLORREF lt = pressed ? kShadow : kLight, rb = pressed ? kLight : kShadow;
  solidRect(dc, r[0] + 1, r[1] + 1, r[2] - 1, r[1] + 2, lt);
  solidRect(dc, r[0] + 1, r[1] + 1, r[0] + 2, r[3] - 1, lt);
  solidRect(dc, r[0] + 1, r[3] - 2, r[2] - 1, r[3] - 1, rb);
  solidRect(dc, r[2] - 2, r[1] + 1, r[2] - 1, r[3] - 1, rb);
}

// The mark's square: size s at the left edge, centred vertically.
void markSquare(const int32_t r[4], int32_t s, int32_t out[4]) {
  int32_t h = r[3] - r[1];
  if (s <= 0) s = std::min<int32_t>(13, h);
  s = std::max<int32_t>(s, 1);
  out[0] = r[0], out[1] = r[1] + (h - s) / 2, out[2] = out[0] + s - 1, out[3] = out[1] + s - 1;
}

void radioMark(HDC dc, const int32_t m[4], uint16_t flags) {
  HBRUSH face = CreateSolidBrush((flags & SRVBTN_PRESSED) ? kFace : kLight);
  HPEN pen = CreatePen(PS_SOLID, 1, kDark);
  HGDIOBJ ob = SelectObject(dc, face), op = SelectObject(dc, pen);
  Ellipse(dc, m[0], m[1], m[2] + 1, m[3] + 1);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(face);
  if (!(flags & SRVBTN_ON)) return;
  int32_t inset = std::max<int32_t>(2, (m[2] - m[0]) / 4),
          dot[4] = {m[0] + inset, m[1] + inset, m[2] - inset, m[3] - inset};
  HBRUSH black = CreateSolidBrush(kDark);
  fillEllipse(dc, dot, black);
  DeleteObject(black);
}

void checkMark(HDC dc, const int32_t m[4], uint16_t flags) {
  solidRect(dc, m[0], m[1], m[2] + 1, m[3] + 1, (flags & SRVBTN_PRESSED) ? kFace : kLight);
  RECT box{m[0], m[1], m[2] + 1, m[3] + 1};
  HBRUSH frame = CreateSolidBrush(kDark);
  FrameRect(dc, &box, frame);
  DeleteObject(frame);
  if (!(flags & SRVBTN_ON)) return;
  SRVFRAME pen{0, kDark, static_cast<int16_t>(std::max<int32_t>(1, (m[2] - m[0]) / 8))};
  int32_t i = 2 + pen.thickness / 2;
  polyline(dc, {{m[0] + i, m[1] + i}, {m[2] - i, m[3] - i}}, pen);
  polyline(dc, {{m[2] - i, m[1] + i}, {m[0] + i, m[3] - i}}, pen);
}

} // namespace
#endif

extern "C" {

void SrvDrawPolyline(uintptr_t dc, const int32_t *xy, int count, SRVFRAME pen) {
#ifdef CVSRV_WITH_WIN
  if (!dc || !xy || count < 2) return;
  std::vector<POINT> pts;
  for (int i = 0; i < count; ++i) pts.push_back({xy[2 * i], xy[2 * i + 1]});
  polyline(dcOf(dc), pts, pen);
#else
  (void)dc, (void)xy, (void)count, (void)pen;
#endif
}

void SrvDrawLineEnds(uintptr_t dc, const int32_t ends[4], SRVFRAME pen, uint8_t kind, uint8_t arrows) {
#ifdef CVSRV_WITH_WIN
  if (!dc || !ends) return;
  POINT p0{ends[0], ends[1]}, p1{ends[2], ends[3]};
  std::vector<POINT> pts = kind == SRVLINE_CURVE ? curvePoints(p0, p1) : std::vector<POINT>{p0, p1};
  polyline(dcOf(dc), pts, pen);
  if (!penShows(pen) || pts.size() < 2) return;
  if (arrows == 1 || arrows == 2) arrowHead(dcOf(dc), pts[pts.size() - 2], pts.back(), pen);
  if (arrows == 2) arrowHead(dcOf(dc), pts[1], pts[0], pen);
#else
  (void)dc, (void)ends, (void)pen, (void)kind, (void)arrows;
#endif
}

void SrvDrawEllipse(uintptr_t dc, const int32_t rect[4], uint32_t fillColour, SRVFILL pattern,
                    SRVFRAME frame) {
#ifdef CVSRV_WITH_WIN
  if (!dc || !rect || rect[2] <= rect[0] || rect[3] <= rect[1]) return;
  HDC h = dcOf(dc);
  int32_t r[4] = {rect[0], rect[1], rect[2] - 1, rect[3] - 1};
  if (fillColour != 0xFFFFFFFF) {
    HBRUSH b = CreateSolidBrush(fillColour & 0x00FFFFFF);
    fillEllipse(h, r, b);
    DeleteObject(b);
  }
  if (HBRUSH b = srv::patternBrush(pattern)) {
    int mode = SetBkMode(h, TRANSPARENT); // a hatch lets the fill show between its lines
    fillEllipse(h, r, b);
    SetBkMode(h, mode);
    DeleteObject(b);
  }
  if (!penShows(frame)) return;
  // The stroke lies inside the rectangle.
  int32_t half = frame.style <= 4 && frame.style != 0 ? 0 : frame.thickness / 2;
  HPEN p = makePen(frame);
  HGDIOBJ op = SelectObject(h, p), ob = SelectObject(h, GetStockObject(NULL_BRUSH));
  Ellipse(h, r[0] + half, r[1] + half, r[2] + 1 - half, r[3] + 1 - half);
  SelectObject(h, ob);
  SelectObject(h, op);
  DeleteObject(p);
#else
  (void)dc, (void)rect, (void)fillColour, (void)pattern, (void)frame;
#endif
}

void SrvDrawButtonFace(uintptr_t dc, uint16_t docFlag, const int32_t rect[4], int32_t markW, int32_t markH,
                       uint8_t kind, uint8_t style, uint16_t flags) {
#ifdef CVSRV_WITH_WIN
  (void)docFlag, (void)style, (void)markW;
  if (!dc || !rect || rect[2] <= rect[0] || rect[3] <= rect[1]) return;
  HDC h = dcOf(dc);
  if (kind == SRVBTN_PUSH) return pushFace(h, rect, flags);
  int32_t m[4];
  markSquare(rect, markH, m);
  if (kind == SRVBTN_RADIO)
    radioMark(h, m, flags);
  else
    checkMark(h, m, flags);
#else
  (void)dc, (void)docFlag, (void)rect, (void)markW, (void)markH, (void)kind, (void)style, (void)flags;
#endif
}

} // extern "C"
