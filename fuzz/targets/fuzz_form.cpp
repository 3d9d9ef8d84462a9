/*
 * fuzz_form.cpp - the forms engine's document reader on any bytes: the
 * input is read as a document container; a document read back is saved
 * again (the writer walks what the reader built) and destroyed. Every input
 * must give a document or a code, and no object may be left behind.
 */
#include <cvwform.h>
#include <fmclasses.h>
#include <formfile.h>
#include <srv.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Engine {
  Engine() {
    REGISTERFORMOBJECTS(0);
    // Nothing is shown: the reader's errors are posted and dropped.
    SrvSetErrorDisplay(
        [](void *, SRVERRCTX *, uint16_t, uint16_t, const char *, uint16_t) -> uint16_t { return 1; },
        nullptr);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Engine engine;
  size_t live = Rs2LiveObjectCount();
  SRVSTREAM *st = nullptr;
  if (SrvStreamOpenMemory(&st, data, size, SRVSTREAM_READ)) return 0;
  uint16_t error = 0;
  FORMMGR *d = FMreadDocumentFile(st, 0, nullptr, &error);
  SrvStreamClose(st);
  if (d) {
    FMSAVEPLAN plan;
    if (FMplanSave(d, &plan)) {
      SRVSTREAM *out = nullptr;
      SrvStreamOpenMemory(&out, nullptr, 0, SRVSTREAM_WRITE);
      FMwriteDocumentFile(out, d, &plan);
      SrvStreamClose(out);
    }
    Rs2DestroyObject(d);
  }
  if (Rs2LiveObjectCount() != live) {
    std::fprintf(stderr, "fuzz_form: objects left behind after a read (code 0x%04X)\n", error);
    std::abort();
  }
  return 0;
}
