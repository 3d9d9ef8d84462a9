// A small module for the loader tests: three exports (two with ordinals,
// one by name only), a load counter, and resources of its own.
#include <cvmodule.h>
#include <windows.h>

extern "C" {

__attribute__((visibility("default"))) int TESTADD(int a, int b) { return a + b; }
__attribute__((visibility("default"))) int TESTMUL(int a, int b) { return a * b; }
__attribute__((visibility("default"))) const char *TESTNAME(void) { return "cvtestmod"; }
__attribute__((visibility("default"))) HINSTANCE TESTSELF(void) { return CV_THIS_MODULE(); }

} // extern "C"

static const CvExport kExports[] = {
    {1, "TESTADD", reinterpret_cast<void *>(&TESTADD)},
    {7, "TESTMUL", reinterpret_cast<void *>(&TESTMUL)},
    {0, "TESTNAME", reinterpret_cast<void *>(&TESTNAME)},
    {9, nullptr, reinterpret_cast<void *>(&TESTSELF)},
};

CV_MODULE("CVTESTMOD", kExports)
