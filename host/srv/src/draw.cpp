// The frame painter and the small drawing services of the runtime: fills,
// backgrounds and frames of boxes in device pixels, the inset a frame
// takes, rectangle inversion, the screen resolution and the output device
// of a host window. Drawing goes through the Windows layer's GDI; without
// it (CVSRV_WITHOUT_WIN) the painters draw nothing and answer 0.
#include "internal.h"

#include <srv.h>

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <algorithm>

namespace {

int g_screenPpi = 96;
uint16_t g_deviceKind = 1;
int32_t g_deviceDpi[2] = {0, 0};

#ifdef CVSRV_WITH_WIN
HDC dcOf(uintptr_t dc) { return reinterpret_cast<HDC>(dc); }

void fillRect(HDC dc, const RECT &r, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void fillPattern(HDC dc, const RECT &r, const SRVFILL &fill) {
  HBRUSH b = srv::patternBrush(fill);
  if (!b) return;
  int mode = SetBkMode(dc, TRANSPARENT); // a hatch lets the fill show between its lines
  FillRect(dc, &r, b);
  SetBkMode(dc, mode);
  DeleteObject(b);
}

// A patterned edge: every other pixel (dotted) or dashes of 4 (dashed,
// dash-dot) along one pixel row or column.
void patternedFrame(HDC dc, const RECT &r, COLORREF colour, uint8_t style) {
  auto on = [style](int i) {
    switch (style) {
    case 1: return i % 2 == 0;
    case 2: return i % 6 < 4;
    case 3: return i % 8 < 4 || i % 8 == 5;
    default: return i % 10 < 4 || i % 10 == 5 || i % 10 == 7;
    }
  };
  HBRUSH b = CreateSolidBrush(colour);
  for (int x = r.left; x < r.right; ++x)
    if (on(x - r.left)) {
      RECT t{x, r.top, x + 1, r.top + 1}, u{x, r.bottom - 1, x + 1, r.bottom};
      FillRect(dc, &t, b);
      FillRect(dc, &u, b);
    }
  for (int y = r.top; y < r.bottom; ++y)
    if (on(y - r.top)) {
      RECT t{r.left, y, r.left + 1, y + 1}, u{r.right - 1, y, r.right, y + 1};
      FillRect(dc, &t, b);
      FillRect(dc, &u, b);
    }
  DeleteObject(b);
}

void solidFrame(HDC dc, RECT r, COLORREF colour, int thickness) {
  HBRUSH b = CreateSolidBrush(colour);
  for (int i = 0; i < thickness && r.left < r.right && r.top < r.bottom; ++i) {
    FrameRect(dc, &r, b);
    InflateRect(&r, -1, -1);
  }
  DeleteObject(b);
}
#endif

} // namespace

#ifdef CVSRV_WITH_WIN
HBRUSH srv::patternBrush(SRVFILL fill) {
  uint8_t pattern = fill.pattern & 0x7F;
  if (fill.colour == 0x00FFFFFF || pattern == SRVPAT_NONE || pattern > SRVPAT_LAST) return nullptr;
  if (pattern == SRVPAT_SOLID || (fill.pattern & SRVPAT_COARSE)) return CreateSolidBrush(fill.colour);
  static const int hatch[] = {HS_FDIAGONAL, HS_CROSS, HS_BDIAGONAL, HS_DIAGCROSS, HS_HORIZONTAL, HS_VERTICAL};
  return CreateHatchBrush(hatch[pattern - SRVPAT_FALLING], fill.colour);
}
#endif

extern "C" {

uint16_t SrvDrawFrame(uintptr_t dc, const int32_t rect[4], uint32_t background, SRVFILL fill,
                      SRVFRAME frame) {
#ifdef CVSRV_WITH_WIN
  if (!dc || !rect) return 0;
  RECT r{rect[0], rect[1], rect[2], rect[3]};
  if (background != 0xFFFFFFFF) fillRect(dcOf(dc), r, background);
  fillPattern(dcOf(dc), r, fill);
  if (frame.style == 5 || frame.colour == 0x00FFFFFF || frame.thickness <= 0) return 0;
  if (frame.style >= 1 && frame.style <= 4)
    patternedFrame(dcOf(dc), r, frame.colour, frame.style);
  else if (frame.style == 6) {
    solidFrame(dcOf(dc), r, frame.colour, frame.thickness);
    InflateRect(&r, -2 * frame.thickness, -2 * frame.thickness);
    solidFrame(dcOf(dc), r, frame.colour, frame.thickness);
  } else
    solidFrame(dcOf(dc), r, frame.colour, frame.thickness);
#else
  (void)dc, (void)rect, (void)background, (void)fill, (void)frame;
#endif
  return 0;
}

void SrvAdjustFrameRect(int32_t rect[4], uint8_t style, int16_t thickness) {
  if (!rect || style == 5 || thickness <= 0) return;
  int32_t inset = style >= 1 && style <= 4 ? 1 : style == 6 ? 3 * thickness : thickness;
  // No clamping: the inset of an empty rectangle tells a frame's size.
  rect[0] += inset, rect[1] += inset, rect[2] -= inset, rect[3] -= inset;
}

void SrvInvertRect(uintptr_t dc, const int32_t rect[4]) {
#ifdef CVSRV_WITH_WIN
  if (!dc || !rect) return;
  RECT r{rect[0], rect[1], rect[2], rect[3]};
  InvertRect(dcOf(dc), &r);
#else
  (void)dc, (void)rect;
#endif
}

int SrvScreenPixelsPerInch(void) { return g_screenPpi; }
void SrvSetScreenPixelsPerInch(int ppi) { g_screenPpi = ppi > 0 ? ppi : 96; }

uint16_t SrvOutputDeviceKind(HWND) { return g_deviceKind; }

uint16_t SrvOutputDeviceInfo(HWND, int32_t values[2]) {
  if (!g_deviceDpi[0] && !g_deviceDpi[1]) return SRVERR_NODEVICEINFO;
  if (values) values[0] = g_deviceDpi[0], values[1] = g_deviceDpi[1];
  return 0;
}

void SrvSetOutputDevice(uint16_t kind, int32_t dpiX, int32_t dpiY) {
  g_deviceKind = kind ? kind : 1;
  g_deviceDpi[0] = dpiX, g_deviceDpi[1] = dpiY;
}

namespace {
int g_printerReady = 1; // the print device (PDF output) is there unless a test says otherwise
int32_t g_printerEdges[4] = {0, 0, 0, 0};
} // namespace

int SrvPrinterReady(void) { return g_printerReady; }

uint16_t SrvPageSetup(HWND, int32_t edges[4]) {
  if (!g_printerReady) return SRVERR_NODEVICEINFO;
  if (edges)
    for (int i = 0; i < 4; ++i) edges[i] = g_printerEdges[i];
  return 0;
}

void SrvSetPrinter(int ready, const int32_t edges[4]) {
  g_printerReady = ready;
  for (int i = 0; i < 4; ++i) g_printerEdges[i] = edges ? edges[i] : 0;
}

} // extern "C"
