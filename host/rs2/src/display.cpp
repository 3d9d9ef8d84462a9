// The host's part in a document's display: whether a document may close,
// opening a document's display, commands the host's frame takes before the
// document sees them, decoding property-menu commands and showing a
// compile error. The host installs its routines once (Rs2SetDisplayHooks);
// without them a close is allowed, no display opens, the frame takes no
// command and no property command is known.
#include "internal.h"

namespace {
RS2DISPLAYHOOKS g_display{};
unsigned g_resized = 0;
constexpr uint16_t kUnknownCommand = SRVERR_FAILED;
} // namespace

extern "C" {

void Rs2SetDisplayHooks(const RS2DISPLAYHOOKS *hooks) { g_display = hooks ? *hooks : RS2DISPLAYHOOKS{}; }

int Rs2CanCloseDocument(void *document) {
  if (!document) return 0;
  return g_display.canClose ? g_display.canClose(document) : 1;
}

uint16_t Rs2OpenDocument(uintptr_t window, void *document, uint16_t how, uint16_t) {
  if (!document || !g_display.openDocument) return SRVERR_FAILED;
  return g_display.openDocument(window, document, how);
}

int Rs2FrameCommand(void *document, uint16_t command, intptr_t lParam) {
  return document && g_display.frameCommand ? g_display.frameCommand(document, command, lParam) : 0;
}

uint16_t Rs2DecodeHostPropertyCommand(uintptr_t hostWindow, uint16_t command, RS2PROPCOMMAND *out) {
  if (!g_display.decodePropertyCommand) return kUnknownCommand;
  return g_display.decodePropertyCommand(hostWindow, command, out);
}

void Rs2ShowCompileErrorFor(void *document) {
  if (document && g_display.showCompileError) g_display.showCompileError(document);
}

void Rs2ObjectResized(void *document) {
  if (document) ++g_resized;
}

unsigned Rs2ObjectResizedCount(void) { return g_resized; }

} // extern "C"
