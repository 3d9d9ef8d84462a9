// Picture files (srvbitmap.h) through gdk-pixbuf.
//
// Reading: the format is told by the first bytes (BMP "BM", PNG's
// signature, JPEG's FF D8 FF, "GIF87a"/"GIF89a", TIFF "II*\0"/"MM\0*") and
// only that format's decoder is asked, so none of the library's other
// loaders (icons, cursors, vector formats ...) ever sees a user's file.
// The bytes go to the decoder in pieces; as soon as the decoder knows the
// size, a picture above SRVBITMAP_MAXPIXELS is stopped: it is told to
// decode at 0 x 0, which makes the decoder give up before it allocates the
// picture's pixels. The decoded picture
// becomes a 24-bit DIB, transparent pixels laid over white; the object
// keeps its old picture unless the whole file decoded.
//
// Writing: by the extension of the name. A .bmp file is the BMP file
// header and the DIB as it is (every depth kept); PNG, JPEG and TIFF are
// encoded by the library from the picture's colours. The file is written
// through a stream, which replaces the old file only when all was written.
#include "bitmap_dib.h"
#include "internal.h"

#include <win/le.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kPiece = 64 * 1024;
constexpr uint32_t kBmpFileHeader = 14;

const char *formatOf(const uint8_t *p, size_t n) {
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 2 && p[0] == 'B' && p[1] == 'M') return "bmp";
  if (n >= 8 && std::memcmp(p, png, 8) == 0) return "png";
  if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return "jpeg";
  if (n >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) return "gif";
  if (n >= 4 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0)) return "tiff";
  return nullptr;
}

struct Sizing {
  bool tooBig = false;
};

void onSize(GdkPixbufLoader *loader, int width, int height, gpointer data) {
  if (width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= SRVBITMAP_MAXPIXELS &&
      width <= 65535 && height <= 65535)
    return;
  if (width > 0 && height > 0) static_cast<Sizing *>(data)->tooBig = true;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// The library's complaints about a damaged file go nowhere: the caller
// gets SRVERR_BADPICTURE for it.
void quiet(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// The colours of a decoded picture, top row first, alpha laid over white.
std::vector<uint32_t> coloursOf(GdkPixbuf *pixbuf, int w, int h) {
  int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guint8 *px = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guint8 *p = px + size_t(y) * size_t(stride) + size_t(x) * size_t(channels);
      uint32_t c[3] = {p[0], p[1], p[2]};
      if (alpha)
        for (uint32_t &v : c) v = (v * p[3] + 255u * (255u - p[3]) + 127u) / 255u;
      out[size_t(y) * size_t(w) + size_t(x)] = c[0] << 16 | c[1] << 8 | c[2];
    }
  return out;
}

uint16_t decode(SRVBITMAP *b, const uint8_t *bytes, size_t size) {
  const char *format = formatOf(bytes, size);
  if (!format) return SRVERR_BADPICTURE;
  static const guint handler = g_log_set_handler(
      "GdkPixbuf", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), quiet,
      nullptr);
  (void)handler;
  GError *error = nullptr;
  GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type(format, &error);
  if (!loader) return g_clear_error(&error), uint16_t{SRVERR_BADPICTURE};
  Sizing sizing;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSize), &sizing);
  bool ok = true;
  for (size_t at = 0; ok && at < size && !sizing.tooBig; at += kPiece)
    ok = gdk_pixbuf_loader_write(loader, bytes + at, std::min(kPiece, size - at), &error);
  g_clear_error(&error);
  ok = gdk_pixbuf_loader_close(loader, &error) && ok;
  g_clear_error(&error);
  GdkPixbuf *pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  uint16_t e = sizing.tooBig ? uint16_t{SRVERR_PICTURETOOBIG} : uint16_t{SRVERR_BADPICTURE};
  if (!sizing.tooBig && ok && pixbuf && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
      gdk_pixbuf_get_n_channels(pixbuf) >= 3) {
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    std::vector<uint8_t> dib = srvdib::fromColours(w, h, coloursOf(pixbuf, w, h));
    e = SrvBitmapSetDIB(b, dib.data(), dib.size());
  }
  g_object_unref(loader);
  return e;
}

std::string lowerExtension(const char *path) {
  std::string name(path);
  size_t dot = name.find_last_of('.'), slash = name.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = name.substr(dot + 1);
  for (char &c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

std::vector<uint8_t> bmpFile(const SRVBITMAP *b) {
  srvdib::Layout l;
  srvdib::check(b->dib, b->dibSize, l);
  std::vector<uint8_t> out(kBmpFileHeader);
  out[0] = 'B', out[1] = 'M';
  CvPutLe32(&out[2], kBmpFileHeader + b->dibSize);
  CvPutLe32(&out[10], kBmpFileHeader + l.bitsStart);
  out.insert(out.end(), b->dib, b->dib + b->dibSize);
  return out;
}

void freePixels(guchar *pixels, gpointer) { g_free(pixels); }

// PNG, JPEG or TIFF bytes of the picture's colours; empty on failure.
std::vector<uint8_t> encoded(const SRVBITMAP *b, const char *type) {
  int w = b->width, h = b->height, stride = (w * 3 + 3) / 4 * 4;
  auto *pixels = static_cast<guchar *>(g_malloc(size_t(stride) * size_t(h)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = SrvBitmapPixel(b, x, y);
      guchar *p = pixels + size_t(y) * size_t(stride) + size_t(x) * 3;
      p[0] = guchar(c >> 16), p[1] = guchar(c >> 8), p[2] = guchar(c);
    }
  GdkPixbuf *pixbuf =
      gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, FALSE, 8, w, h, stride, freePixels, nullptr);
  gchar *buffer = nullptr;
  gsize size = 0;
  GError *error = nullptr;
  bool ok = std::strcmp(type, "jpeg") == 0
                ? gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, "quality", "95", nullptr)
                : gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, nullptr);
  g_clear_error(&error);
  std::vector<uint8_t> out;
  if (ok && buffer) out.assign(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return out;
}

} // namespace

extern "C" {

uint16_t SrvBitmapLoadMemory(SRVBITMAP *b, const void *bytes, size_t size) {
  if (!b || (!bytes && size)) return SRVERR_FAILED;
  return decode(b, static_cast<const uint8_t *>(bytes), size);
}

uint16_t SrvBitmapLoadFile(SRVBITMAP *b, const char *path) {
  if (!b || !path) return SRVERR_FAILED;
  SRVSTREAM *s = nullptr;
  if (uint16_t e = SrvStreamOpen(&s, nullptr, path, SRVSTREAM_READ)) return e;
  size_t size = SrvStreamSize(s);
  std::vector<uint8_t> bytes(size);
  uint16_t e = size ? SrvStreamRead(s, bytes.data(), size) : 0;
  SrvStreamClose(s);
  return e ? e : decode(b, bytes.data(), bytes.size());
}

uint16_t SrvBitmapSaveFile(const SRVBITMAP *b, const char *path) {
  if (!path || SrvBitmapIsEmpty(b)) return SRVERR_FAILED;
  std::string ext = lowerExtension(path);
  const char *type = ext == "png"                    ? "png"
                     : ext == "jpg" || ext == "jpeg" ? "jpeg"
                     : ext == "tif" || ext == "tiff" ? "tiff"
                     : ext == "bmp"                  ? "bmp"
                                                     : nullptr;
  if (!type) return SRVERR_PICTUREKIND;
  std::vector<uint8_t> bytes = std::strcmp(type, "bmp") == 0 ? bmpFile(b) : encoded(b, type);
  if (bytes.empty()) return SRVERR_WRITE;
  SRVSTREAM *s = nullptr;
  if (uint16_t e = SrvStreamOpen(&s, nullptr, path, SRVSTREAM_WRITE)) return e;
  uint16_t e = SrvStreamWrite(s, bytes.data(), bytes.size());
  if (e) SrvStreamAbandon(s);
  uint16_t c = SrvStreamClose(s);
  return e ? e : c;
}

} // extern "C"
