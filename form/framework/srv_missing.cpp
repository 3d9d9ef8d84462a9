// Stand-ins for host runtime calls that the runtime does not offer yet (see
// srv_missing.h). Each does the least its callers rely on; they are weak so
// the runtime's own definitions take their place once it has them.
#include "srv_missing.h"

#include <windows.h>

namespace {
uint16_t g_measureDevice = 1;
}

extern "C" {

__attribute__((weak)) void SrvPrepareErrorDisplay(HWND) {}

__attribute__((weak)) uint16_t SrvStatusText(SRVERRCTX*, uint16_t, const char*) { return 0; }

__attribute__((weak)) int SrvPostMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    return PostMessage(window, message, wParam, lParam) ? 1 : 0;
}

__attribute__((weak)) uint16_t SrvRemoveDocumentWindow(HWND hostWindow, HWND window) {
    if (!window) return 0;
    return SrvRemoveWindow(SrvSessionOfWindow(hostWindow ? hostWindow : window), window);
}

__attribute__((weak)) void SrvSetMeasureDevice(uint16_t, uint16_t device) { g_measureDevice = device; }

__attribute__((weak)) uint16_t SrvMeasureDevice(void) { return g_measureDevice; }

}
