// Placeholders of the data-model records of the clipboard, which the
// table-link layer defines. Each is a weak definition that carries no
// links: the writer puts a link count of 0, the reader takes a count of 0
// and refuses any other with FMERR_READ (it cannot read the links); the
// table-link layer's strong definitions replace them.
#include "fmclipboard.h"

#define FM_PENDING extern "C" __attribute__((weak, visibility("default")))

FM_PENDING uint16_t FMsaveClipDataModel(void *const *, uint16_t, TABLELINK *, void *stream) {
  const uint8_t none[2] = {0, 0};
  return SrvStreamWrite(static_cast<SRVSTREAM *>(stream), none, sizeof none);
}

FM_PENDING uint16_t FMloadClipDataModel(FORMMGR *, void *stream, uint16_t) {
  uint8_t count[2];
  if (uint16_t e = SrvStreamRead(static_cast<SRVSTREAM *>(stream), count, sizeof count)) return e;
  return count[0] || count[1] ? uint16_t(FMERR_READ) : uint16_t(0);
}

FM_PENDING void FMmergeClipUsedFields(FORMMGR *, TABLELINK *) {}
