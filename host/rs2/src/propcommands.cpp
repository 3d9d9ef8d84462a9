// The commands of the property menu: when the menu is built, each entry's
// command id is recorded with the entry's category, property id and info
// word; a class that receives the command asks what it stands for.
// Commands are those of the property menus, 10240 to 10539; a command no
// entry recorded goes to the host's decoder (display hooks), and without
// one is answered with 0x8102.
#include "internal.h"

#include <map>

namespace {
std::map<uint16_t, RS2PROPCOMMAND> &table() {
  static std::map<uint16_t, RS2PROPCOMMAND> t;
  return t;
}
} // namespace

extern "C" {

void Rs2RecordPropertyCommand(uint16_t command, const RS2PROPCOMMAND *entry) {
  if (!entry) {
    table().erase(command);
    return;
  }
  if (command >= RS2_PROPCOMMAND_FIRST && command <= RS2_PROPCOMMAND_LAST) table()[command] = *entry;
}

uint16_t Rs2DecodePropertyCommand(uintptr_t hostWindow, uint16_t command, RS2PROPCOMMAND *out) {
  if (!out) return SRVERR_FAILED;
  auto it = table().find(command);
  if (it == table().end()) {
    *out = RS2PROPCOMMAND{};
    return Rs2DecodeHostPropertyCommand(hostWindow, command, out);
  }
  *out = it->second;
  return 0;
}

void Rs2ForgetPropertyCommands(void) { table().clear(); }

} // extern "C"
