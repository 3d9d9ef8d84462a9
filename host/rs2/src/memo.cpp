// Memo buffers and the text of a memo in a text object (rs2memo.h).
#include "rs2memo.h"

#include "rs2edit.h"

#include <srv.h>

#include <cstring>
#include <string>

extern "C" {

RS2MEMO *Rs2NewMemoBuffer(const char *bytes, size_t length, uint16_t subtype) {
  if (length > RS2_MEMO_MAX || (length && !bytes)) return nullptr;
  // Head, text and a closing zero share one block, so a single SrvFree releases it. The stored
  // length leaves out the zero.
  auto *m = static_cast<RS2MEMO *>(SrvAlloc(offsetof(RS2MEMO, text) + length + 1));
  if (!m) return nullptr;
  m->length = uint32_t(length);
  m->subtype = subtype;
  if (length) std::memcpy(m->text, bytes, length);
  m->text[length] = 0;
  return m;
}

void Rs2FreeMemoBuffer(RS2MEMO *memo) { SrvFree(memo); }

uint16_t Rs2SetMemoText(void *text, const RS2MEMO *memo, uint16_t flag) {
  if (!text || !memo || !Rs2IsLiveObject(text) || !Rs2IsKindOf(Rs2Head(text)->cls, Rs2TextClass(nullptr)))
    return SRVERR_FAILED;
  // Conversion needs both the formatted subtype and the RTF opening; a formatted memo without it
  // is taken as plain bytes.
  std::string plain =
      memo->subtype == RS2_MEMO_FORMATTED && memo->length >= 5 && std::strncmp(memo->text, "{\\rtf", 5) == 0
          ? Rs2RtfToText(memo->text, memo->length)
          : std::string(memo->text, memo->length);
  Rs2SetObjectText(text, plain.data(), plain.size());
  // The stored text is set either way; a nonzero flag also hands it to an open editor.
  if (flag && Rs2EditIsOpen(text)) Rs2EditSetText(text, plain.data(), plain.size());
  return 0;
}

} // extern "C"
