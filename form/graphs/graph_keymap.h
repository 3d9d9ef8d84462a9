// graph_keymap.h - the map from a Graph property key to a chart element
// (graph_keymap.cpp): the element kind the chart engine locates, the point
// the key addresses (a point style), and the byte offset in the element.
#pragma once

#include <cstdint>

enum : uint16_t {
  GRMAP_UNMAPPED = 0, // no element: 0x8443 on get, nothing on set
  GRMAP_ELEMENT = 1,  // kind, point and offset are valid
  GRMAP_SPECIAL = 2,  // handled by the id (labels, the two axis shortcuts)
  GRMAP_NOACCESS = 3, // answers 0x8443
};

struct GRKEYMAP {
  uint16_t result = GRMAP_UNMAPPED;
  int kind = -1;  // chart element kind
  int point = -1; // point index the key sets, -1: the graph's current point
  int offset = 0; // byte offset in the element (may be negative: before the element's start)
};

GRKEYMAP GRmapKey(uint32_t key);
// A key whose first code (outer inwards), or id on an empty path, is 13 to 24, 29 or 99.
bool GRisChartKey(uint32_t key);
