// fgcallbacks.h - the exported callbacks through which the chart engine
// (host/chart) pulls what it draws from a Graph: values, labels, number
// texts and fonts, and the stubs the engine may call that answer nothing.
// The engine passes the Graph (the back pointer of its chart record) as
// the first argument; every point, series and label index it passes is
// checked against what the Graph gathered before it is used.
#pragma once

#include "fmapi.h"

#include <windows.h>

#include <cstdint>

extern "C" {
// 1 a value, 0 blank (the blank value is written all the same).
FMAPI int16_t FGGETGRAPHDATA(void *graph, uint16_t point, uint16_t series, double *out);
// The x value of point (XY graphs): 1 a value, 0 blank.
FMAPI int16_t FGGETGRAPHDATAX(void *graph, uint16_t point, uint16_t word, double *out);
// Label kind k >= 0: the value label of point k, series index; -1 the
// legend label of series index; -2 the category label of point index;
// other kinds the empty text. At most limit bytes with the zero. 1 a text, 0 empty.
FMAPI int16_t FGGETGRAPHLABEL(void *graph, int16_t kind, int16_t index, char *out, uint16_t limit,
                              void *unused);
// The number in the display format into out (64 bytes); "Fehler" and 0 when it cannot be written.
FMAPI int16_t FGREALTOSTR(void *unused, double value, char *out, uint16_t word, uint16_t format);
// The font of a font id on the graph's device at the document's zoom,
// turned by escapement tenths of a degree; kept by the library.
FMAPI HFONT FGGETFONT(void *graph, uint16_t fontId, uint16_t escapement);
FMAPI uint16_t FGGETFONTTYPE(void *graph, uint16_t fontId);
// Copies the source text (at most 255 bytes with the zero); 1.
FMAPI int16_t FGEXPANDSTRING(void *unused, const char *source, char *out, uint16_t word);
// Stubs: nothing done.
FMAPI int16_t FGSETPAGE(uint16_t, uint16_t, uint16_t);
FMAPI int16_t FGERROR(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
FMAPI int16_t FGGETGRAPHSTRING(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
FMAPI int16_t FGBINDFIELD(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
FMAPI int16_t FGBINDDIALOG(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
FMAPI int16_t FGNUMBERDIALOG(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t);
}
