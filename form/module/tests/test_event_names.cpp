// The executor's event names (what `cvhost form code --event` and its
// error messages use) name the forms engine's event ids.
#include "fmevents.h"

#include <exe_lang.h>

#include <gtest/gtest.h>

namespace {

// Checks a table of event names in both directions: each name must resolve to its engine id, and
// that id must give back the same spelling. The constant's own name need not match the text, as
// "Calc" stands for JOVEV_RUNTIME24.
TEST(EventNames, NameTheFormsEnginesIds) {
  struct Case {
    const char *name;
    uint16_t id;
  } cases[] = {
      {"Open", JOVEV_OPEN},
      {"Close", JOVEV_CLOSE},
      {"CanArrive", JOVEV_CANARRIVE},
      {"Arrive", JOVEV_ARRIVE},
      {"SetFocus", JOVEV_SETFOCUS},
      {"CanDepart", JOVEV_CANDEPART},
      {"RemoveFocus", JOVEV_REMOVEFOCUS},
      {"Depart", JOVEV_DEPART},
      {"MouseEnter", JOVEV_MOUSEENTER},
      {"MouseLeave", JOVEV_MOUSELEAVE},
      {"MouseMove", JOVEV_MOUSEMOVE},
      {"MouseDown", JOVEV_MOUSEDOWN},
      {"MouseUp", JOVEV_MOUSEUP},
      {"MouseDouble", JOVEV_MOUSEDOUBLE},
      {"RMouseDown", JOVEV_RMOUSEDOWN},
      {"RMouseUp", JOVEV_RMOUSEUP},
      {"RMouseDouble", JOVEV_RMOUSEDOUBLE},
      {"KeyPhysical", JOVEV_KEYPHYSICAL},
      {"KeyChar", JOVEV_KEYCHAR},
      {"Action", JOVEV_ACTION},
      {"Menu", JOVEV_MENU},
      {"Toggle", JOVEV_TOGGLE},
      {"ValueChanging", JOVEV_VALUECHANGING},
      {"Calc", JOVEV_RUNTIME24},
      {"Run", JOVEV_RUN},
      {"ValueChanged", JOVEV_VALUECHANGED},
      {"Error", JOVEV_ERROR},
      {"Status", JOVEV_STATUS},
      {"Click", JOVEV_CLICK},
  };
  for (const Case &c : cases) {
    // Reset for each row, so a lookup that reports success without writing the id cannot pass on
    // the previous row's value.
    uint16_t id = 0xFFFF;
    EXPECT_EQ(ExeEventIdByName(c.name, &id), 0) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
    // Uses the table's id, not the one just looked up, so this direction is tested even if the
    // first failed.
    EXPECT_STREQ(ExeEventName(c.id), c.name);
  }
}

} // namespace
