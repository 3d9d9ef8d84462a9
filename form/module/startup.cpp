// Start-up of the forms engine. Loading the library does nothing; the host
// calls FMINITINSTANCE once per task, which registers the document window
// class "RT-FormMgr", the five clipboard formats and the provider of the
// library's error texts. Class registration is a later, separate step.
#include "cvwform.h"
#include "fmwindow.h"

#include <windows.h>

uintptr_t FMinstance = 0;
uint16_t FMclipFormats[5] = {0, 0, 0, 0, 0};

namespace {
const char *const kFormats[5] = {"Vostrel Rich Text", "Vostrel Form Object", "Rich Text Format",
                                 "Link Source", "Embed Source"};
}

int FMloadString(unsigned id, char *buf, int max) {
  if (!buf || max <= 0) return 0;
  buf[0] = 0;
  int n = LoadString(reinterpret_cast<HINSTANCE>(FMinstance), id, buf, max + 1);
  if (n <= 0) {
    buf[0] = 0;
    return 0;
  }
  return n;
}

int FMregisterWindowClass(uintptr_t instance) {
  WNDCLASS wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = FORMWNDPROC;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = FMWND_EXTRA;
  wc.hInstance = reinterpret_cast<HINSTANCE>(instance);
  wc.hIcon = nullptr; // icon resource 1000 once the Windows layer loads icons
  wc.hCursor = nullptr;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = "RT-FormMgr";
  if (!RegisterClass(&wc)) return 0;
  for (int i = 0; i < 5; ++i) FMclipFormats[i] = static_cast<uint16_t>(RegisterClipboardFormat(kFormats[i]));
  return 1;
}

FMAPI uint16_t FMINITINSTANCE(uintptr_t instance, uint16_t a, uint16_t b, uint16_t skip) {
  FMinstance = instance;
  if (!skip && !FMregisterWindowClass(instance)) return 0;
  FMregisterErrorTexts(a, b);
  return 1;
}

FMAPI uint16_t FMHNF(void) { return FMclipFormats[FMCF_FORMOBJECT]; }
