// fmbitmapprops.h - what hosts set on a Bitmap object (class "Bitmap", id
// 27) through its property slots: the property ids, the zoom values and
// the size of one picture pixel at 100 %.
#pragma once

#include <cstdint>

// Property ids: frame style, value (a graphic VALUEREC: the picture's
// packed DIB), zoom in percent (int16), raster operation (uint32).
enum : uint16_t { BMP_FRAME = 5, BMP_VALUE = 88, BMP_ZOOM = 138, BMP_ROP = 206 };
enum : int16_t { BM_ZOOMFIT = -1, BM_ZOOMDEFAULT = 100 };
// Twips of one picture pixel at 100 % (a 96-dpi screen).
enum : int32_t { BM_TWIPS_PER_PIXEL = 15 };
