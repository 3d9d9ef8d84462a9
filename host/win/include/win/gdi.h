// Graphics device interface of the Windows layer.
//
// Device contexts draw onto cairo image surfaces (one backing surface per
// top-level window, memory bitmaps) and onto a cairo PDF surface for the
// printer. Raster operations (the 16 binary modes of SetROP2 and all 256
// ternary codes of BitBlt/PatBlt/StretchBlt) are computed on the pixels of
// the image surfaces. Colours are 0x00BBGGRR COLORREF values; monochrome
// bitmaps hold 1 bit per pixel (1 = white, 0 = black).
//
// Text passed to these calls is code page 1252 bytes; it becomes UTF-8 only
// where it reaches cairo. Fonts resolve through one fixed face table onto
// the installed Liberation, DejaVu and Windows-compatible font files, with
// hinting and antialiasing fixed, so metrics and pixels are the same on
// every machine that runs the project.
//
// Also here: system colours and metrics (GetSysColor, GetSystemMetrics) and
// the layer's own picture helpers (CvSaveWindowPng, CvSaveScreenPng,
// CvSetScreenshotDir, CvSetPrintPdfFile).
#pragma once

#include "win/types.h"

// ---------------------------------------------------------------------------
// Colours
#ifndef PALETTEINDEX
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#endif
#ifndef PALETTERGB
// The high byte tells how a colour value is to be read: 0 is a plain RGB value, 1 a palette index,
// 2 an RGB value to be matched against the palette. PALETTERGB(255, 0, 0) is 0x020000FF, while the
// plain red is 0x000000FF, so the two do not compare equal although they name the same red.
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#endif
// Cannot be mistaken for a plain colour, since those have a zero high byte: white is 0x00FFFFFF.
// Compare the whole value, as masking it to 24 bits would turn it into white.
#define CLR_INVALID 0xFFFFFFFF

// ---------------------------------------------------------------------------
// Stock objects
#define WHITE_BRUSH         0
// Brushes, pens, fonts and the palette share one run of indexes, so GetStockObject has to return
// the general HGDIOBJ and the caller casts it to the kind that belongs to the index.
#define LTGRAY_BRUSH        1
#define GRAY_BRUSH          2
#define DKGRAY_BRUSH        3
#define BLACK_BRUSH         4
#define NULL_BRUSH          5
#define HOLLOW_BRUSH        NULL_BRUSH
#define WHITE_PEN           6
#define BLACK_PEN           7
#define NULL_PEN            8
#define OEM_FIXED_FONT      10
#define ANSI_FIXED_FONT     11
#define ANSI_VAR_FONT       12
#define SYSTEM_FONT         13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE     15
#define SYSTEM_FIXED_FONT   16

// Object types (GetObjectType)
#define OBJ_PEN    1
#define OBJ_BRUSH  2
#define OBJ_DC     3
#define OBJ_PAL    5
#define OBJ_FONT   6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
// A memory DC has its own type, so a test for "is this a DC" has to accept OBJ_DC as well as
// OBJ_MEMDC.
#define OBJ_MEMDC  10

// ---------------------------------------------------------------------------
// Pens and brushes
#define PS_SOLID       0
#define PS_DASH        1
#define PS_DOT         2
#define PS_DASHDOT     3
#define PS_DASHDOTDOT  4
#define PS_NULL        5
#define PS_INSIDEFRAME 6

#define BS_SOLID      0
#define BS_NULL       1
#define BS_HOLLOW     BS_NULL
#define BS_HATCHED    2
#define BS_PATTERN    3
#define BS_INDEXED    4
#define BS_DIBPATTERN 5

#define HS_HORIZONTAL 0
#define HS_VERTICAL   1
#define HS_FDIAGONAL  2
#define HS_BDIAGONAL  3
#define HS_CROSS      4
#define HS_DIAGCROSS  5

// A zeroed record describes a solid black pen of width 0, because PS_SOLID and the colour black
// are both 0. A pen that draws nothing has to be asked for with PS_NULL.
typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth; // x is the width in logical units; y unused
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Pointer-sized because it holds either a small HS_* number or a bitmap handle; an int could cut
  // the handle short on a 64-bit build. lbStyle decides which reading applies, so set the two
  // together.
  LONG_PTR lbHatch; // HS_* for BS_HATCHED, the HBITMAP for BS_PATTERN
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// ---------------------------------------------------------------------------
// Fonts
#define LF_FACESIZE 32

#define FW_DONTCARE   0
#define FW_THIN       100
#define FW_EXTRALIGHT 200
#define FW_LIGHT      300
#define FW_NORMAL     400
#define FW_REGULAR    400
#define FW_MEDIUM     500
#define FW_SEMIBOLD   600
#define FW_BOLD       700
#define FW_EXTRABOLD  800
#define FW_HEAVY      900

// The character set is part of font matching, and 0 means ANSI, not "no preference". A zeroed
// LOGFONT therefore asks for ANSI_CHARSET; use DEFAULT_CHARSET (1) to leave the choice open.
#define ANSI_CHARSET     0
#define DEFAULT_CHARSET  1
#define SYMBOL_CHARSET   2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET      255

#define OUT_DEFAULT_PRECIS   0
#define OUT_STRING_PRECIS    1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS    3
#define OUT_TT_PRECIS        4
#define OUT_DEVICE_PRECIS    5
#define OUT_RASTER_PRECIS    6
#define OUT_TT_ONLY_PRECIS   7

#define CLIP_DEFAULT_PRECIS   0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS    2

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY   1
#define PROOF_QUALITY   2

#define DEFAULT_PITCH  0
#define FIXED_PITCH    1
#define VARIABLE_PITCH 2

#define FF_DONTCARE   0x00
// The families are numbers in the high four bits, not flags: FF_ROMAN | FF_SWISS is 0x30, which is
// FF_MODERN. Mask with 0xF0 and compare for equality. The pitch goes in the low bits, so a
// fixed-pitch modern font is FIXED_PITCH | FF_MODERN = 0x31.
#define FF_ROMAN      0x10
#define FF_SWISS      0x20
#define FF_MODERN     0x30
#define FF_SCRIPT     0x40
#define FF_DECORATIVE 0x50

// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable-pitch font)
#define TMPF_FIXED_PITCH 0x01
// These bits share a byte with the FF_* family, as the pitch does in LOGFONT, but the lowest bit
// has the opposite sense: FIXED_PITCH (1) in a LOGFONT asks for fixed pitch, while bit 1 in a
// TEXTMETRIC reports variable pitch. Copying the byte from one record to the other would turn the
// pitch around.
#define TMPF_VECTOR      0x02
#define TMPF_TRUETYPE    0x04
#define TMPF_DEVICE      0x08

// To get a point size, scale by the device's LOGPIXELSY and negate, so that the character height
// is matched and not the cell: 12 points at 96 pixels per inch is -(12 * 96 / 72) = -16 in
// MM_TEXT. A positive 16 would ask for a smaller face, as the cell also has to hold the internal
// leading.
typedef struct tagLOGFONT {
  int lfHeight; // > 0 cell height, < 0 character height, 0 default
  int lfWidth;
  // Angles are in tenths of a degree, counted anticlockwise: 900 makes the text run straight up.
  int lfEscapement;
  int lfOrientation;
  int lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // Room for 31 characters and the terminating zero. A longer name has to be cut and terminated by
  // whoever fills the field.
  char lfFaceName[LF_FACESIZE];
} LOGFONT, *PLOGFONT, *LPLOGFONT;

// tmHeight is tmAscent + tmDescent and already contains tmInternalLeading; tmExternalLeading lies
// outside it. With an ascent of 13, a descent of 3 and an external leading of 1, a cell is 16 high
// and lines of text are set 17 apart.
typedef struct tagTEXTMETRIC {
  int tmHeight;
  int tmAscent;
  int tmDescent;
  int tmInternalLeading;
  int tmExternalLeading;
  int tmAveCharWidth;
  int tmMaxCharWidth;
  int tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int tmOverhang;
  int tmDigitizedAspectX;
  int tmDigitizedAspectY;
} TEXTMETRIC, *PTEXTMETRIC, *LPTEXTMETRIC;

// ---------------------------------------------------------------------------
// Bitmaps and device-independent bitmaps
typedef struct tagBITMAP {
  int bmType;       // 0
  int bmWidth;      // pixels
  int bmHeight;     // pixels
  // For a width w and b bits per pixel this is ((w * b + 15) / 16) * 2. A monochrome row of 17
  // pixels takes 4 bytes, and a 24-bit row of 3 pixels takes 10. DIB rows are padded to 32 bits
  // instead, so the same 24-bit row takes 12 there; rows of the two kinds cannot be copied as one
  // block.
  int bmWidthBytes; // bytes per row, even (rows padded to 16 bits)
  BYTE bmPlanes;    // 1
  BYTE bmBitsPixel; // 1 monochrome, 24 colour (stored 0x00RRGGBB per pixel)
  void *bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

// The bytes run blue, green, red, whereas a COLORREF has red in its lowest byte and a PALETTEENTRY
// starts with red. Convert field by field; copying the four bytes would swap red and blue.
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

// Three bytes with no filler, so an array of these has a step of 3 and matches the pixels within a
// 24-bit DIB row. The padding at the end of a row still has to be skipped separately.
typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE;

// Field layout as in the 40-byte header of a DIB (the in-memory record uses
// fixed-width fields, so a resource's header may be copied into it).
typedef struct tagBITMAPINFOHEADER {
  // The header's own size, 40 here and 12 for a BITMAPCOREHEADER. As both records start with this
  // DWORD, it is what tells them apart, and it also gives the offset of the colour table.
  DWORD biSize;
  LONG biWidth;
  LONG biHeight; // > 0 bottom-up rows, < 0 top-down rows
  WORD biPlanes;
  WORD biBitCount; // 1, 4, 8, 24 or 32
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Number of entries in the colour table. 0 stands for the full table of the bit count, so 16
  // entries at 4 bits and 256 at 8 bits; code that sizes the table has to handle the 0.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // Declared with one entry but used as the start of a table as long as the bit count asks for. An
  // 8-bit DIB with a full table needs 40 + 256 * 4 = 1064 bytes, so allocate by that sum and not
  // by sizeof(BITMAPINFO).
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

// The older, shorter header. Its sizes are unsigned, so it has no way to ask for top-down rows,
// and its colour table consists of three-byte RGBTRIPLE entries, not RGBQUAD.
typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER, *LPBITMAPCOREHEADER;

#define BI_RGB         0
#define BI_RLE8        1
#define BI_RLE4        2
#define DIB_RGB_COLORS 0
// With this usage the colour table holds 16-bit indexes into the DC's selected palette instead of
// RGBQUAD entries, so the table is half as long and the pixels start earlier: 512 bytes after the
// header, not 1024, for 256 colours.
#define DIB_PAL_COLORS 1
// Given as the init argument of CreateDIBitmap, it asks for the new bitmap to be filled from bits
// and info. Without it the pixels are left unset.
#define CBM_INIT       0x04

// System bitmaps for LoadBitmap(NULL, MAKEINTRESOURCE(OBM_...))
#define OBM_CLOSE      32754
#define OBM_UPARROW    32753
#define OBM_DNARROW    32752
#define OBM_RGARROW    32751
#define OBM_LFARROW    32750
#define OBM_REDUCE     32749
#define OBM_ZOOM       32748
#define OBM_RESTORE    32747
#define OBM_COMBO      32738
#define OBM_CHECK      32760
#define OBM_CHECKBOXES 32759
#define OBM_BTNCORNERS 32758

// ---------------------------------------------------------------------------
// Palettes
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // The first of palNumEntries entries. Allocate 4 + 4 * n bytes, which is 68 for a palette of 16
  // colours.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

#define PC_RESERVED   0x01
#define PC_EXPLICIT   0x02
#define PC_NOCOLLAPSE 0x04

// ---------------------------------------------------------------------------
// Raster operations
#define R2_BLACK       1
// The mode number less one is a truth table of four bits, indexed by (pen << 1) | destination.
// R2_XORPEN is 7, and 6 is binary 0110: the result is 1 where pen and destination differ.
// R2_COPYPEN is 13, and 12 is binary 1100: the result follows the pen alone.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN  3
#define R2_NOTCOPYPEN  4
#define R2_MASKPENNOT  5
#define R2_NOT         6
#define R2_XORPEN      7
#define R2_NOTMASKPEN  8
#define R2_MASKPEN     9
#define R2_NOTXORPEN   10
#define R2_NOP         11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN     13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN    15
#define R2_WHITE       16

// Ternary codes: bits 16..23 are the truth table, indexed by
// (pattern << 2) | (source << 1) | destination.
#define SRCCOPY     0x00CC0020UL
// Reading a code: 0xEE is binary 11101110, with zeros at the indexes 0 and 4. Those are the two
// cases where source and destination are both 0, whatever the pattern, so the operation is source
// OR destination. Take the table out with (rop >> 16) & 0xFF.
#define SRCPAINT    0x00EE0086UL
#define SRCAND      0x008800C6UL
#define SRCINVERT   0x00660046UL
#define SRCERASE    0x00440328UL
#define NOTSRCCOPY  0x00330008UL
#define NOTSRCERASE 0x001100A6UL
#define MERGECOPY   0x00C000CAUL
#define MERGEPAINT  0x00BB0226UL
#define PATCOPY     0x00F00021UL
// This one reads the source too, in spite of its name: 0xFB has its only zero at index 2 (pattern
// 0, source 1, destination 0), which makes it pattern OR NOT source OR destination. It is
// therefore no use without a source DC.
#define PATPAINT    0x00FB0A09UL
#define PATINVERT   0x005A0049UL
#define DSTINVERT   0x00550009UL
#define BLACKNESS   0x00000042UL
#define WHITENESS   0x00FF0062UL
// Paints the brush through a mask. 0xE2 has ones at the indexes 1, 5, 6 and 7: where the source
// bit is 0 the destination stays, where it is 1 the pattern is taken. With a monochrome source
// drawn black on white, the white parts take the brush's colour.
#define DSPDXAX     0x00E20746UL

#define BLACKONWHITE        1
#define WHITEONBLACK        2
#define COLORONCOLOR        3
// The aliases say what becomes of rows and columns that are lost in shrinking: they are ANDed into
// the kept ones (black survives), ORed into them (white survives), or dropped. For colour pictures
// the last is the usual choice, since combining bits of unlike colours gives new ones.
#define STRETCH_ANDSCANS    BLACKONWHITE
#define STRETCH_ORSCANS     WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR

// ---------------------------------------------------------------------------
// DC attributes
#define TRANSPARENT 1
#define OPAQUE      2

#define ALTERNATE 1
// The modes differ where an outline crosses itself. In a five-pointed star drawn in one stroke,
// the middle is enclosed twice: ALTERNATE leaves it empty and WINDING fills it.
#define WINDING   2

#define MM_TEXT        1
// From here to MM_TWIPS a logical unit has a fixed physical size: 0.1 mm, 0.01 mm, 0.01 inch,
// 0.001 inch and 1/1440 inch. In these modes y grows upwards, so with the origin at the top left,
// points on the page have a negative y.
#define MM_LOMETRIC    2
#define MM_HIMETRIC    3
#define MM_LOENGLISH   4
#define MM_HIENGLISH   5
#define MM_TWIPS       6
// This mode and MM_ANISOTROPIC take their scale from the window and viewport extents, so choose
// the mode before setting the extents. MM_ISOTROPIC also keeps both axes at the same scale,
// shrinking one viewport extent where needed; set the window extent first so that this adjustment
// uses it.
#define MM_ISOTROPIC   7
#define MM_ANISOTROPIC 8

#define TA_NOUPDATECP 0
#define TA_UPDATECP   1
#define TA_LEFT       0
#define TA_RIGHT      2
// The values overlap: TA_CENTER (6) contains the bit of TA_RIGHT (2), and TA_BASELINE (24) that of
// TA_BOTTOM (8). Test with (align & 6) == 6 and (align & 24) == 24, and check these before right
// and bottom. The zero values cannot be tested as bits.
#define TA_CENTER     6
#define TA_TOP        0
#define TA_BOTTOM     8
#define TA_BASELINE   24

#define ETO_GRAYED  0x0001
#define ETO_OPAQUE  0x0002
#define ETO_CLIPPED 0x0004

#define DT_TOP             0x0000
#define DT_LEFT            0x0000
#define DT_CENTER          0x0001
#define DT_RIGHT           0x0002
// Vertical centring and DT_BOTTOM apply to a single line, so combine them with DT_SINGLELINE.
#define DT_VCENTER         0x0004
#define DT_BOTTOM          0x0008
#define DT_WORDBREAK       0x0010
#define DT_SINGLELINE      0x0020
#define DT_EXPANDTABS      0x0040
// With this flag the second byte of the format carries the tab width in characters, in the place
// of the flags from DT_NOCLIP upwards. A width of 4 is 0x0400, the same bit as DT_CALCRECT, so
// those flags cannot be combined with DT_TABSTOP.
#define DT_TABSTOP         0x0080
#define DT_NOCLIP          0x0100
#define DT_EXTERNALLEADING 0x0200
#define DT_CALCRECT        0x0400
#define DT_NOPREFIX        0x0800
#define DT_INTERNAL        0x1000

// ---------------------------------------------------------------------------
// Regions
#define ERROR         0
// An empty region is a successful result and nonzero. A plain truth test on a region call
// therefore detects failure only; compare with NULLREGION to learn that nothing is left.
#define NULLREGION    1
#define SIMPLEREGION  2
#define COMPLEXREGION 3
#define RGN_ERROR     ERROR

#define RGN_AND  1
#define RGN_OR   2
#define RGN_XOR  3
// The order of the sources matters here: the result is src1 without src2. RGN_COPY takes src1
// alone.
#define RGN_DIFF 4
#define RGN_COPY 5

// ---------------------------------------------------------------------------
// Device capabilities
#define DRIVERVERSION   0
#define TECHNOLOGY      2
#define HORZSIZE        4
#define VERTSIZE        6
#define HORZRES         8
#define VERTRES         10
#define BITSPIXEL       12
#define PLANES          14
#define NUMBRUSHES      16
#define NUMPENS         18
#define NUMMARKERS      20
#define NUMFONTS        22
#define NUMCOLORS       24
#define PDEVICESIZE     26
#define CURVECAPS       28
#define LINECAPS        30
#define POLYGONALCAPS   32
#define TEXTCAPS        34
#define CLIPCAPS        36
#define RASTERCAPS      38
#define ASPECTX         40
#define ASPECTY         42
#define ASPECTXY        44
// Pixels per inch, the figure to use for font sizes. HORZSIZE is in millimetres and HORZRES in
// pixels, so they are not interchangeable with it.
#define LOGPIXELSX      88
#define LOGPIXELSY      90
#define SIZEPALETTE     104
#define NUMRESERVED     106
#define COLORRES        108
#define PHYSICALWIDTH   110
#define PHYSICALHEIGHT  111
// The distance from the paper's edge to the start of the printable area, in device units. To place
// something relative to the paper itself, subtract this offset from the position.
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

#define DT_PLOTTER    0
// Answers for the TECHNOLOGY index. They share the DT_ prefix with the DrawText flags but are
// plain numbers of another family: DT_RASDISPLAY and DT_CENTER are both 1.
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA  3
#define DT_CHARSTREAM 4
#define DT_METAFILE   5
#define DT_DISPFILE   6

#define RC_NONE         0x0000
#define RC_BITBLT       0x0001
#define RC_BANDING      0x0002
#define RC_SCALING      0x0004
#define RC_BITMAP64     0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP    0x0080
#define RC_PALETTE      0x0100
#define RC_DIBTODEV     0x0200
#define RC_BIGFONT      0x0400
#define RC_STRETCHBLT   0x0800
#define RC_FLOODFILL    0x1000
#define RC_STRETCHDIB   0x2000

// ---------------------------------------------------------------------------
// Printing
#define NEWFRAME          1
#define ABORTDOC          2
#define NEXTBAND          3
#define SETCOLORTABLE     4
#define GETCOLORTABLE     5
#define FLUSHOUTPUT       6
#define DRAFTMODE         7
#define QUERYESCSUPPORT   8
#define SETABORTPROC      9
#define STARTDOC          10
#define ENDDOC            11
#define GETPHYSPAGESIZE   12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR  14

#define SP_NOTREPORTED 0x4000
// The errors are negative, so a job step is tested with <= 0 for failure and not for being
// nonzero. In two's complement the values from -1 to -5 have the SP_NOTREPORTED bit set.
#define SP_ERROR       (-1)
#define SP_APPABORT    (-2)
#define SP_USERABORT   (-3)
#define SP_OUTOFDISK   (-4)
#define SP_OUTOFMEMORY (-5)

typedef struct tagDOCINFO {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput; // file the job goes to; NULL for the default
} DOCINFO, *LPDOCINFO;

// The printer's settings a program hands to CreateDC and CreateIC: the
// fields named in dmFields are taken, the others keep the printer's
// defaults (A4 portrait). Paper sizes are in tenths of a millimetre; a
// landscape orientation turns the page.
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE   0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH  0x00000008L
#define DM_COPIES      0x00000100L

#define DMORIENT_PORTRAIT  1
#define DMORIENT_LANDSCAPE 2

#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL  5
#define DMPAPER_A4     9
#define DMPAPER_A5     11

typedef struct tagDEVMODE {
  char dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  // A sheet of 210 by 297 mm has 2970 here and 2100 in dmPaperWidth. Being a short, the field
  // reaches 32767, or about 3.27 metres.
  short dmPaperLength; // tenths of a millimetre
  short dmPaperWidth;  // tenths of a millimetre
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
} DEVMODE, *LPDEVMODE;

// ---------------------------------------------------------------------------
// Painting of windows
typedef struct tagPAINTSTRUCT {
  // Belongs to the BeginPaint and EndPaint pair: hand the same record to EndPaint and do not use
  // the DC after that, nor give it to ReleaseDC.
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

#define RDW_INVALIDATE      0x0001
#define RDW_INTERNALPAINT   0x0002
#define RDW_ERASE           0x0004
// The counterpart of RDW_INVALIDATE: it takes an area out of the update region instead of adding
// it. The flags with NO in their name undo their partners in the same way, so do not pass both of
// a pair.
#define RDW_VALIDATE        0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE         0x0020
#define RDW_NOCHILDREN      0x0040
#define RDW_ALLCHILDREN     0x0080
#define RDW_UPDATENOW       0x0100
#define RDW_ERASENOW        0x0200
#define RDW_FRAME           0x0400
#define RDW_NOFRAME         0x0800

#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE     0x0002
#define SW_ERASE          0x0004

// ---------------------------------------------------------------------------
// System colours and metrics
#ifndef COLOR_SCROLLBAR
#define COLOR_SCROLLBAR           0
#define COLOR_BACKGROUND          1
#define COLOR_ACTIVECAPTION       2
#define COLOR_INACTIVECAPTION     3
#define COLOR_MENU                4
#define COLOR_WINDOW              5
#define COLOR_WINDOWFRAME         6
#define COLOR_MENUTEXT            7
#define COLOR_WINDOWTEXT          8
#define COLOR_CAPTIONTEXT         9
#define COLOR_ACTIVEBORDER        10
#define COLOR_INACTIVEBORDER      11
#define COLOR_APPWORKSPACE        12
#define COLOR_HIGHLIGHT           13
#define COLOR_HIGHLIGHTTEXT       14
#define COLOR_BTNFACE             15
#define COLOR_BTNSHADOW           16
#define COLOR_GRAYTEXT            17
#define COLOR_BTNTEXT             18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT        20
// The last valid index, not the number of colours: a table of them needs COLOR_ENDCOLORS + 1 = 21
// entries. SM_CMETRICS below is a count instead, with 42 as the last index.
#define COLOR_ENDCOLORS           COLOR_BTNHIGHLIGHT
#endif

#ifndef SM_CXSCREEN
// The guard tests this one name for the whole list, so a header read earlier has to define either
// the full set or none of it.
#define SM_CXSCREEN          0
#define SM_CYSCREEN          1
#define SM_CXVSCROLL         2
#define SM_CYHSCROLL         3
#define SM_CYCAPTION         4
#define SM_CXBORDER          5
#define SM_CYBORDER          6
#define SM_CXDLGFRAME        7
#define SM_CYDLGFRAME        8
#define SM_CYVTHUMB          9
#define SM_CXHTHUMB          10
#define SM_CXICON            11
#define SM_CYICON            12
#define SM_CXCURSOR          13
#define SM_CYCURSOR          14
#define SM_CYMENU            15
#define SM_CXFULLSCREEN      16
#define SM_CYFULLSCREEN      17
#define SM_CYKANJIWINDOW     18
// Not a size but a yes or no answer, as are SM_DEBUG, SM_SWAPBUTTON, SM_PENWINDOWS and
// SM_DBCSENABLED.
#define SM_MOUSEPRESENT      19
#define SM_CYVSCROLL         20
#define SM_CXHSCROLL         21
#define SM_DEBUG             22
#define SM_SWAPBUTTON        23
#define SM_RESERVED1         24
#define SM_RESERVED2         25
#define SM_RESERVED3         26
#define SM_RESERVED4         27
#define SM_CXMIN             28
#define SM_CYMIN             29
#define SM_CXSIZE            30
#define SM_CYSIZE            31
#define SM_CXFRAME           32
#define SM_CYFRAME           33
#define SM_CXMINTRACK        34
#define SM_CYMINTRACK        35
#define SM_CXDOUBLECLK       36
#define SM_CYDOUBLECLK       37
#define SM_CXICONSPACING     38
#define SM_CYICONSPACING     39
#define SM_MENUDROPALIGNMENT 40
#define SM_PENWINDOWS        41
#define SM_DBCSENABLED       42
#define SM_CMETRICS          43
#endif

// Stock icons for LoadIcon(NULL, ...) and DrawIcon
#ifndef IDI_APPLICATION
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND        MAKEINTRESOURCE(32513)
#define IDI_QUESTION    MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK    MAKEINTRESOURCE(32516)
#endif

CV_BEGIN_C
typedef BOOL (*ABORTPROC)(HDC, int);
typedef BOOL (*GRAYSTRINGPROC)(HDC, LPARAM, int);
// Gets the x and y of one point and the caller's data. LineDDA leaves out the end point: from (0,
// 0) to (3, 0) the calls are for x = 0, 1 and 2.
typedef void (*LINEDDAPROC)(int, int, LPARAM);

// Device contexts
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void *init);
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void *init);
// A new memory DC starts with a monochrome bitmap of one pixel, so select a bitmap of the wanted
// size before drawing. Put the first bitmap back before DeleteDC, and delete your own bitmap
// separately.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
// A positive number is a level returned by SaveDC, and -1 means the latest one. Going back to
// level 1 after two saves also discards level 2, so its number is no longer valid.
BOOL RestoreDC(HDC hdc, int saved);
int GetDeviceCaps(HDC hdc, int index);
// Returns the object that was selected before. Keep it and select it again before deleting your
// own, since an object still in use by a DC must not be deleted. For a region the result is a
// complexity code such as SIMPLEREGION, not a handle. Palettes go through SelectPalette.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ obj);
int GetObject(HGDIOBJ obj, int size, void *out);
DWORD GetObjectType(HGDIOBJ obj);
BOOL UnrealizeObject(HGDIOBJ obj);
// Two coordinates share the DWORD, x in the low and y in the high 16 bits. Each half is signed and
// has to be cast to short: (-5, 10) comes back as 0x000AFFFB. The calls with Ex in their name use
// full-width records instead.
DWORD GetDCOrg(HDC hdc);

// Window DCs and painting
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT *ps);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// For DCs from GetDC and GetWindowDC; those from CreateDC and CreateCompatibleDC go to DeleteDC.
int ReleaseDC(HWND hwnd, HDC hdc);
HWND WindowFromDC(HDC hdc);
BOOL InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT *rect);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT *rect, HRGN rgn, UINT flags);
// Ask before BeginPaint, which clears the update region and would leave nothing to report.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT *scroll, const RECT *clip);
BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT *scroll, const RECT *clip, HRGN update, LPRECT updateRect);

// Attributes
COLORREF SetTextColor(HDC hdc, COLORREF c);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF c);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
// Spreads breakExtra over breakCount break characters in the text that follows. Measure the line
// first with both set to 0, take the space left over as breakExtra, and set both back to 0
// afterwards, or later measurements include the extra space.
int SetTextJustification(HDC hdc, int breakExtra, int breakCount);
DWORD SetBrushOrg(HDC hdc, int x, int y);
DWORD GetBrushOrg(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetBrushOrgEx(HDC hdc, LPPOINT pt);
COLORREF GetNearestColor(HDC hdc, COLORREF c);

// Coordinates
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
// A logical x becomes (x - window origin) * viewport extent / window extent + viewport origin.
// With a window extent of 1000, a viewport extent of 500, a window origin of 0 and a viewport
// origin of 10, x = 200 lands on 110.
DWORD SetWindowOrg(HDC hdc, int x, int y);
DWORD GetWindowOrg(HDC hdc);
DWORD SetWindowExt(HDC hdc, int x, int y);
DWORD GetWindowExt(HDC hdc);
DWORD SetViewportOrg(HDC hdc, int x, int y);
DWORD GetViewportOrg(HDC hdc);
DWORD SetViewportExt(HDC hdc, int x, int y);
DWORD GetViewportExt(HDC hdc);
DWORD OffsetWindowOrg(HDC hdc, int dx, int dy);
DWORD OffsetViewportOrg(HDC hdc, int dx, int dy);
DWORD ScaleWindowExt(HDC hdc, int xnum, int xdenom, int ynum, int ydenom);
DWORD ScaleViewportExt(HDC hdc, int xnum, int xdenom, int ynum, int ydenom);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT pt);
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old);
BOOL GetWindowExtEx(HDC hdc, LPSIZE sz);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT pt);
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old);
BOOL GetViewportExtEx(HDC hdc, LPSIZE sz);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
BOOL ScaleWindowExtEx(HDC hdc, int xnum, int xdenom, int ynum, int ydenom, LPSIZE old);
BOOL ScaleViewportExtEx(HDC hdc, int xnum, int xdenom, int ynum, int ydenom, LPSIZE old);
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count);
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count);

// Objects
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN *lp);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bmp);
HBRUSH CreateBrushIndirect(const LOGBRUSH *lb);
// The arguments follow the order of the LOGFONT fields, so a change to one has to be matched in
// the other.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeout, BYTE charset, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT *lf);
HPALETTE CreatePalette(const LOGPALETTE *lp);
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL background);
UINT RealizePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, LPPALETTEENTRY out);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY *in);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY out);

// Bitmaps
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void *bits);
HBITMAP CreateBitmapIndirect(const BITMAP *bm);
// Pass the window's DC here and not a fresh memory DC: that one holds a monochrome bitmap, and the
// result would be monochrome as well.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateDiscardableBitmap(HDC hdc, int width, int height);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *header, DWORD init, const void *bits,
                       const BITMAPINFO *info, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bmp, UINT start, UINT lines, const void *bits, const BITMAPINFO *info,
              UINT usage);
int GetDIBits(HDC hdc, HBITMAP bmp, UINT start, UINT lines, void *bits, LPBITMAPINFO info, UINT usage);
int SetDIBitsToDevice(HDC hdc, int x, int y, int cx, int cy, int srcx, int srcy, UINT start, UINT lines,
                      const void *bits, const BITMAPINFO *info, UINT usage);
int StretchDIBits(HDC hdc, int x, int y, int cx, int cy, int srcx, int srcy, int srccx, int srccy,
                  const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop);
LONG GetBitmapBits(HBITMAP bmp, LONG size, void *bits);
LONG SetBitmapBits(HBITMAP bmp, DWORD size, const void *bits);
DWORD GetBitmapDimension(HBITMAP bmp);
DWORD SetBitmapDimension(HBITMAP bmp, int x, int y);
HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name);

// Regions
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT *r);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT *r);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h);
HRGN CreatePolygonRgn(const POINT *pts, int count, int fillMode);
void SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
// dest must be an existing region, whose old contents are replaced; any small one from
// CreateRectRgn will do.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN rgn, LPRECT box);
// The right and bottom edges lie outside: a region from CreateRectRgn(0, 0, 10, 10) contains (9,
// 9) but not (10, 10).
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT *r);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC hdc, HRGN rgn);
BOOL PaintRgn(HDC hdc, HRGN rgn);
// Takes device coordinates, unlike IntersectClipRect, which takes logical ones. NULL removes the
// clip region. Since IntersectClipRect and ExcludeClipRect can only narrow the clip, wrap them in
// SaveDC and RestoreDC to get the former one back.
int SelectClipRgn(HDC hdc, HRGN rgn);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
int GetClipBox(HDC hdc, LPRECT box);
BOOL RectVisible(HDC hdc, const RECT *r);
BOOL PtVisible(HDC hdc, int x, int y);

// Drawing
DWORD MoveTo(HDC hdc, int x, int y);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
DWORD GetCurrentPosition(HDC hdc);
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pt);
// Stops short of the end point but moves the current position onto it, so joined segments do not
// draw their common pixel twice. That matters under R2_XORPEN, where a second stroke would erase
// it.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT *pts, int count);
BOOL Polygon(HDC hdc, const POINT *pts, int count);
// pts holds the corners of the polygons one after the other and counts splits them up: counts of
// {3, 4} with polys = 2 need 7 points.
BOOL PolyPolygon(HDC hdc, const POINT *pts, const int *counts, int polys);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int w, int h);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
int FillRect(HDC hdc, const RECT *r, HBRUSH brush);
int FrameRect(HDC hdc, const RECT *r, HBRUSH brush);
void InvertRect(HDC hdc, const RECT *r);
// Drawn by inversion, so a second call with the same rectangle removes it. Calls have to be
// paired, with nothing painted over the frame in between.
void DrawFocusRect(HDC hdc, const RECT *r);
// There is no source here, so the code's table must not depend on it: PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS and WHITENESS qualify.
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// Between monochrome and colour the DC's colours take part. Going to colour, 0 bits become the
// text colour and 1 bits the background colour; going to monochrome, pixels of the source's
// background colour become 1 and the rest 0. Set the colours before the call when making or using
// masks.
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL FloodFill(HDC hdc, int x, int y, COLORREF border);
void LineDDA(int x1, int y1, int x2, int y2, LINEDDAPROC proc, LPARAM data);
HICON LoadIcon(HINSTANCE inst, LPCSTR name); // the stock icons (inst NULL)
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
// The area the mouse cursor is kept in (NULL: the whole screen); the
// cursor moves inside it at once. GetClipCursor answers the area.
BOOL ClipCursor(const RECT *r);
void GetClipCursor(LPRECT r);

// Text
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int len);
// dx gives the advance for each character and so needs len entries; NULL takes the font's own
// widths.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT *r, LPCSTR text, UINT len, const int *dx);
// A len of -1 means the text ends at its zero byte. With DT_CALCRECT nothing is drawn and r is
// changed to fit the text, so the usual order is to measure first and then draw without that flag.
int DrawText(HDC hdc, LPCSTR text, int len, LPRECT r, UINT format);
LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int len, int tabs, const int *tabStops, int origin);
DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, int len, int tabs, const int *tabStops);
DWORD GetTextExtent(HDC hdc, LPCSTR text, int len);
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int len, LPSIZE size);
BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm);
int GetTextFace(HDC hdc, int size, LPSTR face);
// Both ends are included, so widths needs last - first + 1 entries: 95 for the characters 32 to
// 126.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths);
BOOL GrayString(HDC hdc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int len, int x, int y, int w, int h);

// Printing
int StartDoc(HDC hdc, const DOCINFO *di);
int EndDoc(HDC hdc);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int AbortDoc(HDC hdc);
// Set before StartDoc. The procedure returns nonzero to let the job go on and 0 to cancel it.
int SetAbortProc(HDC hdc, ABORTPROC proc);
int Escape(HDC hdc, int escape, int inSize, const void *in, void *out);

// System colours and metrics
COLORREF GetSysColor(int index);
// indexes and colors run in parallel and hold count entries each.
void SetSysColors(int count, const int *indexes, const COLORREF *colors);
// The brush belongs to the system, so the caller must not delete it.
HBRUSH GetSysColorBrush(int index);
int GetSystemMetrics(int index);

// Rectangles (USER's helpers, used by the drawing code too)
// are declared in win/user.h.

// Pictures of windows and print jobs (this layer's own calls)
BOOL CvSaveWindowPng(HWND hwnd, const char *path);
BOOL CvSaveScreenPng(const char *path);
BOOL CvSaveDCPng(HDC hdc, const char *path);
// Every top-level window is saved as DIR/NNN-<caption>-shown.png when first
// shown and ...-closed.png when destroyed; a missing DIR is made, and the
// numbers go on after the highest one already in DIR.
void CvSetScreenshotDir(const char *dir);
// Nonzero while top-level windows are saved as they are shown and closed.
BOOL CvScreenshotsOn(void);
void CvSetPrintPdfFile(const char *path);
// Path of the last PDF a print job wrote (empty before the first job).
const char *CvLastPrintPdfFile(void);
CV_END_C
