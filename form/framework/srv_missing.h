// Host runtime calls the document framework needs that the runtime does not
// offer yet. The least stand-ins live in srv_missing.cpp; they move to the
// runtime when it grows them.
#pragma once

#include <srv.h>

#include <cstdint>

extern "C" {
// Brings the host's windows up to date before an error is shown.
void SrvPrepareErrorDisplay(HWND hostWindow);
// Offers a status text to the runtime first; nonzero when the runtime
// refused it (the caller then stops).
uint16_t SrvStatusText(SRVERRCTX* context, uint16_t reason, const char* text);
// Posts a message to a window; nonzero when posted.
int SrvPostMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
// Takes a document window out of the desktop's window list.
uint16_t SrvRemoveDocumentWindow(HWND hostWindow, HWND window);
// Chooses the device that measures text: 1 screen, 2 printer.
void SrvSetMeasureDevice(uint16_t reserved, uint16_t device);
uint16_t SrvMeasureDevice(void);
}
