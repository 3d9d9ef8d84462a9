// fmactions.h - focus-movement actions and their routing up the container
// chain: an action goes first to the innermost container that can place
// the focus, then to each container above it, until one handles it.
#pragma once

#include "fmobject.h"

#include <cstdint>

// The built-in action codes (ACT_), delivered as the action event to an
// object. Families by high byte: 0x08 moves inside a field and scrolling,
// 0x09 the select variants (move code + 256, with Shift), 0x0A editing,
// clipboard, views and OLE field commands, 0x0B moves between fields,
// groups and pages, 0x0C records, edit mode, locks, searches, printing and
// notices. Codes the system uses without a name keep their number.
enum : uint16_t {
  // 0x08: moves inside a field or between objects, scrolling, page keys.
  ACT_MOVE_LEFT = 2048,
  ACT_MOVE_RIGHT = 2049,
  ACT_MOVE_UP = 2050,
  ACT_MOVE_DOWN = 2051,
  ACT_MOVE_WORDLEFT = 2052,
  ACT_MOVE_WORDRIGHT = 2053,
  ACT_MOVE_HOME = 2054,
  ACT_MOVE_END = 2055,
  ACT_MOVE_LINESTART = 2056,
  ACT_MOVE_LINEEND = 2057,
  ACT_MOVE_TOP = 2058,
  ACT_MOVE_BOTTOM = 2059,
  ACT_MOVE_PAGETOP = 2060,
  ACT_MOVE_FWD3 = 2061,
  ACT_MOVE_BACK3 = 2062,
  ACT_MOVE_PAGEBOTTOM = 2063,
  ACT_SCROLL_LINELEFT = 2064,
  ACT_SCROLL_LINERIGHT = 2065,
  ACT_SCROLL_LINEUP = 2066,
  ACT_SCROLL_LINEDOWN = 2067,
  ACT_SCROLL_PAGELEFT = 2068,
  ACT_SCROLL_PAGERIGHT = 2069,
  ACT_SCROLL_PAGEUP = 2070,
  ACT_SCROLL_PAGEDOWN = 2071,
  ACT_SCROLL_PAGELEFT2 = 2072,  // Ctrl+PgUp: as ACT_SCROLL_PAGELEFT
  ACT_SCROLL_PAGERIGHT2 = 2073, // Ctrl+PgDn: as ACT_SCROLL_PAGERIGHT
  ACT_PAGEUP = 2074,
  ACT_PAGEDOWN = 2075,
  // 0x09: the select variants of the moves (the move code + ACT_SELECT_OFFSET).
  ACT_SELECT_FIRST = 2304,
  ACT_SELECT_LAST = 2332,
  ACT_SELECT_OFFSET = 256,
  // 0x0A: editing, clipboard, field files, help, view switches, OLE.
  ACT_DELETE_LEFT = 2560,
  ACT_DELETE_RIGHT = 2561,
  ACT_DELETE_WORDLEFT = 2562,
  ACT_CLEAR = 2568,
  ACT_CUT = 2569,
  ACT_COPY = 2570,
  ACT_PASTE = 2573,
  ACT_COMMIT_FIELD = 2574,
  ACT_UNDO_FIELD = 2575,
  ACT_TOGGLE_INSERT = 2576,
  ACT_FIELD_PROPERTIES = 2577,
  ACT_CUT_TO_FILE = 2578,
  ACT_COPY_TO_FILE = 2579,
  ACT_PASTE_FROM_FILE = 2580,
  ACT_HELP = 2581,
  ACT_FIELDVIEW = 2582,
  ACT_FIELDVIEW_ON = 2583,
  ACT_FIELDVIEW_OFF = 2584,
  ACT_LIST_SELECT = 2585,
  ACT_OLE_ACTION = 2586,
  ACT_MEMOVIEW = 2587,
  ACT_MEMOVIEW_ON = 2588,
  ACT_MEMOVIEW_OFF = 2589,
  ACT_PERSISTVIEW = 2590,
  ACT_PERSISTVIEW_ON = 2591,
  ACT_PERSISTVIEW_OFF = 2592,
  ACT_2593 = 2593, // menu command 161
  ACT_2594 = 2594, // menu command 7104: nothing at the document
  ACT_OLE_INSERT_LINK = 2595,
  ACT_OLE_PASTE_SPECIAL = 2596,
  ACT_OLE_UPDATE_LINK = 2597,
  // 0x0B: moves between fields, groups and pages.
  ACT_NEXT_FIELD = 2816,
  ACT_PREV_FIELD = 2817,
  ACT_NEXT_GROUP = 2818,
  ACT_PREV_GROUP = 2819,
  ACT_ENTER = 2820,
  ACT_FIELD_FIRST = 2821,
  ACT_FIELD_LAST = 2822,
  ACT_FIELD_UP = 2823,
  ACT_FIELD_DOWN = 2824,
  ACT_FIELD_LEFT = 2825,
  ACT_FIELD_RIGHT = 2826,
  ACT_NEXT_PAGE = 2827,
  ACT_PREV_PAGE = 2828,
  ACT_ROTATE_COLUMNS = 2829,
  // 0x0C: records, edit mode, locks, searches, filters, printing, notices.
  ACT_NEXT_RECORD = 3072,
  ACT_PREV_RECORD = 3073,
  ACT_NEXT_SET = 3074,
  ACT_PREV_SET = 3075,
  ACT_FIRST_RECORD = 3076,
  ACT_LAST_RECORD = 3077,
  ACT_EDIT_ON = 3078,
  ACT_EDIT_OFF = 3079,
  ACT_LOCK_RECORD = 3080,
  ACT_POST_RECORD = 3081,
  ACT_CANCEL_RECORD = 3082,
  ACT_TOGGLE_LOCK = 3083,
  ACT_INSERT_RECORD = 3084,
  ACT_DELETE_RECORD = 3085,
  ACT_LOOKUP = 3086,
  ACT_3087 = 3087, // F7: handled by fields
  ACT_TOGGLE_EDIT = 3088,
  ACT_LOCATE_VALUE = 3089,
  ACT_LOCATE_NEXT = 3090,
  ACT_LOCATE_REPLACE = 3091,
  ACT_LOCATE_RECNO = 3092,
  ACT_FILTER_TABLES = 3093,
  ACT_POST_KEEPLOCK = 3094,
  ACT_SHOWDELETED_ON = 3095,
  ACT_SHOWDELETED_OFF = 3096,
  ACT_TOGGLE_SHOWDELETED = 3097,
  ACT_DITTO = 3098,
  ACT_LOOKUP_FILL = 3099,
  ACT_NEXT_SET10 = 3100,
  ACT_PREV_SET10 = 3101,
  ACT_EXIT_RUN = 3102,
  ACT_PRINT = 3103,
  ACT_RECORD_NOTICE = 3104,
  ACT_TOP_RECORD = 3105,
  ACT_BOTTOM_RECORD = 3106,
  ACT_3107 = 3107,
  ACT_UNDELETE_RECORD = 3108,
  ACT_TOGGLE_DELETE = 3109,
  ACT_FIELD_CONTENT = 3110,
  ACT_NOTE_MOVED = 3111,
  ACT_NOTE_CHANGED = 3112,
  ACT_NOTE_RESYNCHED = 3113,
};
// The family of an action code (its high byte).
enum : uint16_t {
  ACTF_MOVE = 0x08,
  ACTF_SELECT = 0x09,
  ACTF_EDIT = 0x0A,
  ACTF_FIELDS = 0x0B,
  ACTF_RECORD = 0x0C,
};
inline uint16_t ACTfamily(uint16_t action) { return action >> 8; }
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
