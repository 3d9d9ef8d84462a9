// Checks of text at cvhost's edge: UTF-8 from the command line, files and
// disk names against the code page the system keeps it in (1252 for names
// and the system's own text, a table's page for its values). Text that
// does not fit is refused with the character named, never stored as '?'.
#include <cvhost/command.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The length of the UTF-8 sequence at s[i], 0 when it is none (stray or
// missing continuation bytes, overlong forms, surrogates, beyond U+10FFFF).
size_t sequence(const std::string &s, size_t i, uint32_t *cp) {
  unsigned char c = s[i];
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t u = n == 1 ? c : c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    unsigned char d = s[i + k];
    if ((d & 0xC0) != 0x80) return 0;
    u = u << 6 | (d & 0x3F);
  }
  static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < least[n] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
  *cp = u;
  return n;
}

} // namespace

bool cvCheckText(uint16_t codePage, const std::string &utf8, std::string *problem) {
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    size_t n = sequence(utf8, i, &cp);
    char hex[32];
    if (n == 0) {
      std::snprintf(hex, sizeof hex, "0x%02X", unsigned((unsigned char)utf8[i]));
      *problem =
          std::string("kein gültiges UTF-8 (Byte ") + hex + " an Stelle " + std::to_string(i + 1) + ")";
      return false;
    }
    bool lossy = false;
    std::string one = utf8.substr(i, n);
    cvToCodePage(codePage, one, &lossy);
    if (lossy) {
      std::snprintf(hex, sizeof hex, "U+%04X", unsigned(cp));
      *problem = "das Zeichen „" + one + "“ (" + hex + ") gibt es in Codeseite " + std::to_string(codePage) +
                 " nicht";
      return false;
    }
    i += n;
  }
  return true;
}

CvPageText::CvPageText(uint16_t codePage) : codePage_(codePage), byteOf_(0x10000, -1) {
  // The lowest byte of a code point wins, as in the runtime's own table.
  for (unsigned b = 256; b-- > 0;) {
    std::string one = cvFromCodePage(codePage, std::string(1, char(b)));
    utf8Length_[b] = uint8_t(one.size() < 4 ? one.size() : 4);
    for (size_t k = 0; k < utf8Length_[b]; ++k) utf8_[b][k] = one[k];
    uint32_t cp = 0;
    if (!one.empty() && sequence(one, 0, &cp) == one.size() && cp < byteOf_.size()) byteOf_[cp] = int16_t(b);
  }
}

void CvPageText::appendUtf8(const char *bytes, size_t length, std::string *out) const {
  for (size_t i = 0; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80 && utf8Length_[b] == 1 && utf8_[b][0] == char(b))
      out->push_back(char(b));
    else
      out->append(utf8_[b], utf8Length_[b]);
  }
}

bool CvPageText::toPage(const std::string &utf8, std::string *out, std::string *problem) const {
  out->clear();
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    size_t n = sequence(utf8, i, &cp);
    if (n == 0 || cp >= byteOf_.size() || byteOf_[cp] < 0) {
      // Not in the page, or no UTF-8: the check says what is wrong.
      if (!cvCheckText(codePage_, utf8, problem)) return false;
      *out = cvToCodePage(codePage_, utf8);
      return true;
    }
    out->push_back(char(byteOf_[cp]));
    i += n;
  }
  return true;
}

const CvPageText &cvPageText(uint16_t codePage) {
  static std::mutex lock;
  static std::map<uint16_t, std::unique_ptr<CvPageText>> pages;
  std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<CvPageText> &page = pages[codePage];
  if (!page) page = std::make_unique<CvPageText>(codePage);
  return *page;
}

bool cvAnsiName(const std::string &utf8, std::string *ansi, std::string *error) {
  std::string problem;
  if (!cvCheckText(1252, utf8, &problem)) {
    // A name that is no valid UTF-8 is shown as far as it converts.
    bool valid = problem.rfind("kein gültiges", 0) != 0;
    *error = "Name „" + (valid ? utf8 : cvToUtf8(cvToAnsi(utf8))) + "“: " + problem;
    return false;
  }
  *ansi = cvToAnsi(utf8);
  return true;
}
