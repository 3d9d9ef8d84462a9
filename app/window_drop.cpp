// Dropping a picture file on a document window, as a user drags one from
// the file manager: the file is read as a picture (by its content, as
// every picture file is), handed over as a DIB block (CF_DIB), and offered
// to the object under the point through its exchange slot: the object
// must offer CF_DIB among its drop formats, gets the drag feedback at the
// point (drawn and taken away again) and then the drop. An object that
// offers no DIB, or refuses the drop, leaves everything as it was; the
// block stays the dropper's and is freed afterwards.
#include "design_frame.h"

#include <fmclasses.h>
#include <fmdesign.h>
#include <fmexchange.h>
#include <fmobject.h>
#include <srvbitmap.h>

namespace {

FO_EXCHANGE exchangeOf(void *o) { return Rs2Slot<FO_EXCHANGE>(Rs2Head(o)->cls, FO_exchange); }

// The object (innermost first, up to the document) that offers a DIB.
void *takerAt(FORMMGR *d, RS2POINT p) {
  uint16_t zone = 0;
  for (void *o = FMHITTEST(d, &p, &zone); o && o != d; o = Rs2Head(o)->container) {
    FO_EXCHANGE ex = exchangeOf(o);
    uint32_t n = ex ? ex(o, FOX_FORMATCOUNT, nullptr, nullptr) : 0;
    for (uint32_t i = 0; i < n; ++i) {
      FOXFORMAT f{};
      if (ex(o, FOX_DESCRIBEFORMAT, reinterpret_cast<void *>(uintptr_t(i)), &f) && f.format == CF_DIB)
        return o;
    }
  }
  return nullptr;
}

} // namespace

int cvDropFile(CvHost &host, FORMMGR *d, RS2POINT at, const std::string &file) {
  SRVBITMAP picture;
  SrvBitmapInit(&picture);
  if (uint16_t e = SrvBitmapLoadFile(&picture, cvToAnsi(file).c_str())) {
    host.fail(e, file);
    return 0;
  }
  HGLOBAL block = SrvBitmapToDIB(&picture);
  SrvBitmapClear(&picture);
  if (!block) return host.fail(SRVERR_NOMEM, file), 0;
  void *taker = takerAt(d, at);
  uint32_t taken = 0;
  if (FO_EXCHANGE ex = taker ? exchangeOf(taker) : nullptr) {
    ex(taker, FOX_DRAGFEEDBACK, &at, nullptr);
    ex(taker, FOX_DRAGFEEDBACK, &at, nullptr); // inverted twice: the screen as it was
    FOXDROPINFO info{};
    info.where = FOXW_DROPPED;
    info.data = reinterpret_cast<uintptr_t>(block);
    info.format = CF_DIB;
    taken = ex(taker, FOX_DROP, &info, nullptr);
  }
  GlobalFree(block);
  host.out((taken ? "Abgelegt: " : "Nicht angenommen: ") + file);
  return 1;
}
