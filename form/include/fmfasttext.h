// fmfasttext.h - FastText (class id 46), the light text object of report
// output: a field's value or label placed on a page. It carries its text,
// font, colours, frame and alignment, word-wraps (FTwrapText), measures,
// draws and, when its text does not fit the rest of a page, splits into
// pieces: each piece is a range [start, end) of the text, and the pieces
// of one text meet exactly (the next starts where the last ended), so
// joined they give the text back. A FastText is never stored in a file.
//
// FTwrapText works in device units on 16-bit rectangles. Lines are drawn
// from a 1024-byte buffer; a longer line is drawn in 1024-byte pieces,
// each after the extent of the one before. y never leaves 0..32767: a text
// that reaches 32767 stops there and answers the cut, from which the next
// page continues.
#pragma once

#include "fmapi.h"
#include "formfield.h"
#include "formobj.h"

#include <cstdint>
#include <vector>

struct FTRECT {
  int16_t left, top, right, bottom; // device units
};

enum : uint16_t {
  FTW_CENTRE = 0x0001,
  FTW_RIGHT = 0x0002,
  FTW_WRAP = 0x0010,
  FTW_SINGLE = 0x0020,
  FTW_MEASURE = 0x0400,
  FTW_NOPREFIX = 0x0800,
  FTW_JUSTIFY = 0x2000,
  FTW_FIT = 0x4000, // with FTW_MEASURE: measure only while lines fit the rectangle
  FTW_BUFFER = 1024,
  FTW_YMAX = 32767,
};

enum : uint16_t {
  FTF_TEXTOBJECT = 0x01, // stands for a field's label text object
  FTF_MEMO = 0x04,       // memo text, read from the source field's memo when first needed
  FTF_PIECE = 0x08,      // a piece: start and end are valid
  FTF_BLOBOPEN = 0x20,   // the memo handle is open
  FTF_LOADED = 0x40,     // the memo text has been loaded
};
enum : uint8_t { FT_ALIGN_LEFT = 0, FT_ALIGN_CENTRE = 1, FT_ALIGN_RIGHT = 2, FT_VALUE_MEMOHANDLE = 21 };
enum : uint16_t { FTP_TEXTVALUE = 88, FTP_FLAGS = 131, FT_TEXTCOPY_MAX = 254 };

// The FastText record: FormObj's fields, then its own.
struct FMFASTTEXT {
  FORMOBJ obj;
  char *text;          // zero-ended text (owned), or 0
  uint32_t background; // COLORREF, 0xFFFFFFFF = none
  FRAMEVALUE frame;    // property 5
  FILLPATTERN fill;    // property 2
  FIELDFONT font;      // property 3: font id (0 = 1) and text colour
  uint8_t alignment;   // FT_ALIGN_*
  uint16_t flags;      // FTF_*
  FIELDVALUE value;    // memo texts: type FT_VALUE_MEMOHANDLE holds the memo handle
  int32_t pieceStart;  // first character of the piece
  int32_t pieceEnd;    // just past the piece
  int32_t lineHeight;  // twips, recorded at layout for a printer document
  uint16_t lineCount;  // lines recorded at layout
  FORMOBJ *source;     // the Field whose value or label this shows
};

// The memo handle of a memo text: where its text is read from.
struct FTMEMOHANDLE {
  TABLELINK *link;
  uint16_t field;
  void *record; // the link's record buffer
  uint32_t size;
};

// The continuation a split FastText hands to the next page.
struct FTCONTINUATION {
  int32_t reserved[3];
  int32_t pieceStart, pieceEnd; // of the piece last placed
};

// One line of a wrapped text: characters [start, end) of the text.
struct FTLINE {
  int32_t start, end;
  int32_t x, y;   // device units from the rectangle's left and top
  bool justified; // the free width is spread over the line's blanks
};

extern "C" {
FMAPI uint16_t FTwrapText(uintptr_t dc, const char *text, int16_t length, FTRECT *rect, uint16_t flags,
                          uint16_t *cutOut, uint16_t lineHeight, uint16_t *lineCountOut);
int32_t FTmeasureText(FORMOBJ *fastText, int32_t limit, int32_t size[2]);
int32_t FTmeasurePiece(FORMOBJ *fastText, int32_t start, int32_t end, int32_t size[2], uint16_t *cutOut);
int32_t FTrenderText(FORMOBJ *fastText, uintptr_t dc, FTRECT *rect, uint16_t measure);
}
// FTwrapText with the lines it laid out (for drawing in pieces and for checks).
uint16_t FTwrapLines(uintptr_t dc, const char *text, int16_t length, FTRECT *rect, uint16_t flags,
                     uint16_t *cutOut, uint16_t lineHeight, uint16_t *lineCountOut,
                     std::vector<FTLINE> *lines);
bool FTisFastText(const void *object);
