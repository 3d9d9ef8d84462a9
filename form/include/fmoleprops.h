// fmoleprops.h - what crosses the OLE object's boundary: its property ids,
// the value type of OLE values, its zoom values and the requests a document
// (or a host) sends to it through its FO_exchange slot.
#pragma once

#include <cstdint>

enum : int16_t { OLE_ZOOMFIT = -1, OLE_ZOOMDEFAULT = 100 };
// Property ids.
enum : uint16_t { OLEP_FRAMESTYLE = 5, OLEP_VALUE = 88, OLEP_ZOOM = 138 };
// Value type of OLE values.
enum : uint8_t { OLE_VALUETYPE = 11 };

// Requests of FO_exchange (argument, record: see each).
enum : uint16_t {
  OLEX_CANPASTE = 0,  // argument 0 embedded, 1 linked: nonzero = yes
  OLEX_PASTE = 1,     // argument: link flag; 1 = done
  OLEX_COUNTFMT = 2,  // count of formats offered for drag and drop
  OLEX_GETFMT = 3,    // argument n, record VOLEFORMAT: 1 = filled
  OLEX_DROP = 4,      // record VOLEINITINFO: 1 = taken
  OLEX_MAYINSERT = 5, // 1 = the insert and paste commands may be offered
  OLEX_INSERT = 6,    // 1 = done
  OLEX_VERBMENU = 7,  // argument menu, record: first id (low word), last id (high word)
  OLEX_DOVERB = 8,    // argument n
  OLEX_ENDINPLACE = 9,
  OLEX_INPLACE = 10,  // 1 = in-place active
  OLEX_ISLINKED = 11, // 1 = a linked object
  OLEX_FEEDBACK = 12, // record: far point; 1 = drawn
};
// The FO_exchange slot of an OLE object.
typedef uint32_t (*OLE_EXCHANGE)(void *object, uint16_t request, uintptr_t argument, void *record);
