// Error contexts of the runtime. A context (the session record) collects
// posted codes between SrvErrorBegin and SrvErrorEnd; frames nest and only
// the outermost end shows what was collected, through the error display.
// Codes posted outside any frame stay pending until the next outermost end
// or an explicit SrvErrorShow. Severity 0 (a user cancel) is kept, so that
// callers can peek at it, but it is never shown.
//
// The text of a code comes from the provider registered for the code's
// owner byte (its high byte): the provider names a module and a string id,
// and the runtime loads that string. The runtime's own codes (owner 0x81)
// have built-in texts; anything else gets a generic text. The display
// always shows the code beside the text.
#include "internal.h"

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>

namespace {

SRVERRTEXTPROC g_providers[256] = {};
#ifdef CVSRV_WITH_WIN
int windowsLoader(HINSTANCE instance, unsigned id, char *buf, int size) {
  return LoadString(instance, id, buf, size);
}
SRVSTRINGLOADER g_loader = windowsLoader;
#else
SRVSTRINGLOADER g_loader = nullptr;
#endif

uint16_t defaultDisplay(void *, SRVERRCTX *, uint16_t code, uint16_t, const char *text, uint16_t) {
  std::string line = srv::ansiToUtf8(text ? text : "");
  std::fprintf(stderr, "Fehler 0x%04X: %s\n", code, line.c_str());
  return 1; // IDOK
}

SRVERRDISPLAYHOOK g_display = {defaultDisplay, nullptr};

// Texts of the runtime's own codes (owner byte 0x81), UTF-8 here and
// converted to 1252 when asked for.
struct OwnText {
  uint16_t code;
  const char *text;
};
const OwnText kOwnTexts[] = {
    {SRVERR_NOMEM, "Nicht genügend Arbeitsspeicher."},
    {SRVERR_FAILED, "Der Vorgang ist fehlgeschlagen."},
    {SRVERR_BADRECORD, "Die Datei ist beschädigt."},
    {SRVERR_ACCESS, "Zugriff auf die Datei verweigert."},
    {SRVERR_NOTFOUND, "Datei oder Verzeichnis nicht gefunden."},
    {SRVERR_TRUNCATED, "Unerwartetes Dateiende."},
    {SRVERR_WRITE, "Die Datei konnte nicht geschrieben werden."},
    {SRVERR_BADSTREAM, "Ungültiger Dateizugriff."},
    {SRVERR_READONLY, "Die Datei ist schreibgeschützt."},
    {SRVERR_OLDVERSION, "Die gespeicherte Version kann nicht gelesen werden."},
    {SRVERR_WRONGKIND, "Falscher Dateityp."},
    {SRVERR_BADNAME, "Ungültiger Name."},
    {SRVERR_NONAME, "Das Dokument hat keinen Dateinamen."},
    {SRVERR_NOALIAS, "Unbekannter Aliasname."},
    {SRVERR_BADDATE, "Ungültiges Datum."},
    {SRVERR_BADTIME, "Ungültige Uhrzeit."},
    {SRVERR_BADNUMBER, "Ungültige Zahl."},
    {SRVERR_BADTIMESTAMP, "Ungültiger Zeitstempel."},
    {SRVERR_RANGE, "Der Wert liegt außerhalb des zulässigen Bereichs."},
    {SRVERR_BADFORMAT, "Unbekanntes Anzeigeformat."},
};
const char *kGenericText = "Unbekannter Fehler.";

size_t copyOut(const std::string &text, char *buf, size_t size) {
  if (!buf || size == 0) return text.size();
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buf, text.data(), n);
  buf[n] = 0;
  return n;
}

std::string textOf(uint16_t code) {
  SRVERRTEXTPROC provider = g_providers[code >> 8];
  if (provider) {
    ErrorTextRequest request{};
    request.code = code;
    if (provider(&request) == 0 && g_loader) {
      char buf[512];
      int n = g_loader(request.instance, request.stringId, buf, sizeof buf);
      if (n > 0) return std::string(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
    }
  }
  for (const OwnText &t : kOwnTexts)
    if (t.code == code) return srv::utf8ToAnsi(t.text);
  return srv::utf8ToAnsi(kGenericText);
}

SRVERRCTX *ctxOrDefault(SRVERRCTX *context) { return context ? context : SrvDefaultSession(); }

uint16_t showAll(SRVERRCTX *context, uint16_t mode) {
  srv::SessionState &st = srv::state(context);
  // Take the list first: a display may post again (it then waits for the
  // next show) and must not see the list change under it.
  std::vector<srv::PendingError> shown;
  shown.swap(st.pending);
  uint16_t answer = 0;
  for (const srv::PendingError &e : shown) {
    if (e.severity == 0) continue;
    std::string text = e.hasText ? e.text : textOf(e.code);
    if (g_display.display)
      answer = g_display.display(g_display.user, context, e.code, e.severity, text.c_str(), mode);
    else
      answer = 1;
  }
  return answer;
}

} // namespace

extern "C" {

uint16_t SrvErrorBegin(SRVERRCTX *context) {
  ++srv::state(ctxOrDefault(context)).errorDepth;
  return SRV_OK;
}

uint16_t SrvErrorEnd(SRVERRCTX *context) {
  context = ctxOrDefault(context);
  srv::SessionState &st = srv::state(context);
  if (st.errorDepth <= 0) {
    st.errorDepth = 0;
    return SRVERR_NOFRAME;
  }
  if (--st.errorDepth == 0) showAll(context, 0);
  return SRV_OK;
}

int SrvErrorDepth(SRVERRCTX *context) { return srv::state(ctxOrDefault(context)).errorDepth; }

uint16_t SrvErrorPost(SRVERRCTX *context, uint16_t code, uint16_t severity) {
  if (code == 0) return SRV_OK;
  srv::state(ctxOrDefault(context)).pending.push_back({code, severity, false, {}});
  return SRV_OK;
}

uint16_t SrvErrorPostText(SRVERRCTX *context, uint16_t code, uint16_t severity, const char *text) {
  if (code == 0) return SRV_OK;
  srv::state(ctxOrDefault(context)).pending.push_back({code, severity, text != nullptr, text ? text : ""});
  return SRV_OK;
}

uint16_t SrvErrorPending(SRVERRCTX *context, uint16_t *pending) {
  size_t n = srv::state(ctxOrDefault(context)).pending.size();
  if (pending) *pending = uint16_t(n > 0xFFFF ? 0xFFFF : n);
  return SRV_OK;
}

uint16_t SrvErrorPeek(SRVERRCTX *context, uint16_t *code, uint16_t *severity) {
  srv::SessionState &st = srv::state(ctxOrDefault(context));
  if (st.pending.empty()) {
    if (code) *code = 0;
    if (severity) *severity = 0;
    return SRVERR_FAILED;
  }
  if (code) *code = st.pending.front().code;
  if (severity) *severity = st.pending.front().severity;
  return SRV_OK;
}

void SrvErrorReset(SRVERRCTX *context) { srv::state(ctxOrDefault(context)).pending.clear(); }

void SrvErrorClear(SRVERRCTX *context) { SrvErrorReset(context); }

uint16_t SrvErrorShow(SRVERRCTX *context, uint16_t mode) { return showAll(ctxOrDefault(context), mode); }

uint16_t SrvRegisterErrorTexts(SRVERRCTX *, uint16_t ownerByte, SRVERRTEXTPROC provider) {
  if (ownerByte > 0xFF) return SRVERR_FAILED;
  g_providers[ownerByte] = provider;
  return SRV_OK;
}

void SrvSetStringLoader(SRVSTRINGLOADER loader) { g_loader = loader; }

size_t SrvErrorText(uint16_t code, char *buf, size_t size) { return copyOut(textOf(code), buf, size); }

SRVERRDISPLAYHOOK SrvSetErrorDisplay(SRVERRDISPLAY display, void *user) {
  SRVERRDISPLAYHOOK old = g_display;
  g_display.display = display ? display : defaultDisplay;
  g_display.user = display ? user : nullptr;
  return old;
}

} // extern "C"
