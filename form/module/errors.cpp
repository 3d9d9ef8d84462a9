// Errors of the forms engine: the text provider for the library's codes,
// error frames per document, and the way a pending error reaches the user
// (the document's error event while it runs with language events, else the
// host runtime's error display).
//
// Codes 0x8400 + n show string 1000 + n (n up to 0x6E), codes 0x8500 + n
// show string 3001 + n (n 1 to 0x20). Codes whose string is missing from
// the string table are refused by the provider, so the runtime shows its
// generic text with the code instead of an empty message.
#include "cvwform.h"
#include "fmneighbours.h"
#include "fmwindow.h"

#include <rs2errors.h>
#include <srv.h>
#include <windows.h>

// The object system's answers that this library shows with its own strings.
static_assert(uint16_t(RS2ERR_READ) == uint16_t(FMERR_READ));
static_assert(uint16_t(RS2ERR_NOTREADABLE) == uint16_t(FMERR_NOTREADABLE));
static_assert(uint16_t(RS2ERR_BADPROPERTY) == uint16_t(FMERR_BADPROPERTY));
static_assert(uint16_t(RS2ERR_NOACCESS) == uint16_t(FMERR_NOACCESS));
static_assert(uint16_t(RS2ERR_BADTREE) == uint16_t(FMERR_BADTREE));

namespace {

SRVERRCTX *contextOf(FORMMGR *doc) { return doc ? doc->sessionRecord : nullptr; }

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

uint16_t errorTextId(ErrorTextRequest *request) {
  if (!request) return SRVERR_FAILED;
  uint16_t code = request->code;
  unsigned id;
  if (code >= FMERR_SHOWN_FIRST && code <= FMERR_SHOWN_LAST)
    id = code - FMERR_SHOWN_FIRST + FMERR_STRING_BASE;
  else if (code >= FMERR_REPORT_FIRST && code <= FMERR_REPORT_LAST)
    id = code - FMERR_REPORT_BASE + FMERR_REPORT_STRING_BASE;
  else
    return SRVERR_FAILED;
  char probe[2];
  if (FMinstance && FMloadString(id, probe, 1) <= 0) return SRVERR_FAILED;
  request->stringId = static_cast<uint16_t>(id);
  request->instance = reinterpret_cast<HINSTANCE>(FMinstance);
  request->reserved = 0;
  return 0;
}

} // namespace

// The provider is exported under its own name for the runtime.
extern "C" __attribute__((visibility("default"))) uint16_t FMerrorTextId(ErrorTextRequest *request) {
  return errorTextId(request);
}

void FMregisterErrorTexts(uint16_t, uint16_t) {
  // The runtime's registration takes the owner byte and the provider; the
  // two words of the caller have no place in it.
  SrvRegisterErrorTexts(nullptr, 0x84, FMerrorTextId);
  SrvRegisterErrorTexts(nullptr, 0x85, FMerrorTextId);
}

uint16_t FMerrorFrameBegin(FORMMGR *doc) {
  if (!doc) return 0;
  ++doc->errorNesting;
  return SrvErrorBegin(contextOf(doc));
}

uint16_t FMpostError(FORMMGR *doc, uint16_t code, uint16_t severity) {
  if (!doc || code == FMERR_CANCELLED) return 0;
  uint16_t r = SrvErrorPost(contextOf(doc), code, severity);
  doc->dataModeFlags |= DMF_ERRORPOSTED;
  return r;
}

uint16_t FMerrorFrameEnd(FORMMGR *doc) {
  if (!doc || doc->errorNesting <= 0) return 0xFFFF;
  SRVERRCTX *ctx = contextOf(doc);
  uint16_t result;
  if (doc->runFlags & RF_LANGEVENTS) {
    uint16_t pending = 0;
    result = SrvErrorPending(ctx, &pending);
    if (result == 0 && pending) {
      EVENTPACKET packet;
      Rs2InitEventPacket(&packet);
      uint16_t code = 0, severity = 0;
      SrvErrorPeek(ctx, &code, &severity);
      packet.result = code;
      packet.subKind = severity == 1 ? 1 : 2;
      void *target = doc->activeObject ? doc->activeObject : doc;
      FMCALLMETHOD(target, JOVEV_ERROR, &packet);
      SrvErrorReset(ctx);
    }
    // The runtime's frame opened by FMerrorFrameBegin is closed here
    // too, so its nesting stays in step with the document's; its
    // pending errors were handled by the event and reset above.
    SrvErrorReset(ctx);
    SrvErrorEnd(ctx);
  } else {
    result = SrvErrorEnd(ctx);
  }
  if (doc->errorNesting > 0) --doc->errorNesting;
  return result;
}

FMAPI uint16_t FMERROR(void *document, void *, uint32_t code, uint16_t severity) {
  FORMMGR *doc = FMdoc(document);
  if (!doc || code == FMERR_CANCELLED) return 0;
  FMerrorFrameBegin(doc);
  FMpostError(doc, static_cast<uint16_t>(code), severity);
  return FMerrorFrameEnd(doc);
}

int FMerrorOnce(FORMMGR *doc, void *object, EVENTPACKET *packet, uint32_t code, uint16_t severity) {
  if (!packet) return 0;
  packet->result = code;
  if (code == 0 || (packet->flags & EPF_ERRORREPORTED)) return 0;
  FMERROR(doc, object, code, severity);
  packet->flags |= EPF_ERRORREPORTED;
  return 1;
}

int FMeventHasResult(uint16_t, uint16_t, const EVENTPACKET *packet) { return packet && packet->result != 0; }

uint16_t FMmapInternalError(uint16_t code, uint16_t fallback) {
  if (code == SRVERR_FAILED || (code >= FMERR_INTERNAL_FIRST && code <= FMERR_INTERNAL_LAST)) return fallback;
  return code;
}

FMAPI uint16_t FMCANCELRUNMODE(void *document) {
  FORMMGR *doc = FMdoc(document);
  if (!doc || (doc->docFlags & DF_DESIGNMODE) || (doc->runModeFlags & RMF_LEAVEREQUEST)) return 0;
  doc->runModeFlags |= RMF_LEAVEREQUEST;
  SrvPostMessage(hwnd(doc->window), WM_COMMAND, 7400, 1);
  return 0;
}

FMAPI uint16_t FMDISPLAYERROR(void *document, EVENTPACKET *packet) {
  FORMMGR *doc = FMdoc(document);
  if (!doc) return 0;
  SRVERRCTX *ctx = contextOf(doc);
  bool fromFile = doc->docFlags & DF_FROMFILE;
  doc->objectFlags &= ~DOF_ERRORSHOWN13;
  doc->docFlags2 &= ~DF2_MARKCHANGED;
  if (auto refresh = Rs2Slot<RS2_REFRESH>(doc->head.cls, SLOT_Form_refresh)) refresh(doc);
  SrvPrepareErrorDisplay(hwnd(doc->hostWindow));
  if ((doc->dataModeFlags & DMF_ERRORDISPLAY) || (doc->runModeFlags & RMF_LEAVEREQUEST)) {
    SrvErrorReset(ctx);
    return 0;
  }
  doc->dataModeFlags |= DMF_ERRORDISPLAY;
  if (ctx && ctx->recordCount && ctx->records)
    ctx->records[ctx->recordCount - 1].words[1] = packet && packet->subKind == 1 ? 1 : 0;
  uint16_t button = SrvErrorShow(ctx, 13);
  doc->dataModeFlags &= ~DMF_ERRORDISPLAY;
  if (button == 102) {
    FMCANCELRUNMODE(doc);
    doc->runFlags |= RF_RUNCOMMAND;
  } else if (button == 2 && fromFile) {
    JOVDESTROYDISPLAY(doc->window, 0);
  }
  return button;
}
