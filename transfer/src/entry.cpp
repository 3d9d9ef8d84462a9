// The extension entry VOLTANEENTRY, the error category 0x8F and its text
// routine, and the library's access to its own strings.
//
// The host calls the entry with message 0 once after loading the library
// (the category's text routine is registered with the host's error service)
// and may ask with message 8 how much local memory is free. Every other
// message is answered with 0.
#include "internal.h"

#include <cvmodule.h>

namespace tran {

HINSTANCE instance() { return CV_THIS_MODULE(); }

std::string loadString(unsigned id) {
  char buf[512];
  int n = LoadString(instance(), id, buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

} // namespace tran

extern "C" {

uint16_t TransferErrorModule(ErrorTextRequest *request) {
  if (!request) return SRVERR_FAILED;
  unsigned low = request->code & 0xFF;
  if (low < 1 || low > 0x41) return SRVERR_FAILED;
  request->reserved = 0;
  request->instance = tran::instance();
  request->stringId = request->code;
  request->extra1 = 0;
  request->extra2 = 0;
  return 0;
}

uint32_t VOLTANEENTRY(uint16_t handle, uint16_t message, uint16_t /*spare*/, void * /*pointer*/) {
  switch (message) {
  case 0: {
    HWND owner = reinterpret_cast<HWND>(uintptr_t(handle));
    SrvRegisterErrorTexts(SrvErrorContextOf(owner), 0x8F, TransferErrorModule);
    return VOLTANE_HANDSHAKE;
  }
  case 8: {
    UINT largest = LocalCompact(0xFFFF);
    if (largest > 0xFFFF) largest = 0xFFFF;
    return uint32_t(VOLTANE_MEMMARKER) | (uint32_t(largest) << 16);
  }
  default: return 0;
  }
}

} // extern "C"
