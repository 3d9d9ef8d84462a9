// rs2memo.h - the object system's memo buffers: the text of a memo field
// as one block (SrvAlloc) that a caller reads from a table and hands to a
// text object, plain or formatted (RTF, engine subtype 24).
//
// Rs2SetMemoText gives a text object the memo's text: a formatted memo's
// RTF is read into its text (Rs2RtfToText), a plain memo's bytes are taken
// as they are. The buffer stays the caller's. Bounds: a memo holds at most
// RS2_MEMO_MAX bytes; a longer one is refused when the buffer is made.
#pragma once

#include "rs2.h"

#include <cstddef>
#include <cstdint>

extern "C" {

enum : uint32_t { RS2_MEMO_MAX = 16u << 20 };
enum : uint16_t { RS2_MEMO_FORMATTED = 24 }; // the engine subtype of a formatted memo

// A cell rectangle of the memo services: four 16-bit device coordinates
// in the caller's window (the layout of a 16-bit Windows RECT).
struct RECT16 {
  int16_t left, top, right, bottom;
};

struct RS2MEMO {
  uint32_t length;  // bytes of text, without a zero
  uint16_t subtype; // engine subtype of the memo field (RS2_MEMO_FORMATTED: RTF)
  char text[1];     // length bytes and a zero
};

// A buffer holding a copy of length bytes; null without memory or above RS2_MEMO_MAX.
RS2MEMO *Rs2NewMemoBuffer(const char *bytes, size_t length, uint16_t subtype);
void Rs2FreeMemoBuffer(RS2MEMO *memo);
// Sets the text object's text from the memo: 0, SRVERR_FAILED for no text
// object or no memo. flag 1: the editor of an open session shows it too.
uint16_t Rs2SetMemoText(void *text, const RS2MEMO *memo, uint16_t flag);

} // extern "C"
