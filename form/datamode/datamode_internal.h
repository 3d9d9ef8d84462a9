// datamode_internal.h - what the files of the data-mode window share
// besides fmdatamode.h: the mouse messages and painting of the window
// procedure, and the mouse capture.
#pragma once

#include "fmdatamode.h"

// Answer of FDMmouseMessage for a message that is no mouse message.
constexpr LRESULT FDM_NOTMOUSE = -0x7FFF;
// The mouse messages of the window (WM_MOUSEMOVE, the buttons).
LRESULT FDMmouseMessage(FORMMGR *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_PAINT of a running document, deferred while the data is refreshed.
LRESULT FDMpaint(FORMMGR *document, HWND window, WPARAM wParam, LPARAM lParam);
// Message 290: the refresh owed to the objects, then the repaint.
void FDMdeferredRepaint(FORMMGR *document);
// Captures the mouse while a button is down, releases it when none is.
void FDMsetCapture(FORMMGR *document, uint16_t anyButton, uint16_t keyState);
// Installs the executor's host calls of running documents (fields,
// messages, actions); done when a document enters data mode.
void FDMinstallLanguageCalls();
