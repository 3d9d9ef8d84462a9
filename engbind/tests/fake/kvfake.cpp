// kvfake: a stand-in engine module for the binding's tests. It exports a few
// entries by ordinal (EngCheckState answers 0x1234, EngRecordCount answers
// 42; EngMoveToStart is missing on purpose), the per-client and start
// entries by name, and "KvFakeCounters" for the tests to read its calls.
#include <cvmodule.h>

#include "eng.h"

namespace {

struct Counters {
  int clientInits = 0, clientExits = 0, starts = 0, stops = 0;
  char token[4] = {0};
};
Counters counters;

ENGRESULT checkState() { return 0x1234; }
ENGRESULT recordCount(ENGCUR, uint32_t *n) {
  *n = 42;
  return 0;
}
ENGRESULT clientInit(const ENGCLIENTINFO *info) {
  ++counters.clientInits;
  for (int i = 0; i < 3 && info && info->clientToken && info->clientToken[i]; ++i)
    counters.token[i] = info->clientToken[i];
  return 0;
}
ENGRESULT clientExit() {
  ++counters.clientExits;
  return 0;
}
ENGRESULT start(uint16_t, const void *) {
  ++counters.starts;
  return 0;
}
ENGRESULT stop() {
  ++counters.stops;
  return 0;
}
const Counters *fakeCounters() { return &counters; }

const CvExport kExports[] = {
    {ENGORD_EngCheckState, "EngCheckState", (void *)&checkState},
    {ENGORD_EngRecordCount, "EngRecordCount", (void *)&recordCount},
    {0, ENG_EXPORT_CLIENTINIT, (void *)&clientInit},
    {0, ENG_EXPORT_CLIENTEXIT, (void *)&clientExit},
    {0, ENG_EXPORT_START, (void *)&start},
    {0, ENG_EXPORT_STOP, (void *)&stop},
    {0, "KvFakeCounters", (void *)&fakeCounters},
};

} // namespace

CV_MODULE("KVFAKE", kExports)
