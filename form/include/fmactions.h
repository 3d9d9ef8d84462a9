// fmactions.h - focus-movement actions and their routing up the container
// chain: an action goes first to the innermost container that can place
// the focus, then to each container above it, until one handles it.
#pragma once

#include "fmobject.h"

#include <cstdint>

// The focus-movement action codes.
enum : uint16_t {
  ACT_MOVE_LEFT = 2048,
  ACT_MOVE_RIGHT = 2049,
  ACT_MOVE_UP = 2050,
  ACT_MOVE_DOWN = 2051,
  ACT_NEXT_FIELD = 2816,
  ACT_PREV_FIELD = 2817,
  ACT_NEXT_GROUP = 2818,
  ACT_PREV_GROUP = 2819,
  ACT_FIELD_UP = 2823,
  ACT_FIELD_DOWN = 2824,
  ACT_FIELD_LEFT = 2825,
  ACT_FIELD_RIGHT = 2826,
};
// Layout flag of a container that keeps the focus within it (a group stop).
enum : uint16_t { LF_GROUPSTOP = 0x0200 };

typedef uint16_t (*FO_MOVEFOCUS)(void *self, void *origin, uint16_t action); // slot 34

// 0 when some container handled the action, else an error code
// (FMERR_NOMOVE when it reached the data-mode document unhandled).
uint16_t FOpassActionUp(void *object, void *origin, uint16_t action);
// Alt+arrow field moves become plain moves; other codes stay.
uint16_t FOmapNavAction(uint16_t action);
// The object or the first container above it that is a group stop; the
// topmost object of the chain when none is.
void *FOfindFocusContainer(void *object);
