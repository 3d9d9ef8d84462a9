// fmshapes.h - what crosses the boundary of the graphics and the button:
// the property ids of Box, Line, Ellipse and Button, the button kinds, the
// line kinds and arrows, and the pattern codes of fills.
//
// Pattern codes (the pattern byte of a fill, drawn by the host's frame
// painter SrvDrawFrame and ellipse painter SrvDrawEllipse in the pattern
// colour over the fill):
//   0 none: only the fill colour shows
//   1 solid: the pattern colour covers the whole area
//   2 diagonal hatch, falling to the right ("\\")
//   3 cross hatch (horizontal and vertical lines)
//   4 diagonal hatch, rising to the right ("/")
//   5 diagonal cross hatch ("x")
//   6 horizontal lines
//   7 vertical lines
// Other codes draw no pattern. Bit 0x80 of the byte is set by the painter
// of a device too coarse for hatches: the pattern colour is then solid.
// The host's painters know the same codes as SRVPAT_* (srv.h).
#pragma once

#include <cstdint>

enum : uint8_t {
  SHP_PATTERN_NONE = 0,
  SHP_PATTERN_SOLID = 1,
  SHP_PATTERN_FALLING = 2,
  SHP_PATTERN_CROSS = 3,
  SHP_PATTERN_RISING = 4,
  SHP_PATTERN_DIAGCROSS = 5,
  SHP_PATTERN_HORIZONTAL = 6,
  SHP_PATTERN_VERTICAL = 7,
  SHP_PATTERN_LAST = 7,
};

// Property ids of the graphics (Box, Line, Ellipse).
enum : uint16_t {
  SHP_P_ELLIPSEFRAME = 1, // Ellipse: the frame record (7 bytes)
  SHP_P_PATTERN = 2,      // Box, Ellipse: the pattern record (colour 32, code 8)
  SHP_P_FRAME = 5,        // Box: the frame record (style 8, colour 32, thickness 16 twips)
  SHP_P_FILLTOP = 36,     // top byte of the fill colour
  SHP_P_COLOUR = 37,      // Box, Ellipse: fill colour (0xFFFFFFFF none); Line: pen colour
  SHP_P_FRAMESTYLE = 38,  // part 38 of the frame (compound 5)
  SHP_P_THICKNESS = 40,   // Line: pen thickness; part 40 of the frame (compound 5)
  SHP_P_LINESTYLE = 44,   // Line: pen style
  SHP_P_LINEKIND = 45,    // Line: SHP_LINE_*
  SHP_P_ARROWS = 46,      // Line: SHP_ARROWS_*
  SHP_P_STATE = 50,       // the head's state word
  SHP_P_FIRSTEND = 176,   // Line: first end point, two int32 in container coordinates
  SHP_P_SECONDEND = 177,  // Line: second end point
};

enum : uint8_t { SHP_LINE_STRAIGHT = 0, SHP_LINE_CURVE = 2 };
enum : uint8_t { SHP_ARROWS_NONE = 0, SHP_ARROWS_SECOND = 1, SHP_ARROWS_BOTH = 2 };

// Property ids of the Button.
enum : uint16_t {
  BTN_P_STYLE = 38,       // style byte, passed to the face painter
  BTN_P_KIND = 39,        // BTN_KIND_*
  BTN_P_VALUE = 88,       // on (logical 1) or off (0)
  BTN_P_CAPTION = 160,    // the caption's text
  BTN_P_AUTOPLACED = 161, // a push button keeps its caption centred
  BTN_P_ONVALUE = 263,    // on-value (a VALUEREC, stored as text)
  BTN_P_OFFVALUE = 264,   // off-value
};
enum : uint8_t { BTN_KIND_PUSH = 0, BTN_KIND_RADIO = 1, BTN_KIND_CHECK = 2 };
