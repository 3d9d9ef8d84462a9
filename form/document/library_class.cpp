// The Library document class: a document that holds only language code
// for other documents to call. It keeps Form's slots except create, the
// window procedure and the extent slot (Form's own), and re-raises an error
// of one of its methods on the object whose code called it.
#include "cvwform.h"
#include "fmdatamode.h" // FDMwindowProc
#include "fmneighbours.h"

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

extern "C" {
// The executor's current frame: the object whose code runs and the object
// the frame belongs to (both null when no code runs).
void *ExeRunningObject(void);
void *ExeFrameObject(void);
}

namespace {

constexpr uint16_t kLibraryViewOff = 0x000F;               // scroll bars and view options
constexpr uint16_t kLibraryFirstView = 0x1000;             // first view word: set
constexpr uint16_t kAuxWindows = 0x0004 | 0x0020 | 0x0040; // third view word: no auxiliary windows
constexpr uint16_t kEventError = 28;

typedef LRESULT (*DOC_WNDPROC)(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void *Library_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = Rs2Slot<RS2_CREATE>(&FormClass, FO_create)(self, ctx, a, b);
  if (!made) return nullptr;
  FORMMGR *d = FMdoc(made);
  d->designType = DT_LIBRARY;
  d->objectFlags |= DOF_ERRORSHOWN13;
  d->viewOptions &= ~kLibraryViewOff;
  d->viewFlags[0] |= kLibraryFirstView;
  d->viewFlags[2] &= ~kAuxWindows;
  return d;
}

LRESULT Library_WndProc(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FORMMGR *d = FMdoc(document);
  bool design = d->docFlags & DF_DESIGNMODE;
  switch (message) {
  case WM_NCPAINT: return 0;
  case HM_WORKDIRCHANGED: return design ? 0 : 1;
  case WM_MDIDESTROY:
    if (d->docFlags2 & DF2_CHANGED) SrvDebugPrint("CVFORM!FormLib.WndProc():WM_MDIDESTROY\r\n");
    break;
  default: break;
  }
  if (design) {
    auto form = Rs2Slot<DOC_WNDPROC>(&FormClass, SLOT_Form_WndProc);
    return form ? form(document, window, message, wParam, lParam)
                : DefWindowProc(window, message, wParam, lParam);
  }
  return FDMwindowProc(document, window, message, wParam, lParam);
}

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

} // namespace

// An error inside a library method reaches the caller of the method.
extern "C" uint32_t FMevent_Library(void *object, EVENTPACKET *packet) {
  if (!packet || packet->eventId != kEventError) return 0;
  void *running = ExeRunningObject(), *own = ExeFrameObject();
  if (running && running != own && running != object) return Rs2DispatchEvent(running, kEventError, packet);
  return 0;
}

void FMinstallLibrarySlots() {
  LibraryClass.slots[FO_create] = P(Library_create);
  LibraryClass.slots[SLOT_Form_WndProc] = P(Library_WndProc);
}
