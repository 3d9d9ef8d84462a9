// What a running document's methods reach of it through the executor's
// host calls: the values of table fields (by field name, or Table.Field),
// message boxes, the built-in actions by name or code, and whether the
// user pressed Ctrl+Break (the session's break mark) to stop the method.
// Installed when a document enters data mode; the executor calls them while
// a method runs.
//
// Field values: text, numbers (16- and 32-bit integers, doubles) and
// logicals; a blank field is blank; other field kinds answer
// EXEERR_TYPE. Setting fields is left to the field services (EXEERR_NOHOST).
#include "cvwform.h"
#include "fmdatamode.h"
#include "fmrecord.h"
#include "tablelink.h"

#include <eng.h>
#include <exe_lang.h>
#include <srv.h>

#include <strings.h>

#include <cstring>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

const FLDDESC *fieldNamed(TABLELINK *l, const char *name, uint16_t *n) {
  for (uint16_t i = 0; l && l->fields && i < l->props.fieldCount; ++i)
    if (strcasecmp(l->fields[i].name, name) == 0) {
      *n = uint16_t(i + 1);
      return &l->fields[i];
    }
  return nullptr;
}

TABLELINK *linkNamed(FORMMGR *d, const char *table) {
  return table && *table ? FMTABLEFROMNAME(d, table, 1) : d->dataModel;
}

// One value kept per call: the executor copies it before the next call.
char g_text[256];

uint16_t getField(void *, void *document, void *, const char *table, const char *name, EXEVALUE *out) {
  FORMMGR *d = FMdoc(document);
  uint16_t n = 0;
  TABLELINK *l = d ? linkNamed(d, table) : nullptr;
  const FLDDESC *f = fieldNamed(l, name, &n);
  if (!f) return EXEERR_UNKNOWNNAME;
  union {
    char text[256];
    int16_t i16;
    int32_t i32;
    double real;
  } v{};
  uint16_t flags = 0;
  if (f->length > sizeof v) return EXEERR_TYPE;
  if (uint16_t e = FMFIELDGET(l, n, nullptr, &v, &flags)) return e;
  *out = EXEVALUE{};
  if (flags & FR_BLANK) {
    out->type = f->type == ENG_FLD_ZSTRING ? EXEVT_TEXT : EXEVT_NUMBER;
    out->flags = EXEVF_BLANK;
    out->text = "";
    return 0;
  }
  switch (f->type) {
  case ENG_FLD_ZSTRING:
    std::memcpy(g_text, v.text, sizeof g_text);
    g_text[sizeof g_text - 1] = 0;
    out->type = EXEVT_TEXT;
    out->text = g_text;
    out->length = uint32_t(std::strlen(g_text));
    return 0;
  case ENG_FLD_INT16: out->type = EXEVT_NUMBER, out->number = v.i16; return 0;
  case ENG_FLD_INT32: out->type = EXEVT_NUMBER, out->number = v.i32; return 0;
  case ENG_FLD_FLOAT:
  case ENG_FLD_FLOATIEEE: out->type = EXEVT_NUMBER, out->number = v.real; return 0;
  case ENG_FLD_BOOL: out->type = EXEVT_LOGICAL, out->number = v.i16 ? 1 : 0; return 0;
  default: return EXEERR_TYPE;
  }
}

uint16_t message(void *, void *document, const char *text, const char *caption) {
  FORMMGR *d = FMdoc(document);
  MessageBox(d ? hwnd(d->window) : nullptr, text, caption && *caption ? caption : nullptr, MB_OK);
  return 0;
}

uint16_t actionCode(void *, const char *name, uint16_t *code) {
  *code = FDMactionCodeByName(name);
  return *code ? 0 : uint16_t(EXEERR_UNKNOWNNAME);
}

uint32_t raiseAction(void *, void *document, void *target, uint16_t code) {
  return FDMDOACTION(FMdoc(document), target, code);
}

// A Ctrl+Break waiting first in the window's queue marks the session as
// the window would; the key is taken out of the queue (the window is busy
// running the method and must not see it as a key event).
void takeQueuedBreak(FORMMGR *d) {
  MSG m{};
  HWND w = hwnd(d->window);
  if (w && PeekMessage(&m, w, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) && m.wParam == VK_CANCEL) {
    PeekMessage(&m, w, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
    d->sessionRecord->flags |= SRVSF_BREAK;
  }
}

// The session's break mark stops a running method (FMERR_CANCELLED, never
// shown) and is cleared by it; a mark left from before a run is dropped
// when the run starts.
uint16_t checkBreak(void *, void *document, int start) {
  FORMMGR *d = FMdoc(document);
  if (!d || !d->sessionRecord) return 0;
  if (!start) takeQueuedBreak(d);
  bool marked = d->sessionRecord->flags & SRVSF_BREAK;
  d->sessionRecord->flags &= static_cast<uint16_t>(~SRVSF_BREAK);
  return marked && !start ? uint16_t(FMERR_CANCELLED) : uint16_t(0);
}

} // namespace

void FDMinstallLanguageCalls() {
  static const EXEHOSTCALLS calls{nullptr,     getField, nullptr, message, actionCode,
                                  raiseAction, nullptr,  nullptr, nullptr, checkBreak};
  ExeSetHostCalls(&calls);
}
