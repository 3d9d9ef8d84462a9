// The host's idle poll of the database engine.
//
// The engine delivers change notices (another session or process changed a
// table a cursor is on) when a cursor next calls it, or when asked to poll.
// So that a registered callback hears of a change while the user merely
// looks at a dialog, the host polls at its idle moments: a modal loop sends
// WM_ENTERIDLE to its owner, the frame window, each time its queue runs
// empty, and the frame calls cvHostEngineIdle. The poll goes to the engine
// only while it is loaded (it never loads it) and through its named entry,
// so the host keeps no binding of its own.
#include <windows.h>

#include <cstdint>

using EngPollProc = uint16_t (*)(void);

// Polls the engine's change notices; false when no engine is loaded.
bool cvHostEngineIdle() {
  HMODULE engine = GetModuleHandle("KAVRO01");
  if (!engine) return false;
  auto poll =
      reinterpret_cast<EngPollProc>(reinterpret_cast<void *>(GetProcAddress(engine, "EngPollNotify")));
  if (!poll) return false;
  poll();
  return true;
}
