// fmoleprops.h - what crosses the OLE object's boundary: its property ids,
// the value type of OLE values and its zoom values; the requests of its
// exchange slot are fmexchange.h's.
#pragma once

#include "fmexchange.h"

#include <cstdint>

enum : int16_t { OLE_ZOOMFIT = -1, OLE_ZOOMDEFAULT = 100 };
// Property ids.
enum : uint16_t { OLEP_FRAMESTYLE = 5, OLEP_VALUE = 88, OLEP_ZOOM = 138 };
// Value type of OLE values.
enum : uint8_t { OLE_VALUETYPE = 11 };

// The exchange slot of an OLE object (FO_EXCHANGE, with the integer
// argument as an integer).
typedef uint32_t (*OLE_EXCHANGE)(void *object, uint16_t request, uintptr_t argument, void *record);
