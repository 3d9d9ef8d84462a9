// The Script document class (id 41, parent FormData): a document without a
// visible frame that holds one run method and runs it when it enters data
// mode; FMRUNSCRIPT runs it, FMMAKESCRIPT builds and saves a script from a
// text file.
//
// FMMAKESCRIPT reads the source through the host runtime's streams: a file
// of at most JOV_SCRIPT_MAX (65 500) bytes; a larger one, one that cannot
// be opened or read, and a document that takes no source text give
// SRVERR_FAILED, a failed allocation SRVERR_NOMEM, a failed save the code
// the save posted (SRVERR_NONAME for a script without a name, else
// FMERR_WRITE). The new document is destroyed on every path, so nothing of
// a failed build stays behind. The object system copies the method text,
// so the buffer read here is freed here.
#include "cvwform.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmwindow.h"
#include "formloadsave.h"

#include <srv.h>
#include <windows.h>

#include <cstring>

namespace {

typedef LRESULT (*DOC_WNDPROC)(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr uint16_t kScriptViewOff = 0x000F; // scroll bars and view options: the frame is never shown
constexpr UINT kOwnerReleased = 7373;       // the waiting owner window is told the display ended

template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

void *Script_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  auto parent = Rs2ParentSlot<RS2_CREATE>(&ScriptClass, FO_create);
  void *made = parent ? parent(self, ctx, a, b) : self;
  if (!made) return nullptr;
  FORMMGR *d = FMdoc(made);
  d->designType = DT_SCRIPT;
  d->docFlags |= DF_DIALOGFORM;
  d->objectFlags |= DOF_PAINTOFF;
  d->viewOptions &= static_cast<uint16_t>(~kScriptViewOff);
  return d;
}

LRESULT Script_WndProc(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FORMMGR *d = FMdoc(document);
  switch (message) {
  case WM_PAINT: ValidateRect(window, nullptr); return 0;
  case WM_NCPAINT: return 0;
  case kOwnerReleased: d->modalOwner = 0; break;
  default: break;
  }
  if (d->docFlags & DF_DESIGNMODE) {
    auto form = Rs2Slot<DOC_WNDPROC>(&FormClass, SLOT_Form_WndProc);
    return form ? form(document, window, message, wParam, lParam)
                : DefWindowProc(window, message, wParam, lParam);
  }
  return FDMwindowProc(document, window, message, wParam, lParam);
}

// The whole source file into a zero-ended buffer of SrvAlloc.
uint16_t readSource(const char *path, char **out) {
  *out = nullptr;
  SRVSTREAM *s = nullptr;
  if (!path || SrvStreamOpen(&s, nullptr, path, SRVSTREAM_READ)) return SRVERR_FAILED;
  uint32_t size = SrvStreamSize(s);
  if (size > JOV_SCRIPT_MAX) {
    SrvStreamClose(s);
    return SRVERR_FAILED;
  }
  char *text = static_cast<char *>(SrvAlloc(size + 1));
  if (!text) {
    SrvStreamClose(s);
    return SRVERR_NOMEM;
  }
  uint16_t e = size ? SrvStreamRead(s, text, size) : 0;
  SrvStreamClose(s);
  if (e) {
    SrvFree(text);
    return SRVERR_FAILED;
  }
  text[size] = 0;
  *out = text;
  return 0;
}

uint16_t buildScript(FORMMGR *d, const char *name, const char *path) {
  if (name && *name) {
    char *copy = SrvStrDup(name);
    if (!copy) return SRVERR_NOMEM;
    SrvFree(d->fileName);
    d->fileName = copy;
  }
  if (Rs2PrepareScript(d)) return SRVERR_FAILED;
  char *text = nullptr;
  if (uint16_t e = readSource(path, &text)) return e;
  uint16_t e = Rs2SetMethodText(d, JOVEV_RUN, text);
  SrvFree(text);
  if (e) return SRVERR_FAILED;
  if (!SAVEDESIGN(d, 1)) return d->fileName ? uint16_t(FMERR_WRITE) : uint16_t(SRVERR_NONAME);
  return 0;
}

} // namespace

void FMinstallScriptSlots() {
  ScriptClass.slots[FO_create] = P(Script_create);
  ScriptClass.slots[SLOT_Form_WndProc] = P(Script_WndProc);
}

extern "C" {

uint16_t FMRUNSCRIPT(FORMMGR *d) {
  if (!d) return 0;
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  p.target = d;
  uint32_t r = Rs2DispatchEvent(d, JOVEV_RUN, &p);
  if (r && !p.result) p.result = r;
  return static_cast<uint16_t>(p.result & 0xFFFF);
}

uint16_t FMMAKESCRIPT(uintptr_t session, const char *name, const char *path) {
  FORMMGR *d = CREATEDESIGNMANAGER(session, nullptr, 0, DT_SCRIPT, DT_SCRIPT, nullptr, nullptr);
  if (!d) return SRVERR_NOMEM;
  uint16_t r = buildScript(d, name, path);
  if (Rs2IsLiveObject(d)) Rs2DestroyObject(d);
  return r;
}

uint16_t FMSCROPENFORM(uint16_t, uint16_t, uint16_t) { return 0; }
uint16_t FMSCRSYSCOMMAND(uint16_t, uint16_t, uint16_t) { return 0; }

} // extern "C"
