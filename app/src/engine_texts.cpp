// The texts of the database engine's result codes for the host's error
// display.
//
// The engine lies outside the system but carries the German text of every
// code it (and its binding) answers in its own string table, string id =
// code. The host registers one text provider for the owner bytes of those
// codes; the runtime asks it for the module and string id and loads the
// text through the Windows layer's LoadString. The provider names the
// engine module only while it is loaded (it never loads it just for a
// text): before any engine call has loaded the engine there is no engine
// code to explain, and a binding code about a library that failed to load
// keeps the runtime's generic text.
#include <windows.h>

#include <srv.h>

#include <cstdint>

namespace {

// Owner bytes (high byte of the code) of the engine's result codes.
constexpr uint8_t kEngineOwners[] = {0x21, 0x22, 0x25, 0x26, 0x27, 0x28, 0x29,
                                     0x2A, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x33};

uint16_t engineText(ErrorTextRequest *request) {
  if (!request) return 1;
  HMODULE engine = GetModuleHandle("KAVRO01");
  if (!engine) return 1;
  char probe[2];
  if (LoadString(engine, request->code, probe, sizeof probe) <= 0) return 1; // a code without text
  request->reserved = 0;
  request->instance = engine;
  request->stringId = request->code;
  request->extra1 = 0;
  request->extra2 = 0;
  return 0;
}

// Registered as the host program's library loads, before any command runs.
[[maybe_unused]] const bool registered = [] {
  for (uint8_t owner : kEngineOwners) SrvRegisterErrorTexts(nullptr, owner, engineText);
  return true;
}();

} // namespace
