// The two key maps of data mode and their lookups. A key of a running
// document becomes an action through the form key map; while memo view is
// on, the memo-view map is asked first and a key it does not bind falls
// through to the form map. Each row holds the actions of one virtual key
// for the six modifier columns (none, Shift, Ctrl, Shift+Ctrl, Alt,
// Ctrl+Alt). ACTK_CHAREVENT hands the key on as a character-key event (the
// window's menu handling sees Alt+letter that way); ACTK_DROP drops it in
// the form map and means "not bound here" in the memo map.
//
// The tables are constant and small (39 and 13 rows); a lookup is a linear
// scan that stops at the row whose key is 0, so a character message
// (virtual key 0) matches no row.
#include "fmdatamode.h"

namespace {

constexpr uint16_t K = ACTK_CHAREVENT, D = ACTK_DROP;

// A letter bound with Ctrl (and Shift+Ctrl), every other column a key event.
constexpr FDMKEYMAPROW ctrlKey(uint16_t vk, uint16_t ctrl, uint16_t shiftCtrl = K) {
  return {vk, {K, K, ctrl, shiftCtrl, K, K}};
}

const FDMKEYMAPROW *find(const FDMKEYMAPROW *map, uint16_t vk) {
  for (const FDMKEYMAPROW *row = map; row->key; ++row)
    if (row->key == vk) return row;
  return nullptr;
}

} // namespace

const FDMKEYMAPROW FDMformKeyMap[FDM_FORMKEYROWS + 1] = {
    ctrlKey('A', ACT_LOCATE_NEXT),
    ctrlKey('C', ACT_COPY),
    ctrlKey('D', ACT_DITTO),
    ctrlKey('F', ACT_FIELDVIEW),
    ctrlKey('L', ACT_LOCK_RECORD, ACT_POST_RECORD),
    ctrlKey('M', ACT_FIELD_PROPERTIES),
    ctrlKey('R', ACT_ROTATE_COLUMNS),
    ctrlKey('T', ACT_MEMOVIEW),
    ctrlKey('V', ACT_PASTE),
    ctrlKey('X', ACT_CUT),
    ctrlKey('Z', ACT_LOCATE_VALUE, ACT_LOCATE_REPLACE),
    ctrlKey(VK_SPACE, ACT_LOOKUP, ACT_LOOKUP_FILL),
    {VK_BACK, {ACT_DELETE_LEFT, ACT_DELETE_LEFT, ACT_DELETE_WORDLEFT, D, ACT_CANCEL_RECORD, K}},
    {VK_TAB, {ACT_NEXT_FIELD, ACT_PREV_FIELD, ACT_NEXT_GROUP, D, K, K}},
    {VK_RETURN, {ACT_ENTER, D, D, D, K, K}},
    {VK_ESCAPE, {ACT_UNDO_FIELD, D, ACT_UNDO_FIELD, D, K, K}},
    {VK_PRIOR, {ACT_PAGEUP, 2330, ACT_SCROLL_PAGELEFT2, 2328, ACT_PREV_SET, K}},
    {VK_NEXT, {ACT_PAGEDOWN, 2331, ACT_SCROLL_PAGERIGHT2, 2329, ACT_NEXT_SET, K}},
    {VK_END, {ACT_MOVE_END, 2311, ACT_BOTTOM_RECORD, 2315, ACT_FIELD_LAST, ACT_BOTTOM_RECORD}},
    {VK_HOME, {ACT_MOVE_HOME, 2310, ACT_TOP_RECORD, 2314, ACT_FIELD_FIRST, ACT_TOP_RECORD}},
    {VK_LEFT, {ACT_MOVE_LEFT, 2304, ACT_MOVE_WORDLEFT, 2308, ACT_FIELD_LEFT, ACT_FIELD_FIRST}},
    {VK_UP, {ACT_MOVE_UP, 2306, ACT_FIRST_RECORD, 2314, ACT_FIELD_UP, ACT_FIRST_RECORD}},
    {VK_RIGHT, {ACT_MOVE_RIGHT, 2305, ACT_MOVE_WORDRIGHT, 2309, ACT_FIELD_RIGHT, ACT_FIELD_LAST}},
    {VK_DOWN, {ACT_MOVE_DOWN, 2307, ACT_LAST_RECORD, 2315, ACT_FIELD_DOWN, ACT_LAST_RECORD}},
    {VK_INSERT, {ACT_INSERT_RECORD, ACT_PASTE, ACT_COPY, D, K, K}},
    {VK_DELETE, {ACT_DELETE_RIGHT, ACT_CUT, ACT_TOGGLE_DELETE, D, K, K}},
    {VK_HELP, {ACT_HELP, ACT_HELP, ACT_HELP, D, K, K}},
    {VK_F1, {ACT_HELP, ACT_HELP, ACT_HELP, D, K, K}},
    {VK_F2, {ACT_FIELDVIEW, ACT_MEMOVIEW, ACT_PERSISTVIEW, D, K, K}},
    {VK_F3, {ACT_PREV_GROUP, ACT_PREV_PAGE, ACT_FIELD_CONTENT, D, K, K}},
    {VK_F4, {ACT_NEXT_GROUP, ACT_NEXT_PAGE, D, D, K, K}},
    {VK_F5, {ACT_LOCK_RECORD, ACT_POST_RECORD, ACT_POST_KEEPLOCK, D, K, K}},
    {VK_F6, {ACT_FIELD_PROPERTIES, D, D, D, K, K}},
    {VK_F7, {ACT_3087, D, D, D, K, K}},
    {VK_F8, {D, D, D, D, K, K}},
    {VK_F9, {ACT_TOGGLE_EDIT, D, D, D, K, K}},
    {VK_F10, {K, K, K, K, K, K}},
    {VK_F11, {ACT_PREV_RECORD, ACT_PREV_SET10, ACT_FIRST_RECORD, D, K, K}},
    {VK_F12, {ACT_NEXT_RECORD, ACT_NEXT_SET10, ACT_LAST_RECORD, D, K, K}},
    {0, {0, 0, 0, 0, 0, 0}},
};

const FDMKEYMAPROW FDMmemoKeyMap[FDM_MEMOKEYROWS + 1] = {
    {VK_BACK, {ACT_DELETE_LEFT, ACT_DELETE_LEFT, ACT_DELETE_WORDLEFT, D, D, D}},
    {VK_TAB, {ACT_NEXT_FIELD, ACT_PREV_FIELD, D, D, D, D}},
    {VK_RETURN, {ACT_ENTER, D, D, D, D, D}},
    {VK_PRIOR, {ACT_PAGEUP, 2330, ACT_MOVE_PAGETOP, 2316, D, D}},
    {VK_NEXT, {ACT_PAGEDOWN, 2331, ACT_MOVE_PAGEBOTTOM, 2319, D, D}},
    {VK_END, {ACT_MOVE_END, 2311, ACT_MOVE_BOTTOM, 2315, D, D}},
    {VK_HOME, {ACT_MOVE_HOME, 2310, ACT_MOVE_TOP, 2314, D, D}},
    {VK_LEFT, {ACT_MOVE_LEFT, 2304, ACT_MOVE_WORDLEFT, 2308, D, D}},
    {VK_UP, {ACT_MOVE_UP, 2306, ACT_SCROLL_LINEUP, 2322, D, D}},
    {VK_RIGHT, {ACT_MOVE_RIGHT, 2305, ACT_MOVE_WORDRIGHT, 2309, D, D}},
    {VK_DOWN, {ACT_MOVE_DOWN, 2307, ACT_SCROLL_LINEDOWN, 2323, D, D}},
    {VK_INSERT, {ACT_TOGGLE_INSERT, ACT_PASTE, ACT_COPY, D, D, D}},
    {VK_DELETE, {ACT_DELETE_RIGHT, ACT_CUT, D, D, D, D}},
    {0, {0, 0, 0, 0, 0, 0}},
};

int FDMkeyColumn(uint16_t modifiers) {
  bool shift = modifiers & JOVKEY_SHIFT, ctrl = modifiers & JOVKEY_CTRL, alt = modifiers & JOVKEY_ALT;
  if (shift) return ctrl ? KMC_SHIFTCTRL : KMC_SHIFT;
  if (ctrl) return alt ? KMC_CTRLALT : KMC_CTRL;
  return alt ? KMC_ALT : KMC_NONE;
}

extern "C" uint32_t JOVMAPKEYTOACTION(uint16_t vk, uint16_t character, uint16_t modifiers) {
  uint16_t action;
  if (const FDMKEYMAPROW *row = find(FDMformKeyMap, vk))
    action = row->action[FDMkeyColumn(modifiers)];
  else
    action = character >= 32 || (modifiers & JOVKEY_ALT) ? ACTK_CHAREVENT : ACTK_DROP;
  return uint32_t(modifiers) << 16 | action;
}

extern "C" uint32_t JOVMAPDOCKEYTOACTION(uint16_t vk, uint16_t, uint16_t modifiers) {
  const FDMKEYMAPROW *row = find(FDMmemoKeyMap, vk);
  uint16_t action = row ? row->action[FDMkeyColumn(modifiers)] : uint16_t(ACTK_DROP);
  return uint32_t(modifiers) << 16 | action;
}
