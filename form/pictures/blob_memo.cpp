// Memo values (the FP entries, fmneighbours.h): texts of memo and
// formatted-memo BLOBs, converted between the table's character set and
// ANSI through the link's language driver (unless the link asks for no
// conversion). A memo value handed out is a zero-ended text of SrvAlloc,
// owned by the caller.
//
// The part of a memo that the record buffer itself keeps is read for the
// memo painter (FPGETMEMOTUPLE) without opening the BLOB. Reads follow the
// guarded read (fmblob.h), and their close's code counts. A write converts
// the text, refuses a lossy conversion before anything is written where
// the link asks so (0x920A), and reports the failure of the stream's close:
// that close is where the memo is stored.
#include "fmblob.h"

#include "fmhooks.h"
#include "fmneighbours.h"
#include "fmrecord.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

ENGLD driverOf(const TABLELINK *l) {
  return (l->linkFlags & TL_LDKIND2) ? nullptr : static_cast<ENGLD>(l->ld);
}

uint16_t memoKind(TABLELINK *l, uint16_t subtype) {
  if (FMISXBASE(l)) subtype = FB_SUBTYPE_XBASE;
  return subtype == ENG_SUB_FMTMEMO ? MEMO_FORMATTED : subtype == FB_SUBTYPE_XBASE ? MEMO_XBASE : MEMO_PLAIN;
}

struct MemoRead {
  uint16_t kind;
  ENGLD ld;
};

uint16_t readMemoText(void *context, SRVSTREAM *s, uint32_t length, void **value, bool *empty, bool *lossy) {
  auto *m = static_cast<MemoRead *>(context);
  if (m->kind == MEMO_FORMATTED && length < 2) length = 0;
  std::vector<char> native(size_t(length) + 1, 0);
  if (length)
    if (uint16_t e = SrvStreamRead(s, native.data(), length)) return e;
  auto *text = static_cast<char *>(SrvAlloc(size_t(length) + 1));
  if (!text) return SRVERR_NOMEM;
  uint16_t loss = 0;
  if (m->ld && length)
    EngNativeToAnsi(m->ld, text, native.data(), length, &loss);
  else
    std::memcpy(text, native.data(), length);
  *value = text;
  *empty = text[0] == 0;
  *lossy = loss != 0;
  return 0;
}

void releaseText(void *text) { SrvFree(text); }

const FBREADKIND kMemoKind{readMemoText, releaseText, true};

BLOBSOURCE sourceOf(TABLELINK *l, uint16_t field, void *record) {
  return BLOBSOURCE{l->cursor, field, record};
}

// A case-blind search of the pattern in the memo: 1 when found.
struct MemoSearch {
  MemoRead read;
  const char *pattern;
  uint16_t *result;
};

uint16_t searchMemo(void *context, SRVSTREAM *s, uint32_t length, void **value, bool *empty, bool *lossy) {
  auto *m = static_cast<MemoSearch *>(context);
  if (m->read.kind == MEMO_FORMATTED && length < 2) length = 0;
  if (!length) return FBERR_EMPTYMEMO;
  void *text = nullptr;
  if (uint16_t e = readMemoText(&m->read, s, length, &text, empty, lossy)) return e;
  auto lower = [](std::string t) {
    for (char &c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  std::string hay = lower(static_cast<char *>(text)), needle = lower(m->pattern ? m->pattern : "");
  *m->result = hay.find(needle) != std::string::npos ? 1 : 0;
  SrvFree(text);
  *value = nullptr;
  return 0;
}

const FBREADKIND kSearchKind{searchMemo, releaseText, true};

} // namespace

FMAPI uint16_t FPGETMEMOTUPLE(TABLELINK *link, uint16_t field, void *record, void *out) {
  if (auto hook = fmhook::FPGETMEMOTUPLE) return hook(link, field, record, out);
  if (!link || !link->cursor || !record) return FMERR_BADTABLE;
  if (link->state & (RS_BOF | RS_EOF)) return ENGERR_EOF;
  // The engine copies the part the record keeps with a zero; a longer memo
  // answers ENGERR_BUFFTOOSMALL, which counts as success here.
  uint16_t e = EngReadMemoInRecord(link->cursor, field, record, out);
  if (e && e != ENGERR_BUFFTOOSMALL) return e;
  if (out && driverOf(link)) {
    uint16_t lossy = 0;
    auto *text = static_cast<char *>(out);
    e = EngNativeToAnsi(driverOf(link), text, text, 0, &lossy);
  }
  return e == ENGERR_BUFFTOOSMALL ? uint16_t{0} : e;
}

FMAPI uint16_t FPGETMEMOBLOB(TABLELINK *link, uint16_t field, void *record, uint16_t subtype, void **value,
                             uint16_t *flags, uint16_t readOnly) {
  if (value) *value = nullptr;
  if (flags) *flags = 0;
  if (!link || !link->cursor || !record) return FMERR_BADTABLE;
  MemoRead m{memoKind(link, subtype), driverOf(link)};
  BLOBSOURCE s = sourceOf(link, field, record);
  return FBguardedRead(&s, readOnly, kMemoKind, &m, value, flags);
}

FMAPI uint16_t FPMEMOSEARCH(TABLELINK *link, uint16_t field, void *record, uint16_t subtype,
                            uint16_t readOnly, const char *pattern, uint16_t *result) {
  uint16_t found = 0;
  if (result) *result = 0;
  if (!link || !link->cursor || !record) return FMERR_BADTABLE;
  MemoSearch m{{memoKind(link, subtype), driverOf(link)}, pattern, &found};
  BLOBSOURCE s = sourceOf(link, field, record);
  uint16_t e = FBguardedRead(&s, readOnly, kSearchKind, &m, nullptr, nullptr);
  if (result) *result = found;
  return e;
}

FMAPI uint16_t FPPUTMEMOBLOB(TABLELINK *link, uint16_t field, void *record, uint16_t, void *value) {
  if (!link || !link->cursor || !record) return FMERR_BADTABLE;
  const char *text = value ? static_cast<const char *>(value) : "";
  uint32_t length = uint32_t(std::strlen(text));
  std::vector<char> native(size_t(length) + 1, 0);
  uint16_t lossy = 0;
  if (driverOf(link) && length) {
    if (uint16_t e = EngAnsiToNative(driverOf(link), native.data(), text, length, &lossy)) return e;
    if (lossy && (link->linkFlags & TL_KEYPUT)) return FMERR_TEXTLOSSY;
  } else {
    std::memcpy(native.data(), text, length);
  }
  BLOBSOURCE s = sourceOf(link, field, record);
  SRVSTREAM *stream = nullptr;
  if (uint16_t e = FBopenBlobStream(&s, FBSTREAM_WRITE, &stream)) return e;
  uint16_t e = length ? SrvStreamWrite(stream, native.data(), length) : uint16_t{0};
  if (e) return FBdiscardBlobStream(stream), e;
  return FBcloseBlobStream(stream);
}
