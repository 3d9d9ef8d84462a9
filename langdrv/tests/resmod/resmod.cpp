// A resource library for the tests: driver resources outside the library
// itself, one of them cut short, and a name string table without an "LDID"
// map.
#include <cvmodule.h>

extern "C" __attribute__((visibility("default"))) int KLDTRESVERSION(void) { return 1; }

namespace {
const CvExport kExports[] = {{1, "KLDTRESVERSION", reinterpret_cast<void *>(&KLDTRESVERSION)}};
}

CV_MODULE("KLDTRES", kExports)
