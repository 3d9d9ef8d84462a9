// Search contexts: everything needed to find records of a table link by the
// value of one field (the search text, the typed value, the options of the
// search dialogs) and the executor's search handle that walks the link's
// records (search_source.cpp).
//
// What the options make of a search (fmsearch.h SO_*):
//   - SO_EXACT: a value search; the text is read as a value of the field's
//     type in the context's display format. On a memo it becomes a pattern
//     search for the whole text (SO_EXACTMEMO): "^", the text with every
//     character the extended syntax gives a meaning ("." "@" and the escape
//     "\" itself) made plain with a "\", then "$". So a typed ".." or "@" is
//     never a wildcard in an exact search; an escape pair is never split
//     when the pattern reaches SRCH_MEMOPATTERNMAX bytes, and the pattern of
//     an empty text is "^$" (blank memos), whichever find entry runs it.
//   - SO_PATTERN: a pattern in the extended syntax.
//   - neither: the simple wildcards (".." "@") when the executor finds them
//     in the text, else a value search.
//   - SO_CASE: case matters; else the executor ignores case.
//
// Results: 0 found (the context's source stands on the record), SRCH_NOTFOUND,
// or an error: FMERR_NOMEM (no context, copy or handle), the conversion's
// code of a text that is no value of the field's type (an empty text is a
// search for blank values), FMERR_NOTHING for a context without handle.
#include "search_internal.h"

#include "fmrecord.h"

#include <srv.h>
#include <windows.h>

#include <cstring>
#include <new>

namespace {

char *copyText(const char *text) {
  size_t n = std::strlen(text);
  if (n >= SRCH_TEXTMAX) n = SRCH_TEXTMAX - 1;
  auto *out = static_cast<char *>(SrvAlloc(n + 1));
  if (!out) return nullptr;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return out;
}

bool isMemo(TABLELINK *l, uint16_t field) {
  if (FMFIELDTYPE(l, field) != ENG_FLD_BLOB) return false;
  uint16_t vt = Rs2ValueTypeOfField(FMFIELDTYPE(l, field), FMFIELDSUBTYPE(l, field));
  return vt == RS2VT_TEXT || vt == RS2VT_FMTTEXT;
}

// Source and handle for the link: 0 or FMERR_NOMEM.
uint16_t attach(SEARCHCTX *c, TABLELINK *link) {
  auto *source = SRCHnewSource(link);
  if (!source) return FMERR_NOMEM;
  EXESEARCH *h = ExeCreateSearch(SRCHsourceRoutines(source));
  if (!h) {
    SRCHfreeSource(source);
    return FMERR_NOMEM;
  }
  c->source = source;
  c->handle = h;
  c->link = link;
  return 0;
}

uint16_t detach(SEARCHCTX *c) {
  uint16_t r = c->handle ? ExeFreeSearch(c->handle) : 0;
  c->handle = nullptr;
  SRCHfreeSource(static_cast<SRCHSOURCE *>(c->source));
  c->source = nullptr;
  return r;
}

SEARCHCTX *newContext() {
  auto *c = static_cast<SEARCHCTX *>(SrvAlloc(sizeof(SEARCHCTX)));
  if (!c) return nullptr;
  std::memset(c, 0, sizeof *c);
  Rs2InitValue(&c->value);
  return c;
}

// Step 3 of a prepare: the typed value of a value search, or the switch to
// a pattern search on a memo.
uint16_t typedValue(SEARCHCTX *c, TABLELINK *link) {
  if (isMemo(link, c->field)) {
    c->mode = SM_PATTERN;
    if (c->options & SO_EXACT) c->options |= SO_EXACTMEMO;
    return 0;
  }
  uint16_t type = Rs2ValueTypeOfField(FMFIELDTYPE(link, c->field), FMFIELDSUBTYPE(link, c->field));
  if (!c->text || !c->text[0]) {
    Rs2InitValue(&c->value);
    c->value.type = static_cast<uint8_t>(type);
    c->value.flags = RS2VF_BLANK;
    return 0;
  }
  VALUEREC text;
  Rs2InitValue(&text);
  if (Rs2SetTextValue(&text, c->text)) return FMERR_NOMEM;
  HWND window = link->session ? link->session->desktopWindow : nullptr;
  uint16_t e = Rs2ConvertValue(&text, &c->value, type, c->format, window);
  Rs2FreeValue(&text);
  return e;
}

class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }

 private:
  HCURSOR previous_;
};

} // namespace

void SRCHmemoPattern(const char *text, char *out) {
  size_t n = 0;
  out[n++] = '^';
  for (const char *p = text ? text : ""; *p; ++p) {
    bool special = *p == '.' || *p == '@' || *p == '\\';
    size_t need = special ? 2 : 1;
    if (n + need > SRCH_MEMOPATTERNMAX) break;
    if (special) out[n++] = '\\';
    out[n++] = *p;
  }
  out[n++] = '$';
  out[n] = '\0';
}

uint32_t SRCHmatchRecordNumber(const SEARCHCTX *c) {
  return c ? SRCHsourceRecordNumber(static_cast<const SRCHSOURCE *>(c->source)) : 0;
}

SRCHIDENTITY SRCHmatchIdentity(const SEARCHCTX *c) {
  return c ? SRCHsourceIdentity(static_cast<SRCHSOURCE *>(c->source)) : SRCHIDENTITY{};
}

uint16_t SRCHfindAgain(SEARCHCTX *c, const SRCHIDENTITY &identity) {
  auto *source = c ? static_cast<SRCHSOURCE *>(c->source) : nullptr;
  if (!source || !c->handle) return FMERR_NOTHING;
  uint16_t e = SRCHsourceSeekIdentity(source, identity);
  if (e == ENGERR_RECDELETED || e == ENGERR_RECNOTFOUND) return SRCH_NOTFOUND;
  if (e) return e;
  SRCHsourceSingle(source, true);
  e = SRCHFIND2(c, SRCHF_START | SRCHF_REPLACE);
  SRCHsourceSingle(source, false);
  return e;
}

uint16_t SRCHbringLinkTo(TABLELINK *l, ENGCUR cursor) {
  if (!l || !l->cursor || !cursor) return FMERR_NOTHING;
  if (uint16_t e = EngMoveToCursor(l->cursor, cursor)) return e;
  FMsetLinkState(l, 0, RS_VALID | RS_WINDOWSET | RS_BOF | RS_EOF | RS_ATSTART);
  FMinvalidateLinksOf(l, l, 1);
  return FMRESYNCHRECORD(l, 0);
}

uint16_t SRCHmoveLinkToMatch(SEARCHCTX *c) {
  auto *source = c ? static_cast<SRCHSOURCE *>(c->source) : nullptr;
  if (!source) return FMERR_NOTHING;
  return SRCHbringLinkTo(c->link, SRCHsourceCursor(source));
}

extern "C" {

uint16_t SRCHPREPARE(TABLELINK *link, uint16_t field, uint16_t format, const char *text, const char *replace,
                     uint16_t options, SEARCHCTX **out) {
  if (!out) return FMERR_NOTHING;
  *out = nullptr;
  if (!link || !FMFLDDESC(link, field)) return FMERR_BADFIELD;
  SEARCHCTX *c = newContext();
  if (!c) return FMERR_NOMEM;
  if (attach(c, link)) {
    SRCHEND(c);
    return FMERR_NOMEM;
  }
  c->options = options & (SO_EXACT | SO_CASE | SO_PATTERN);
  c->mode = (options & SO_EXACT)     ? SM_VALUE
            : (options & SO_PATTERN) ? SM_PATTERN
                                     : (ExeIsPattern(c->handle, text) ? SM_PATTERN : SM_VALUE);
  c->field = field;
  c->format = format;
  c->text = copyText(text ? text : "");
  if (!c->text) {
    SRCHEND(c);
    return FMERR_NOMEM;
  }
  if (c->mode == SM_VALUE)
    if (uint16_t e = typedValue(c, link)) {
      SRCHEND(c);
      return e;
    }
  if (replace) c->replace = copyText(replace);
  *out = c;
  return 0;
}

SEARCHCTX *SRCHPREPAREBINARY(TABLELINK *link, uint16_t field, const void *data, uint32_t size) {
  if (!link || !FMFLDDESC(link, field)) return nullptr;
  SEARCHCTX *c = newContext();
  if (!c) return nullptr;
  if (attach(c, link)) {
    SRCHEND(c);
    return nullptr;
  }
  c->options = SO_EXACT | SO_CASE;
  c->mode = SM_VALUE;
  c->field = field;
  uint16_t type = Rs2ValueTypeOfField(FMFIELDTYPE(link, field), FMFIELDSUBTYPE(link, field));
  c->value.type = static_cast<uint8_t>(type);
  c->value.flags = RS2VF_BLANK;
  if (data && (type == RS2VT_BYTES || type == RS2VT_GRAPHIC || type == RS2VT_OLE) &&
      Rs2SetBlobValue(&c->value, static_cast<uint8_t>(type), data, size)) {
    SRCHEND(c);
    return nullptr;
  }
  return c;
}

uint16_t SRCHFIND(SEARCHCTX *c, uint16_t continueFlag) {
  return SRCHFIND2(c, continueFlag ? SRCHF_CONTINUE : SRCHF_START);
}

uint16_t SRCHFIND2(SEARCHCTX *c, uint16_t flags) {
  if (!c || !c->handle) return FMERR_NOTHING;
  WaitCursor wait;
  if (!SRCHsourceHasRecord(static_cast<SRCHSOURCE *>(c->source))) return SRCH_NOTFOUND;
  int ignoreCase = (c->options & SO_CASE) ? 0 : 1;
  SRCHsourceRoutines(static_cast<SRCHSOURCE *>(c->source)); // a new locate: positions afresh
  if (c->mode == SM_PATTERN) {
    if (c->options & SO_EXACTMEMO) {
      char pattern[SRCH_MEMOPATTERNMAX + 2];
      SRCHmemoPattern(c->text, pattern);
      return ExeLocatePattern(c->handle, c->field, pattern, c->format, flags, ignoreCase, 1);
    }
    return ExeLocatePattern(c->handle, c->field, c->text ? c->text : "", c->format, flags, ignoreCase,
                            (c->options & SO_PATTERN) ? 1 : 0);
  }
  EXEVALUE wanted;
  std::string keep;
  SRCHtoExeValue(c->value, &wanted, keep);
  return ExeLocateValue(c->handle, c->field, &wanted, flags, ignoreCase);
}

void SRCHEND(void *context) {
  auto *c = static_cast<SEARCHCTX *>(context);
  if (!c) return;
  detach(c);
  SrvFree(c->text);
  SrvFree(c->replace);
  Rs2FreeValue(&c->value);
  SrvFree(c);
}

uint16_t SRCHUPDATE(SEARCHCTX *c, TABLELINK *link) {
  if (!c) return FMERR_NOMEM;
  detach(c);
  return attach(c, link);
}

uint16_t SRCHCLEAR(SEARCHCTX *c) { return c ? detach(c) : 0; }

} // extern "C"
