// What the object system passes on to the host's frame for a document: the
// frame catching up with a changed document, a re-layout after the document's
// scroll-bar options changed, a view flag the host shows, and the screen's
// dimensions. The host installs its routines once; without them the calls do
// nothing and no screen dimensions are known.
#include "internal.h"

namespace {
RS2HOSTHOOKS g_hooks{};
} // namespace

extern "C" {

void Rs2SetHostHooks(const RS2HOSTHOOKS *hooks) { g_hooks = hooks ? *hooks : RS2HOSTHOOKS{}; }

void Rs2FrameSyncDocument(void *document) {
  if (document && g_hooks.syncDocument) g_hooks.syncDocument(document);
}

void Rs2FrameRelayout(void *document) {
  if (document && g_hooks.relayout) g_hooks.relayout(document);
}

void Rs2NotifyHostFlag(uintptr_t hostWindow, uint16_t on) {
  if (g_hooks.notifyFlag) g_hooks.notifyFlag(hostWindow, on);
}

int Rs2GetScreenDimensions(int32_t *width, int32_t *height) {
  if (!width || !height || !g_hooks.screenDimensions) return 0;
  int32_t w = 0, h = 0;
  if (!g_hooks.screenDimensions(&w, &h) || w <= 0 || h <= 0) return 0;
  *width = w;
  *height = h;
  return 1;
}

} // extern "C"
