// Pictures on the clipboard (srvbitmap.h): a picture goes as CF_DIB (every
// depth and colour kept, readable by other processes through the shared
// clipboard) and as CF_BITMAP, with CF_PALETTE when it has a colour table;
// a picture is taken from CF_DIB first, else from a device bitmap.
#include "internal.h"

#include <srvbitmap.h>
#include <windows.h>

extern "C" {

uint16_t SrvBitmapToClipboard(const SRVBITMAP *b, HWND window) {
  if (SrvBitmapIsEmpty(b)) return SRVERR_FAILED;
  HGLOBAL dib = SrvBitmapToDIB(b);
  HBITMAP ddb = nullptr;
  HPALETTE palette = nullptr;
  uint16_t e = dib ? SrvBitmapDuplicate(b, &ddb, &palette) : uint16_t{SRVERR_NOMEM};
  if (e || !OpenClipboard(window)) {
    if (dib) GlobalFree(dib);
    if (ddb) DeleteObject(ddb);
    if (palette) DeleteObject(palette);
    return e ? e : uint16_t{SRVERR_FAILED};
  }
  EmptyClipboard();
  SetClipboardData(CF_DIB, dib);
  SetClipboardData(CF_BITMAP, ddb);
  if (palette) SetClipboardData(CF_PALETTE, palette);
  CloseClipboard();
  return 0;
}

uint16_t SrvBitmapFromClipboard(SRVBITMAP *b, HWND window) {
  if (!b) return SRVERR_FAILED;
  if (!OpenClipboard(window)) return SRVERR_FAILED;
  uint16_t e = 0;
  if (HANDLE dib = GetClipboardData(CF_DIB))
    e = SrvBitmapFromDIB(b, static_cast<HGLOBAL>(dib));
  else if (HANDLE ddb = GetClipboardData(CF_BITMAP))
    e = SrvBitmapFromDDB(b, static_cast<HBITMAP>(ddb), static_cast<HPALETTE>(GetClipboardData(CF_PALETTE)));
  else
    SrvBitmapClear(b);
  CloseClipboard();
  return e;
}

int SrvClipboardHasBitmap(void) {
  return IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP) ? 1 : 0;
}

} // extern "C"
