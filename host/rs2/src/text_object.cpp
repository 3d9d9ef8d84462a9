// Text objects of the object system: the text each keeps, the load and save
// slots of the text class in the clipboard's text formats (plain, native
// rich text, RTF), and the RTF reader that turns RTF into the object's text.
//
// Bounds: a native record's length must lie within what the stream holds
// (else RS2ERR_READ); RTF is read byte by byte and never past its end, an
// unbalanced group simply ends the text; \uN takes its fallback characters
// (\ucN, default 1) as skipped.
#include "internal.h"

#include "rs2edit.h"

#include <eng.h>
#include <srv.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>
#include <win/le.h>

namespace {

constexpr uint16_t kBadRead = RS2ERR_READ;
constexpr uint16_t kNotText = SRVERR_FAILED;
constexpr uint16_t kNativeVersion = 1;

// Reads what is left of the current record, or of the whole stream when no record is open, so a
// text inside a record never takes in the data behind it.
uint16_t readRest(SRVSTREAM *st, std::string &out) {
  uint32_t left =
      SrvStreamRecordDepth(st) ? SrvStreamRecordRemaining(st) : SrvStreamSize(st) - SrvStreamTell(st);
  out.resize(left);
  return left ? SrvStreamRead(st, out.data(), left) : 0;
}

// The record is an 8-byte head and then the text: the version in bytes 0 and 1, the length in
// bytes 4 to 7, both low byte first. A length of 300 is stored as 2C 01 00 00.
uint16_t readNative(SRVSTREAM *st, std::string &text) {
  uint8_t head[8];
  if (SrvStreamRead(st, head, sizeof head)) return kBadRead;
  uint32_t n = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
  uint32_t left =
      SrvStreamRecordDepth(st) ? SrvStreamRecordRemaining(st) : SrvStreamSize(st) - SrvStreamTell(st);
  // Checked before the resize, so a damaged length cannot ask for more memory than the stream has
  // data.
  if (CvGetLe16(head) != kNativeVersion || n > left) return kBadRead;
  text.resize(n);
  return n ? SrvStreamRead(st, text.data(), n) : 0;
}

uint16_t textSave(void *self, void *stream, uint16_t mode) {
  auto *st = static_cast<SRVSTREAM *>(stream);
  size_t n = 0;
  const char *text = Rs2GetObjectText(self, &n);
  switch (mode) {
  case RS2TF_PLAIN: return n ? SrvStreamWrite(st, text, n) : 0;
  default: // a document file keeps the text as the native record
  // The head is written even for an empty text, with length 0, and readNative accepts that.
  case RS2TF_NATIVE: {
    uint8_t head[8] = {uint8_t(kNativeVersion), 0, 0, 0, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16),
                       uint8_t(n >> 24)};
    if (uint16_t e = SrvStreamWrite(st, head, sizeof head)) return e;
    return n ? SrvStreamWrite(st, text, n) : 0;
  }
  case RS2TF_RTF: {
    // The closing space ends the last control word and is not read back as text.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252 ";
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // Only '\n' writes a paragraph, so "\r\n" gives one \par and not two. Rs2RtfToText turns
      // each \par back into "\r\n".
      if (c == '\r') continue;
      if (c == '\n')
        rtf += "\\par\n";
      else if (c == '\\' || c == '{' || c == '}')
        rtf += '\\', rtf += char(c);
      else if (c >= 0x80 || c < 0x20) {
        // Control and upper-half bytes go out as two hex digits, keeping the file plain ASCII:
        // 0xE9 becomes \'e9, a tab \'09.
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\'%02x", c);
        rtf += hex;
      } else
        rtf += char(c);
    }
    rtf += "}";
    return SrvStreamWrite(st, rtf.data(), rtf.size());
  }
  }
}

// In a document file (any other mode) the text is the native record; an
// object written without one has no text.
uint16_t textLoad(void *self, void *stream, uint16_t mode) {
  uint16_t out = 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (mode != RS2TF_PLAIN && mode != RS2TF_RTF && mode != RS2TF_NATIVE) {
    uint32_t left =
        SrvStreamRecordDepth(st) ? SrvStreamRecordRemaining(st) : SrvStreamSize(st) - SrvStreamTell(st);
    // Returns before the text is touched, and counts as success.
    if (!left) return 0;
    mode = RS2TF_NATIVE;
  }
  // The null argument means plain text is taken over without recoding.
  return Rs2LoadTextObject(self, st, mode, nullptr, &out);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Destinations whose text is not the document's text.
bool skippedDestination(const std::string &word) {
  // Compared with the whole control word, so a longer word that merely starts with one of these is
  // not skipped.
  static const char *const kSkip[] = {
      "fonttbl",  "colortbl",          "stylesheet", "info",      "pict",        "header",
      "footer",   "footnote",          "listtable",  "xmlnstbl",  "rsidtbl",     "generator",
      "pgdsctbl", "listoverridetable", "themedata",  "datastore", "latentstyles"};
  for (const char *k : kSkip)
    if (word == k) return true;
  return false;
}

} // namespace

namespace rs2 {
// Slots 2 and 4 load and save; 14 and 15 are the property functions of the edit sessions, which
// hand on to the same numbers in the base class.
void installTextSlots(OBJCLASS &cls) {
  cls.slots[2] = reinterpret_cast<RS2PROC>(textLoad);
  cls.slots[4] = reinterpret_cast<RS2PROC>(textSave);
  cls.slots[14] = reinterpret_cast<RS2PROC>(textSetProperty);
  cls.slots[15] = reinterpret_cast<RS2PROC>(textGetProperty);
}
} // namespace rs2

// Walks the RTF once with a stack of groups, appending text only while the current group is not
// skipped. Unknown control words vanish, but the text after them stays.
std::string Rs2RtfToText(const char *rtf, size_t length) {
  std::string out;
  struct Group {
    bool skip;
    int uc;
  };
  // The bottom entry stands for text outside all braces. A surplus '}' pops it and ends the loop,
  // which must not call back() on an empty stack.
  std::vector<Group> groups{{false, 1}};
  int pendingSkip = 0; // fallback characters after \uN
  bool starDestination = false;
  for (size_t i = 0; i < length && !groups.empty();) {
    char c = rtf[i];
    Group &g = groups.back();
    if (c == '{') {
      // A nested group starts with its parent's settings, and its '}' brings the parent's back.
      // The push may move the stack's memory, so g must not be used after it.
      groups.push_back(g);
      starDestination = false;
      ++i;
      continue;
    }
    if (c == '}') {
      groups.pop_back();
      ++i;
      continue;
    }
    // Raw line breaks only lay out the RTF source; text breaks come from \par and \line.
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      if (pendingSkip > 0)
        --pendingSkip;
      else if (!g.skip)
        out += c;
      ++i;
      continue;
    }
    // A control symbol or word.
    if (++i >= length) break;
    char s = rtf[i];
    if (s == '\\' || s == '{' || s == '}') {
      // The count can fall below zero here, which every test treats like zero.
      if (!g.skip && pendingSkip-- <= 0) out += s;
      ++i;
      continue;
    }
    if (s == '\'') {
      int hi = i + 1 < length ? hexValue(rtf[i + 1]) : -1, lo = i + 2 < length ? hexValue(rtf[i + 2]) : -1;
      // Passes the quote and both digits even when they are no hex digits. This may step beyond
      // the end, which the loop condition catches.
      i += 3;
      if (hi < 0 || lo < 0) continue;
      if (pendingSkip > 0)
        --pendingSkip;
      else if (!g.skip)
        out += char(hi * 16 + lo);
      continue;
    }
    if (s == '*') {
      starDestination = true;
      // The whole group is dropped after \*, whatever control word follows.
      g.skip = true;
      ++i;
      continue;
    }
    if (s == '~') {
      if (!g.skip) out += ' ';
      ++i;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(s))) {
      ++i;
      continue;
    }
    std::string word;
    while (i < length && std::isalpha(static_cast<unsigned char>(rtf[i]))) word += rtf[i++];
    bool hasNumber = false, negative = false;
    long number = 0;
    if (i < length && rtf[i] == '-') negative = true, ++i;
    while (i < length && std::isdigit(static_cast<unsigned char>(rtf[i]))) {
      hasNumber = true;
      number = number * 10 + (rtf[i++] - '0');
      // The cap keeps a long run of digits from overflowing.
      if (number > 1000000) number = 1000000;
    }
    if (negative) number = -number;
    // One space belongs to the control word as its end; a second one is text.
    if (i < length && rtf[i] == ' ') ++i;
    (void)starDestination;
    if (skippedDestination(word)) {
      // Holds until the group closes, for nested groups too, as they copy the flag.
      g.skip = true;
    } else if (g.skip) {
      continue;
    } else if (word == "par" || word == "line") {
      out += "\r\n";
    } else if (word == "tab") {
      out += '\t';
    } else if (word == "uc" && hasNumber) {
      g.uc = int(number);
    } else if (word == "u" && hasNumber) {
      long u = number < 0 ? number + 65536 : number;
      out += u < 256 ? char(u) : '?';
      pendingSkip = g.uc;
    }
  }
  // A final paragraph mark is not part of the text.
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

extern "C" {

// Copies the bytes. An empty text removes the entry, so the table holds no empty strings.
void Rs2SetObjectText(void *object, const char *text, size_t length) {
  if (!object) return;
  if (!text || !length)
    rs2::state().texts.erase(object);
  else
    rs2::state().texts[object].assign(text, length);
}

// Never returns null: an object without text gives "" and length 0, which textOf relies on. The
// pointer leads into the stored string and holds only until that text is changed or removed.
const char *Rs2GetObjectText(const void *object, size_t *length) {
  auto &t = rs2::state().texts;
  auto it = t.find(object);
  if (length) *length = it == t.end() ? 0 : it->second.size();
  return it == t.end() ? "" : it->second.c_str();
}

// Reads into a local string first, so a failed read leaves the object's old text in place.
uint16_t Rs2LoadTextObject(void *object, SRVSTREAM *stream, uint16_t format, const void *ld, uint16_t *out) {
  if (out) *out = 0;
  if (!object || !stream || !Rs2IsKindOf(Rs2Head(object)->cls, Rs2TextClass(nullptr))) return kNotText;
  std::string text;
  uint16_t e = 0;
  switch (format) {
  case RS2TF_NATIVE: e = readNative(stream, text); break;
  case RS2TF_RTF: {
    std::string rtf;
    if (!(e = readRest(stream, rtf))) text = Rs2RtfToText(rtf.data(), rtf.size());
    break;
  }
  case RS2TF_PLAIN:
    if (!(e = readRest(stream, text)) && ld && !text.empty()) {
      auto *driver = static_cast<const ENGLDOBJ *>(ld);
      // Code page 850 is assumed unless charSet is 1. The bytes are recoded in place, so the
      // length stays the same.
      uint16_t page = driver->charSet == 1 ? driver->codePage : 850;
      SrvRecodeBytes(page, 1252, text.data(), text.size());
    }
    break;
  default: return kNotText;
  }
  if (e) return e;
  Rs2SetObjectText(object, text.data(), text.size());
  // The count is capped to fit 16 bits, though the whole text is kept: 70000 bytes report 65535.
  if (out) *out = static_cast<uint16_t>(text.size() > 0xFFFF ? 0xFFFF : text.size());
  return 0;
}

} // extern "C"
