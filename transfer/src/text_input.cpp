// The input of a delimited text import as the scan and the engine's text
// driver read it: single-byte text with LF or CR LF line ends. Files that
// are otherwise are rewritten into a scratch file first:
//
// - UTF-16 (little or big endian, by its byte-order mark) and UTF-8 (by its
//   byte-order mark, by the request's UTF-8 charset, or found valid UTF-8
//   with at least one multi-byte character when ANSI was asked) become
//   ANSI; a character ANSI lacks refuses the import, naming line and
//   character, and so does a file that is not valid in the charset asked
//   for (TE_STRINGCONVERT / TE_BADINPUT, posted with their text).
// - A lone CR (the line end of old Macintosh files) becomes a line end, as
//   other readers take it.
//
// A file that needs none of this is read as it is (no copy is made).
#include "textfiles.h"

#include "internal.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tran {

namespace {

enum class Encoding { Bytes, Utf8, Utf16Le, Utf16Be };

// The length of the UTF-8 sequence at i and its code point; 0 when the
// bytes there are no valid sequence.
size_t utf8Sequence(const std::string &s, size_t i, uint32_t *cp) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t v = n == 1 ? c : c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    v = (v << 6) | (t & 0x3F);
  }
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kLeast[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

// Whether text is valid UTF-8 holding at least one multi-byte character.
bool looksUtf8(const std::string &s) {
  bool multi = false;
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    size_t n = utf8Sequence(s, i, &cp);
    if (n == 0) return false;
    multi = multi || n > 1;
    i += n;
  }
  return multi;
}

void appendUtf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

unsigned long lineAt(const std::string &s, size_t i) {
  unsigned long line = 1;
  for (size_t k = 0; k < i; ++k)
    if (s[k] == '\n') ++line;
  return line;
}

uint16_t refuse(const TransferRequest *r, uint16_t code, const std::string &text) {
  SrvErrorPostText(errorContext(r), code, 1, text.c_str());
  return code;
}

// UTF-16 after its mark into UTF-8 (pairs of surrogates joined); a lone
// surrogate or an odd byte at the end refuses the file.
uint16_t utf16ToUtf8(const TransferRequest *r, const std::string &in, bool bigEndian, std::string *out) {
  out->clear();
  auto unit = [&](size_t i) {
    const unsigned a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  for (size_t i = 2; i < in.size(); i += 2) {
    if (i + 1 >= in.size())
      return refuse(r, TE_BADINPUT, "Falsche Eingabedatei: UTF-16-Text mit einem Byte zu viel.");
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < in.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      return refuse(r, TE_BADINPUT, "Falsche Eingabedatei: kein g\xFCltiger UTF-16-Text.");
    }
    appendUtf8(*out, u);
  }
  return 0;
}

// UTF-8 into ANSI: a character ANSI lacks, or bytes that are no UTF-8,
// refuse the import naming the line.
uint16_t utf8ToAnsi(const TransferRequest *r, const std::string &in, std::string *out) {
  out->clear();
  out->reserve(in.size());
  char text[256];
  for (size_t i = 0; i < in.size();) {
    uint32_t cp = 0;
    size_t n = utf8Sequence(in, i, &cp);
    if (n == 0) {
      std::snprintf(text, sizeof text,
                    "Falsche Eingabedatei: kein g\xFCltiges UTF-8 in Zeile %lu (Byte 0x%02X).", lineAt(in, i),
                    unsigned(static_cast<unsigned char>(in[i])));
      return refuse(r, TE_BADINPUT, text);
    }
    char byte = 0;
    int lossy = 0;
    SrvUtf8ToCodePage(kAnsiCodePage, in.data() + i, n, &byte, 1, &lossy);
    if (lossy) {
      std::snprintf(text, sizeof text,
                    "String konnte nicht konvertiert werden: Zeile %lu. Das Zeichen U+%04X gibt es "
                    "in Codeseite %u nicht.",
                    lineAt(in, i), unsigned(cp), unsigned(kAnsiCodePage));
      return refuse(r, TE_STRINGCONVERT, text);
    }
    *out += byte;
    i += n;
  }
  return 0;
}

Encoding encodingOf(const TransferRequest *r, const std::string &s, size_t *skip) {
  *skip = 0;
  if (s.size() >= 2 && s[0] == '\xFF' && s[1] == '\xFE') return Encoding::Utf16Le;
  if (s.size() >= 2 && s[0] == '\xFE' && s[1] == '\xFF') return Encoding::Utf16Be;
  if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    *skip = 3;
    return Encoding::Utf8;
  }
  if (r->ansi == TRANSFER_CHARSET_UTF8) return Encoding::Utf8;
  if (r->ansi == 1 && looksUtf8(s)) return Encoding::Utf8;
  return Encoding::Bytes;
}

// Lone CRs become line ends; true when there was one.
bool lineEnds(std::string &s) {
  bool changed = false;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) {
      s[i] = '\n';
      changed = true;
    }
  return changed;
}

} // namespace

uint16_t PrepareTextInput(TransferRequest *r, const std::string &filePath, const std::string &tablePath,
                          TempFile *scratch, bool *rewritten) {
  *rewritten = false;
  char native[SRV_MAXPATH * 3];
  if (!SrvPathToNative(filePath.c_str(), native, sizeof native))
    std::snprintf(native, sizeof native, "%s", filePath.c_str());
  std::ifstream f(native, std::ios::binary);
  if (!f) return 0; // the scan reports the file it cannot open
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t skip = 0;
  const Encoding enc = encodingOf(r, bytes, &skip);
  std::string text;
  if (enc == Encoding::Utf16Le || enc == Encoding::Utf16Be) {
    std::string utf8;
    if (uint16_t rc = utf16ToUtf8(r, bytes, enc == Encoding::Utf16Be, &utf8)) return rc;
    if (uint16_t rc = utf8ToAnsi(r, utf8, &text)) return rc;
  } else if (enc == Encoding::Utf8) {
    if (uint16_t rc = utf8ToAnsi(r, bytes.substr(skip), &text)) return rc;
  } else {
    text.swap(bytes);
  }
  const bool crs = lineEnds(text);
  if (enc == Encoding::Bytes && !crs) return 0;
  scratch->makeBeside(tablePath, "txt");
  if (!SrvPathToNative(scratch->path().c_str(), native, sizeof native))
    std::snprintf(native, sizeof native, "%s", scratch->path().c_str());
  std::ofstream o(native, std::ios::binary | std::ios::trunc);
  o.write(text.data(), std::streamsize(text.size()));
  o.close();
  if (!o) return postFileWrite(r);
  *rewritten = true;
  // The rewritten text is ANSI unless the file was single-byte text.
  if (enc != Encoding::Bytes) r->ansi = 1;
  return 0;
}

} // namespace tran
