// fmbitmap.h - the Bitmap object (class id 27): a picture in a frame,
// placed on a form or report or made by a graphic field as its value
// object. Its instance record, stored record, property ids and the
// services other rooms call (fmneighbours.h declares those).
#pragma once

#include "fmapi.h"
#include "fmbitmapprops.h"
#include "fmclasses.h"
#include "fmobject.h"
#include "formobj.h"

#include <srvbitmap.h>

#include <cstdint>

// The instance record.
struct FORMBITMAP {
  FORMOBJ obj;
  FRAMEVALUE frame;    // style (property 5), colour, thickness in twips
  SRVBITMAP picture;   // marker SRVBITMAP_NONE without picture
  int16_t zoom;        // percent (property 138), BM_ZOOMFIT: fitted to the frame
  uint16_t selectLock; // bit 0: selection requests are ignored
  uint32_t rop;        // raster operation (property 206), SRCCOPY by default
  uintptr_t cache;     // HBITMAP of the picture rendered at cacheZoom, 0 none
  int16_t cacheZoom;   // effective zoom of the cache
  int16_t fitZoom;     // the zoom that fits the frame while zoom is BM_ZOOMFIT
  int32_t scrollX;     // twips of the picture left of the frame's inner left (>= 0)
  int32_t scrollY;     // twips of the picture above the frame's inner top (>= 0)
};

enum : uint32_t { BM_SRCCOPY = 0x00CC0020 };
// Stream versions: 7 is written; 1 to 7 are read.
enum : uint16_t { BM_VERSION = 7, BM_OLDEST = 1 };
// Tagged record of the Bitmap part in a document's object record.
enum : uint16_t { BMREC_BITMAP = 27 };
// Behaviour flags of the head (foFlags) the Bitmap uses.
enum : uint16_t { BMF_HASCONTENT = 0x0004, BMF_FITFRAME = 0x4000 };
// String ids.
enum : uint16_t { BMS_COPYTOFILE = 209, BMS_CUTTOFILE = 210, BMS_PASTEFROMFILE = 211 };

FORMBITMAP *BMbitmap(void *object);
bool BMisBitmap(const void *object);
// The old device-bitmap record (versions 1 and 2): a 14-byte header
// {type, width, height, bytes per row, planes (8 bits), bits per pixel (8
// bits), 32-bit pointer} and height x bytes per row x planes bytes; the
// sizes are checked against the bytes there before any is read.
uint16_t BMreadOldBitmap(const uint8_t *data, size_t size, size_t *used, SRVBITMAP *picture);
// Reads or writes the Bitmap part of a stored record (content after the
// FormObj part, without the tag).
uint16_t BMreadRecord(FORMBITMAP *b, const uint8_t *data, size_t size, uint16_t version);
uint16_t BMwriteRecord(const FORMBITMAP *b, SRVSTREAM *stream);
// After a picture change: content size, fit to the frame, cache dropped.
void BMrefit(FORMBITMAP *b);
// Users of the module-wide cursor (Bitmap and OLE objects): the cursor is
// loaded on first need and destroyed when its last user goes.
void BMcursorUserAdded();
void BMcursorUserGone();
uintptr_t BMmoduleCursor();
int BMcursorUsers();
bool BMcursorLoaded();
