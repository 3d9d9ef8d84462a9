// formadd_shapes.h - what `form add --class field --display radio|checkbox
// --values ...` asks of the button adder (cmd_formadd_shapes.cpp): the
// choices of a Field of display type 3 (one radio button per value) or 4
// (the check box's off- and on-value, in this order).
#pragma once

#include <formobj.h>

#include <cstdint>
#include <string>
#include <vector>

// 0, or the code of the first refusal (FMERR_BADVALUE for a check box
// without exactly two values or another display type).
uint16_t cvSetFieldChoices(FORMMGR *doc, void *field, uint16_t display,
                           const std::vector<std::string> &values);
