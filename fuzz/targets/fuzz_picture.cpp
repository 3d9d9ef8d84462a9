/*
 * fuzz_picture.cpp - the readers of pictures from outside on any bytes. The
 * first byte picks the reader, the rest is its input:
 *   0  picture files through the image library (BMP, PNG, JPEG, GIF, TIFF
 *      by their content), and a decoded picture drawn and written as PNG
 *   1  a packed DIB (the clipboard's and a drop's form)
 *   2  a graphic BLOB: the section header, then the DIB
 *   3  the Bitmap part of a stored object record, as each version reads it
 *   4  an old device-bitmap record
 */
#include "fmbitmap.h"
#include "fmblob.h"

#include <srvbitmap.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

void drawAndWrite(const SRVBITMAP &b) {
  static const std::string png = (std::filesystem::temp_directory_path() / "cvfuzz_picture.png").string();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateBitmap(64, 64, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  RECT inner{0, 0, 64, 64};
  SrvBitmapDraw(&b, dc, &inner, POINT{-3, -2}, 37, 50, 0x00CC0020);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  if (b.width <= 256 && b.height <= 256) SrvBitmapSaveFile(&b, png.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t *in = data + 1;
  size_t n = size - 1;
  SRVBITMAP b;
  SrvBitmapInit(&b);
  switch (data[0] % 5) {
  case 0:
    if (SrvBitmapLoadMemory(&b, in, n) == 0) drawAndWrite(b);
    break;
  case 1:
    if (SrvBitmapSetDIB(&b, in, n) == 0) drawAndWrite(b);
    break;
  case 2: {
    SRVSTREAM *s = nullptr;
    if (SrvStreamOpenMemory(&s, in, n, SRVSTREAM_READ) == 0) {
      SRVBITMAP *read = nullptr;
      if (BMreadBlob(s, uint32_t(n), &read) == 0) SrvBitmapFree(read);
      SrvStreamClose(s);
    }
    break;
  }
  case 3: {
    FORMBITMAP object{};
    SrvBitmapInit(&object.picture);
    for (uint16_t version = BM_OLDEST; version <= BM_VERSION; ++version)
      BMreadRecord(&object, in, n, version);
    SrvBitmapClear(&object.picture);
    break;
  }
  default: {
    size_t used = 0;
    BMreadOldBitmap(in, n, &used, &b);
    break;
  }
  }
  SrvBitmapClear(&b);
  return 0;
}
