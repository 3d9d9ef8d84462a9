/*
 * srvbitmap.h - the runtime's pictures and binary values: a picture object
 * (SRVBITMAP) that holds one device-independent bitmap in memory, its
 * stream form, its drawing through the GDI layer, the exchange with device
 * bitmaps and the clipboard, picture files; and the binary object
 * (SRVBINARY) that carries the bytes of a binary field.
 *
 * A picture's DIB is packed: the 40-byte BITMAPINFOHEADER, the colour
 * table (biClrUsed entries, or 2^bits when 0, of 4 bytes blue-green-red-0;
 * none for 24 bits), then the rows, each padded to 4 bytes, bottom row
 * first (a negative height: top row first). Bits per pixel 1, 4, 8 or 24,
 * uncompressed, one plane. Every DIB that comes from outside (a stream, a
 * global block, the clipboard, a table) is checked against this layout and
 * against the bytes really there before it is kept: a header that claims
 * more than it brings is refused with SRVERR_BADPICTURE, a picture of more
 * than SRVBITMAP_MAXPIXELS pixels with SRVERR_PICTURETOOBIG.
 *
 * Picture files are read through the image library (gdk-pixbuf) by their
 * content, never by their name: BMP, PNG, JPEG, GIF and TIFF, and nothing
 * else. They are written by the file name's extension: .bmp (the DIB as it
 * is, every depth kept), .png, .jpg/.jpeg and .tif/.tiff (24-bit colour).
 */
#ifndef CV_SRVBITMAP_H
#define CV_SRVBITMAP_H

#include <srv.h>
#include <win/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SRVERR_BADPICTURE    0x8140 /* the bytes are no picture the runtime reads */
#define SRVERR_PICTURETOOBIG 0x8141 /* the picture has more than SRVBITMAP_MAXPIXELS pixels */
#define SRVERR_PICTUREKIND   0x8142 /* no picture-file format is known for the file name */

#define SRVBITMAP_MAXPIXELS 100000000u /* width x height of the largest picture taken */

#define SRVBITMAP_NONE ((int16_t)-1) /* picture marker: no picture */
#define SRVBITMAP_DIB  ((int16_t)0)  /* picture marker: the DIB is held */

/* The picture state an object keeps inline. */
typedef struct SRVBITMAP {
  int16_t marker;   /* SRVBITMAP_NONE or SRVBITMAP_DIB */
  uint16_t width;   /* pixels, when a DIB is held (1..65535) */
  uint16_t height;  /* pixels, when a DIB is held (1..65535) */
  uint8_t *dib;     /* the packed DIB (SrvAlloc), null without picture */
  uint32_t dibSize; /* its bytes */
} SRVBITMAP;

/* State of a picture object: empty (Init forgets, Clear frees). */
SRVAPI void SrvBitmapInit(SRVBITMAP *bitmap);
SRVAPI void SrvBitmapClear(SRVBITMAP *bitmap);
SRVAPI int SrvBitmapIsEmpty(const SRVBITMAP *bitmap);
/* A new empty picture object (SRVERR_NOMEM), and its release (null: nothing). */
SRVAPI uint16_t SrvBitmapNew(SRVBITMAP **out);
SRVAPI void SrvBitmapFree(SRVBITMAP *bitmap);
/* to becomes a copy of from (an empty from empties to): 0 or SRVERR_NOMEM,
 * to then empty. */
SRVAPI uint16_t SrvBitmapCopy(SRVBITMAP *to, const SRVBITMAP *from);

/* The picture becomes a checked copy of the packed DIB of size bytes; on
 * an error it is left as it was. */
SRVAPI uint16_t SrvBitmapSetDIB(SRVBITMAP *bitmap, const void *dib, size_t size);
/* The held DIB (null without picture) and its size. */
SRVAPI const void *SrvBitmapDIB(const SRVBITMAP *bitmap, uint32_t *size);
/* The colour of pixel (x, y), top-left origin, as 0x00RRGGBB; 0 outside. */
SRVAPI uint32_t SrvBitmapPixel(const SRVBITMAP *bitmap, int x, int y);

/* Stream form: the packed DIB itself, which says its own length. The read
 * starts at the stream's position and takes no more than the stream holds;
 * the picture is replaced only by a DIB read whole. Stream errors pass. */
SRVAPI uint16_t SrvBitmapReadDIB(SRVBITMAP *bitmap, SRVSTREAM *stream);
SRVAPI uint16_t SrvBitmapWriteDIB(const SRVBITMAP *bitmap, SRVSTREAM *stream);

/* Global blocks holding a packed DIB (the clipboard's CF_DIB, a drop). */
SRVAPI uint16_t SrvBitmapFromDIB(SRVBITMAP *bitmap, HGLOBAL dib);
SRVAPI HGLOBAL SrvBitmapToDIB(const SRVBITMAP *bitmap);
/* Device bitmaps: the picture from a GDI bitmap (a null palette means the
 * default one; the picture becomes 24-bit), and a new GDI bitmap with a
 * palette of the picture's colour table (null for 24 bits).
 * SrvBitmapFromDDB: SRVERR_BADPICTURE when the handle is no bitmap. */
SRVAPI uint16_t SrvBitmapFromDDB(SRVBITMAP *bitmap, HBITMAP ddb, HPALETTE palette);
SRVAPI uint16_t SrvBitmapDuplicate(const SRVBITMAP *bitmap, HBITMAP *ddb, HPALETTE *palette);

/* Size in device pixels at a zoom in percent (horizontal, vertical); 0 x 0
 * without picture. */
SRVAPI void SrvBitmapSize(const SRVBITMAP *bitmap, int zoomX, int zoomY, int32_t *width, int32_t *height);
/* The largest zoom in percent (1..32767) at which the picture fits into
 * width x height device pixels; 100 without picture. */
SRVAPI int16_t SrvBitmapFitZoom(const SRVBITMAP *bitmap, int32_t width, int32_t height);
/* Draws the picture into dc at the zoom, its top-left corner at
 * (inner.left + origin.x, inner.top + origin.y), clipped to inner, with the
 * raster operation. SRVERR_FAILED without picture or when GDI refuses. */
SRVAPI uint16_t SrvBitmapDraw(const SRVBITMAP *bitmap, HDC dc, const RECT *inner, POINT origin, int zoomX,
                              int zoomY, uint32_t rop);
/* Realises the picture's palette in dc: the number of colours that changed
 * (0 on a display without palette). */
SRVAPI int SrvBitmapRealizePalette(const SRVBITMAP *bitmap, HDC dc);

/* Picture files (see above). Loading replaces the picture only with a
 * whole picture: SRVERR_BADPICTURE for bytes no allowed format decodes,
 * SRVERR_PICTURETOOBIG, file errors as streams give them. Saving goes
 * through a temporary file, so a failed save leaves the old file intact;
 * SRVERR_PICTUREKIND for a name without known extension. */
SRVAPI uint16_t SrvBitmapLoadFile(SRVBITMAP *bitmap, const char *path);
SRVAPI uint16_t SrvBitmapLoadMemory(SRVBITMAP *bitmap, const void *bytes, size_t size);
SRVAPI uint16_t SrvBitmapSaveFile(const SRVBITMAP *bitmap, const char *path);

/* The clipboard: a picture is put as CF_DIB and CF_BITMAP (with CF_PALETTE
 * for a colour table) and taken from CF_DIB, else CF_BITMAP.
 * SrvBitmapFromClipboard empties the picture when the clipboard holds none;
 * it answers 0 then as well. */
SRVAPI uint16_t SrvBitmapToClipboard(const SRVBITMAP *bitmap, HWND window);
SRVAPI uint16_t SrvBitmapFromClipboard(SRVBITMAP *bitmap, HWND window);
SRVAPI int SrvClipboardHasBitmap(void);

/* ---- binary values ------------------------------------------------ */

/* A binary value: capacity bytes of global memory, the first length of
 * them in use (length <= capacity). */
typedef struct SRVBINARY {
  uint32_t capacity; /* bytes of the block */
  uint32_t length;   /* bytes of the value */
  HGLOBAL memory;    /* the block (GlobalAlloc), capacity + 1 bytes */
} SRVBINARY;

/* A new binary object of capacity bytes, zero-filled, length 0. */
SRVAPI uint16_t SrvBinaryNew(uint32_t capacity, SRVBINARY **out);
SRVAPI void SrvBinaryFree(SRVBINARY *binary);
SRVAPI int SrvBinaryIsEmpty(const SRVBINARY *binary);
/* Reads length bytes of the stream into a new binary object (a null
 * stream or a length of 0 gives an empty one). */
SRVAPI uint16_t SrvBinaryRead(SRVSTREAM *stream, uint32_t length, SRVBINARY **out);
SRVAPI uint16_t SrvBinaryWrite(const SRVBINARY *binary, SRVSTREAM *stream);

#ifdef __cplusplus
}
#endif

#endif
