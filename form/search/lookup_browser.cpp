// The table browser of lookups as the lookup fill uses it: the lookup
// table is opened on a link of its own (in the form's session), listed in
// the browser of host/view (dialog 1300, one line per record) starting at
// the record whose key holds the current value, and FDMFILL is called with
// the link on the record the user chose. For a value being put the record
// is found without the browser: the first record whose key equals the
// value.
//
// The key searched is the lookup key of the context's first key pair, else
// the lookup table's first field. The lookup link is closed and freed on
// every path.
//
// Results: 0 chosen (or found) and filled; FMERR_CANCELLED the browser was
// closed without a choice; FMERR_BADVALUETYPE no record holds the value
// being put; the errors of opening the table, of the browser and of the fill.
#include "lookup_internal.h"

#include "fmneighbours.h"
#include "fmrecord.h"

#include <cvview.h>
#include <srv.h>

#include <cstring>
#include <string>

namespace {

struct LookupLink {
  TABLELINK *link = nullptr;
  ~LookupLink() {
    if (link) FMFREETABLELINK(link);
  }
};

uint16_t openLookup(LOOKUPCTX *c, LookupLink &out) {
  SRVSESSION *session = c->link->session;
  out.link = FMCREATETABLELINK(session, c->table);
  if (!out.link) return FMERR_NOMEM;
  return FMOPENTABLE(out.link, OT_DATA | OT_NOINTERACTION);
}

uint16_t keyField(const LOOKUPCTX *c) {
  return (c->flags & (LC_REFINT | LC_MASTER)) && c->keyCount ? c->lookupKeys[0] : uint16_t{1};
}

// The link onto the first record whose key equals the text: 0 or SRCH_NOTFOUND.
uint16_t findKey(TABLELINK *l, uint16_t field, const char *text, uint16_t format) {
  if (FMFIRSTRECORD(l) != 0) return SRCH_NOTFOUND;
  SEARCHCTX *s = nullptr;
  if (SRCHPREPARE(l, field, format, text, nullptr, SO_EXACT | SO_CASE, &s) != 0) return SRCH_NOTFOUND;
  uint16_t e = SRCHFIND(s, 0);
  if (e == 0) e = SRCHmoveLinkToMatch(s);
  SRCHEND(s);
  return e ? uint16_t{SRCH_NOTFOUND} : uint16_t{0};
}

std::string titleOf(const char *table) {
  std::string t = table;
  size_t slash = t.find_last_of("/\\:");
  return slash == std::string::npos ? t : t.substr(slash + 1);
}

// The value being put as text (its record form in the field's type).
std::string textOfRecordValue(const FLDDESC *f, const void *value) {
  if (!f || !value) return {};
  if (f->type == ENG_FLD_ZSTRING)
    return std::string(static_cast<const char *>(value),
                       strnlen(static_cast<const char *>(value), f->length));
  VALUEREC v;
  Rs2InitValue(&v);
  v.type = static_cast<uint8_t>(Rs2ValueTypeOfField(f->type, f->subType));
  size_t size = f->length < sizeof v.data.raw ? f->length : sizeof v.data.raw;
  if (v.type == RS2VT_TEXT || v.type == RS2VT_FMTTEXT || v.type == RS2VT_NONE || f->type == ENG_FLD_BCD)
    return {};
  std::memcpy(v.data.raw, value, size);
  v.flags = 0;
  char text[RS2_VALUE_TEXTMAX] = {0};
  if (Rs2ValueToText(&v, 0, text, sizeof text)) return {};
  return text;
}

} // namespace

uint16_t LKbrowse(FORMMGR *d, LOOKUPCTX *c, const FLDDESC *, const char *value, uint16_t format, uint16_t) {
  LookupLink l;
  if (uint16_t e = openLookup(c, l)) return e;
  uint32_t start = 0;
  if (value && value[0] && findKey(l.link, keyField(c), value, format) == 0)
    start = static_cast<uint32_t>(FMSEQNO(l.link));
  uint32_t chosen = 0;
  HWND owner = d ? reinterpret_cast<HWND>(d->window) : nullptr;
  uint16_t e = CvViewBrowse(owner, l.link->cursor, titleOf(c->table).c_str(), start, &chosen);
  if (e == CVVIEW_CANCELLED) return FMERR_CANCELLED;
  if (e) return e;
  if ((e = FMFIRSTRECORD(l.link)) != 0) return e;
  if (chosen > 1 && (e = FMMOVERECORD(l.link, static_cast<int16_t>(chosen - 1), nullptr)) != 0) return e;
  return FDMFILL(l.link, c);
}

uint16_t LKbrowseValue(LOOKUPCTX *c, const FLDDESC *field, const void *value) {
  LookupLink l;
  if (uint16_t e = openLookup(c, l)) return e;
  std::string text = textOfRecordValue(field, value);
  if (findKey(l.link, keyField(c), text.c_str(), 0) != 0) return FMERR_BADVALUETYPE;
  return FDMFILL(l.link, c);
}
