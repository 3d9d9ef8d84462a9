// The key maps and the menu-command table of data mode as tables of cases:
// the column a combination of modifiers selects, the bound actions of the
// form and memo-view maps, the keys that become character-key events or
// are dropped, and the commands that are actions.
#include "fmdatamode.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t S = JOVKEY_SHIFT, C = JOVKEY_CTRL, A = JOVKEY_ALT;

uint16_t formKey(uint16_t vk, uint16_t mods, uint16_t ch = 0) {
  return JOVMAPKEYTOACTION(vk, ch, mods) & 0xFFFF;
}
uint16_t memoKey(uint16_t vk, uint16_t mods) { return JOVMAPDOCKEYTOACTION(vk, 0, mods) & 0xFFFF; }

TEST(KeyMaps, ModifierColumns) {
  struct Case {
    uint16_t mods;
    int column;
  } cases[] = {
      {0, KMC_NONE},
      {S, KMC_SHIFT},
      {C, KMC_CTRL},
      {S | C, KMC_SHIFTCTRL},
      {A, KMC_ALT},
      {C | A, KMC_CTRLALT},
      {S | A, KMC_SHIFT},
      {S | C | A, KMC_SHIFTCTRL},
      {uint16_t(0x0001), KMC_NONE}, // other bits are not modifiers
  };
  for (const Case &c : cases) EXPECT_EQ(FDMkeyColumn(c.mods), c.column) << "mods " << c.mods;
}

TEST(KeyMaps, FormMapBindings) {
  struct Case {
    uint16_t vk, mods, action;
  } cases[] = {
      {'A', C, ACT_LOCATE_NEXT},
      {'L', S | C, ACT_POST_RECORD},
      {'Z', S | C, ACT_LOCATE_REPLACE},
      {VK_SPACE, C, ACT_LOOKUP},
      {VK_BACK, A, ACT_CANCEL_RECORD},
      {VK_BACK, S | C, ACTK_DROP},
      {VK_TAB, 0, ACT_NEXT_FIELD},
      {VK_TAB, S, ACT_PREV_FIELD},
      {VK_TAB, S | A, ACT_PREV_FIELD}, // Shift+Alt uses the Shift column
      {VK_RETURN, 0, ACT_ENTER},
      {VK_ESCAPE, C, ACT_UNDO_FIELD},
      {VK_PRIOR, C, ACT_SCROLL_PAGELEFT2},
      {VK_NEXT, A, ACT_NEXT_SET},
      {VK_HOME, C, ACT_TOP_RECORD},
      {VK_HOME, C | A, ACT_TOP_RECORD},
      {VK_END, A, ACT_FIELD_LAST},
      {VK_UP, C, ACT_FIRST_RECORD},
      {VK_DOWN, S, 2307},
      {VK_LEFT, C | A, ACT_FIELD_FIRST},
      {VK_RIGHT, S | C | A, 2309}, // Shift+Ctrl+Alt uses the Shift+Ctrl column
      {VK_INSERT, 0, ACT_INSERT_RECORD},
      {VK_DELETE, C, ACT_TOGGLE_DELETE},
      {VK_F2, S, ACT_MEMOVIEW},
      {VK_F3, C, ACT_FIELD_CONTENT},
      {VK_F5, C, ACT_POST_KEEPLOCK},
      {VK_F7, 0, ACT_3087},
      {VK_F9, 0, ACT_TOGGLE_EDIT},
      {VK_F11, S, ACT_PREV_SET10},
      {VK_F12, C, ACT_LAST_RECORD},
  };
  for (const Case &c : cases)
    EXPECT_EQ(formKey(c.vk, c.mods), c.action) << "vk " << c.vk << " mods " << c.mods;
}

TEST(KeyMaps, CharacterEventsAndDroppedKeys) {
  struct Case {
    uint16_t vk, mods, ch, action;
  } cases[] = {
      {'F', A, 0, ACTK_CHAREVENT},      // Alt+letter: menu access through the key event
      {'C', 0, 'c', ACTK_CHAREVENT},    // a bound letter without Ctrl
      {0, 0, 'x', ACTK_CHAREVENT},      // a character message matches no row
      {0, 0, 0x1F, ACTK_DROP},          // a control character without a row
      {0x60 + 5, A, 0, ACTK_CHAREVENT}, // numeric keypad with Alt
      {VK_F8, 0, 0, ACTK_DROP},         // F8 is dropped
      {VK_F8, A, 0, ACTK_CHAREVENT},    // the Alt columns are key events
      {VK_F6, S, 0, ACTK_DROP},
      {VK_F10, 0, 0, ACTK_CHAREVENT}, // F10 with any modifier
      {VK_F10, S | C, 0, ACTK_CHAREVENT},
      {VK_F10, C | A, 0, ACTK_CHAREVENT},
      {VK_CAPITAL, 0, 0, ACTK_DROP}, // a key outside the map without a character
  };
  for (const Case &c : cases)
    EXPECT_EQ(formKey(c.vk, c.mods, c.ch), c.action) << "vk " << c.vk << " mods " << c.mods << " ch " << c.ch;
}

TEST(KeyMaps, HighWordCarriesModifiers) {
  EXPECT_EQ(JOVMAPKEYTOACTION(VK_TAB, 0, S) >> 16, S);
  EXPECT_EQ(JOVMAPDOCKEYTOACTION(VK_TAB, 0, S | C) >> 16, S | C);
}

TEST(KeyMaps, MemoMapAndFallThrough) {
  struct Case {
    uint16_t vk, mods, memo;
  } cases[] = {
      {VK_HOME, C, ACT_MOVE_TOP}, // the memo map binds Ctrl+Home to the text's start
      {VK_END, C, ACT_MOVE_BOTTOM},  {VK_PRIOR, S | C, 2316},
      {VK_UP, C, ACT_SCROLL_LINEUP}, {VK_INSERT, 0, ACT_TOGGLE_INSERT},
      {VK_BACK, A, ACTK_DROP}, // not bound: falls through to the form map (cancel record)
      {VK_TAB, C, ACTK_DROP},        {VK_F9, 0, ACTK_DROP}, // keys the memo map lacks
      {'A', C, ACTK_DROP},
  };
  for (const Case &c : cases) EXPECT_EQ(memoKey(c.vk, c.mods), c.memo) << "vk " << c.vk << " mods " << c.mods;
  EXPECT_EQ(formKey(VK_BACK, A), ACT_CANCEL_RECORD);
}

TEST(KeyMaps, TablesHaveTheirRowCounts) {
  int form = 0, memo = 0, commands = 0;
  while (FDMformKeyMap[form].key) ++form;
  while (FDMmemoKeyMap[memo].key) ++memo;
  while (FDMcommandTable[commands].command) ++commands;
  EXPECT_EQ(form, FDM_FORMKEYROWS);
  EXPECT_EQ(memo, FDM_MEMOKEYROWS);
  EXPECT_EQ(commands, FDM_COMMANDROWS);
  for (int i = 0; i < memo; ++i) {
    EXPECT_EQ(FDMmemoKeyMap[i].action[KMC_ALT], ACTK_DROP);
    EXPECT_EQ(FDMmemoKeyMap[i].action[KMC_CTRLALT], ACTK_DROP);
  }
}

TEST(CommandTable, Lookups) {
  struct Case {
    uint16_t command, action;
  } cases[] = {
      {7420, ACT_FIRST_RECORD},
      {7425, ACT_LAST_RECORD},
      {7430, ACT_TOGGLE_LOCK},
      {7409, ACT_TOGGLE_EDIT},
      {7410, ACT_EDIT_OFF},
      {7426, ACT_3087},
      {7446, ACT_FILTER_TABLES},
      {7465, ACT_FILTER_TABLES},
      {158, 2332},
      {150, ACT_CANCEL_RECORD},
      {7449, ACT_CANCEL_RECORD},
      {161, ACT_2593},
      {7104, ACT_2594},
      {7212, ACT_FIELD_PROPERTIES},
      {7520, ACT_EXIT_RUN},
      {7400, 0},
      {0, 0},
      {7102, 0},
      {10240, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(FDMactionForCommand(c.command), c.action) << "command " << c.command;
}

} // namespace
