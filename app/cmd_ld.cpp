// cvhost ld ...: questions to the language-driver library kld01.
//
//   ld list                                   the drivers the library and LDPATH offer
//   ld info NAME                              header of one driver
//   ld sort NAME [FILE]                       lines sorted by the driver's dictionary order
//   ld convert NAME --to alternate|primary [FILE]   bytes through the conversion tables
//   ld compare NAME A B                       the collating compare and its level
//   ld soundex NAME WORD                      the soundex code of a word
//
// Text from the command line and from sort input is UTF-8 and is converted
// to the driver's primary code page here; results go back to UTF-8.
// "convert" works on raw bytes: in the primary or alternate code page, out
// in the other one.
#include <cvhost/command.h>

#include <kld01.h>
#include <win/le.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

// Every text that meets a driver's tables or compare functions passes through here first, because
// they work on bytes of the primary code page. The driver must be loaded, since the code page
// comes from its header.
std::string toDriver(const LdObject *o, const std::string &utf8) {
  return cvToCodePage(o->header.primaryCodePage, utf8);
}
// The way back for results. It needs the same driver the text was converted with, or the bytes are
// read in the wrong code page.
std::string fromDriver(const LdObject *o, const std::string &bytes) {
  return cvFromCodePage(o->header.primaryCodePage, bytes);
}

// A driver held for one command: client registration and the object.
class Driver {
 public:
  // Registers with the library before any load. The object lives on the command's stack, so each
  // early return also runs the destructor.
  Driver() { LDINIT(1, 1); }
  ~Driver() {
    // The order matters: the object is released while the registration still holds, then LDEXIT
    // ends it. After a failed load that left the pointer null there is nothing to unload.
    if (obj_) LDUNLOADOBJ(&obj_);
    LDEXIT();
  }
  uint16_t load(const std::string &name, uint8_t flags) {
    // The library gets the address of this function's own copy of the flags, so a change it makes
    // there does not reach the caller. 0 means success.
    return LDLOADRESOBJ(&obj_, name.c_str(), &flags, nullptr);
  }
  // Use it only after load has returned 0; before that the pointer is null. The Driver keeps
  // ownership.
  LdObject *get() const { return obj_; }

 private:
  LdObject *obj_ = nullptr;
};

std::string errorText(uint16_t rc) {
  switch (rc) {
  case LD_ERR_MEMORY: return "Nicht genügend Speicher für den Sprachtreiber.";
  case LD_ERR_READ: return "Der Sprachtreiber ist beschädigt oder unvollständig.";
  case LD_ERR_VERSION: return "Das Format des Sprachtreibers wird nicht unterstützt.";
  case LD_ERR_UNSUPPORTED: return "Der Sprachtreiber enthält diese Tabelle nicht.";
  case LD_ERR_OPEN: return "Die Sprachtreiberdatei kann nicht geöffnet werden.";
  case LD_ERR_NOTFOUND: return "Der Sprachtreiber wurde nicht gefunden.";
  default: return "Der Sprachtreiber kann nicht geladen werden.";
  }
}

// The library's codes have no text provider of the host runtime: the
// message is printed here, in the form the host prints its errors.
int loadOrFail(CvHost &, Driver &d, const std::string &name, uint8_t flags) {
  // A result of 0 lets the caller go on; anything else is the exit code it returns at once. The
  // flags name the tables the command will use later.
  uint16_t rc = d.load(name, flags);
  if (!rc) return CV_EXIT_OK;
  std::fprintf(stderr, "Fehler 0x%04X: %s (%s)\n", rc, errorText(rc).c_str(), name.c_str());
  return CV_EXIT_FAILURE;
}

// The operand at index "at" names the file; without it stdin is read to its end. False means only
// that a named file did not open, so callers may then use args[1] in their message. Empty input is
// a success with empty data.
bool readInput(const std::vector<std::string> &args, size_t at, std::string *data) {
  std::ostringstream ss;
  if (args.size() > at) {
    // Binary mode keeps the bytes as they are, which the conversion of raw code page text needs.
    std::ifstream f(args[at], std::ios::binary);
    if (!f) return false;
    ss << f.rdbuf();
  } else {
    ss << std::cin.rdbuf();
  }
  *data = ss.str();
  return true;
}

// Names the level from the size of a compare result; the sign only tells which text comes first.
// So -544 and 544 both give the letter case level, 260 lies in 257 to 287 and gives the accent
// level, and 288 falls through to the base characters.
std::string level(int r) {
  int a = r < 0 ? -r : r;
  if (r == 0) return "gleich";
  if (a == 1024) return "Länge";
  if (a == 544) return "Groß-/Kleinschreibung";
  if (a == 256) return "Erweiterung";
  if (a > 256 && a <= 287) return "Akzent";
  return "Grundzeichen";
}

int runList(CvHost &host, const CvArgs &) {
  // No object is loaded here, so the registration is paired by hand with the LDEXIT after the
  // loop.
  LDINIT(1, 1);
  LdSearch s{};
  int n = 0;
  for (uint16_t rc = LDFINDFIRSTRESOBJ(&s); rc == 0; rc = LDFINDNEXTRESOBJ(&s)) {
    uint8_t head[LD_HEADER_SIZE] = {};
    char line[160];
    if (LDREADRESOBJINFO(head, s.name, nullptr) == 0) {
      // One byte more than is copied, and zeroed, so the text stays terminated even when all 19
      // bytes of the field are used.
      char desc[20] = {};
      std::memcpy(desc, head + 17, 19);
      std::snprintf(line, sizeof line, "%-8s  Id %3u  Codepage %4u/%-4u  %s", s.name,
                    unsigned(CvGetLe16(head)), unsigned(CvGetLe16(head + 4)), unsigned(CvGetLe16(head + 6)),
                    desc);
    } else {
      // A driver with an unreadable header is still listed and counted, so one bad entry does not
      // end the list.
      std::snprintf(line, sizeof line, "%-8s  (Kopf nicht lesbar)", s.name);
    }
    host.out(line);
    ++n;
  }
  LDEXIT();
  if (n == 0) host.out("Keine Sprachtreiber gefunden.");
  return CV_EXIT_OK;
}

int runInfo(CvHost &host, const CvArgs &a) {
  const std::vector<std::string> &args = a.operands();
  Driver d;
  // Flags 0 ask for no tables: everything printed below comes from the header and the object's
  // source fields.
  if (int rc = loadOrFail(host, d, args[0], 0)) return rc;
  const LdObject *o = d.get();
  const LdHeader &h = o->header;
  auto set = [](uint8_t k) {
    return std::string(k == LD_CHARSET_ANSI ? "ANSI" : k == LD_CHARSET_OEM ? "OEM" : "?");
  };
  char buf[128];
  host.out(std::string("Name:           ") + h.name);
  host.out(std::string("Beschreibung:   ") + h.description);
  std::snprintf(buf, sizeof buf, "Id:             %u", h.id);
  host.out(buf);
  std::snprintf(buf, sizeof buf, "Land:           %u", h.country);
  host.out(buf);
  std::snprintf(buf, sizeof buf, "Codepage:       %u (%s)", h.primaryCodePage, set(h.primaryCharSet).c_str());
  host.out(buf);
  std::snprintf(buf, sizeof buf, "Alternativ:     %u (%s)", h.alternateCodePage,
                set(h.alternateCharSet).c_str());
  host.out(buf);
  host.out(std::string("Vergleich:      ") + (h.compareKind == LD_COMPARE_BINARY ? "binär" : "sortierend"));
  std::snprintf(buf, sizeof buf, "Sortieroptionen: 0x%02X", h.collation);
  host.out(buf);
  std::snprintf(buf, sizeof buf, "Revision:       %u", h.revision);
  host.out(buf);
  std::snprintf(buf, sizeof buf, "Tabellen:       0x%04X", h.supported);
  host.out(buf);
  host.out(std::string("Quelle:         ") +
           (o->sourceKind == LD_SOURCE_RESOURCE ? "Ressource in " : "Datei ") + cvToUtf8(o->source));
  return CV_EXIT_OK;
}

int runSort(CvHost &host, const CvArgs &a) {
  const std::vector<std::string> &args = a.operands();
  Driver d;
  if (int rc = loadOrFail(host, d, args[0], LD_LOAD_COLL | LD_LOAD_COLLI)) return rc;
  LdObject *o = d.get();
  std::string data;
  if (!readInput(args, 1, &data)) return host.fail(SRVERR_NOTFOUND, args[1]);
  std::vector<std::string> lines;
  std::istringstream in(data);
  // A newline at the very end adds no extra line, while empty lines inside the text are kept and
  // sorted too.
  for (std::string line; std::getline(in, line);) {
    // Drops the CR of a CRLF ending, which would otherwise take part in the compare and be
    // printed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(toDriver(o, line));
  }
  // The dictionary order: primary, accents, then letter case (small first).
  std::stable_sort(lines.begin(), lines.end(), [o](const std::string &a, const std::string &b) {
    // Only a negative result means "before". Lines that compare equal keep their input order
    // through the stable sort.
    return o->compareNoCase(o, a.c_str(), b.c_str()) < 0;
  });
  for (const std::string &l : lines) host.out(fromDriver(o, l));
  return CV_EXIT_OK;
}

int runConvert(CvHost &host, const CvArgs &a) {
  const std::vector<std::string> &args = a.operands();
  // The option accepts just two words, so anything but "alternate" means primary.
  bool toAlt = a.get("to") == "alternate";
  Driver d;
  if (int rc = loadOrFail(host, d, args[0], LD_LOAD_TOALT | LD_LOAD_TOPRIM)) return rc;
  LdObject *o = d.get();
  std::string data;
  if (!readInput(args, 1, &data)) return host.fail(SRVERR_NOTFOUND, args[1]);
  uint16_t lossy = 0;
  // The library takes a 16-bit count, so the data is converted in place in pieces of at most 65535
  // bytes: 70000 bytes go as 65535 and then 4465. Empty data skips the loop.
  for (size_t at = 0; at < data.size(); at += 0xFFFF) {
    uint16_t n = (uint16_t)std::min<size_t>(0xFFFF, data.size() - at);
    // The results are gathered with OR, so one inexact piece is enough for the note at the end.
    lossy |= toAlt ? LDSTRNTOALT(o, &data[at], n) : LDSTRNTOPRIM(o, &data[at], n);
  }
  // Written raw, not through host.out: the bytes are not UTF-8 and no line end may be added. The
  // note goes to stderr to keep them unmixed, and the exit code stays OK.
  std::fwrite(data.data(), 1, data.size(), stdout);
  std::fflush(stdout);
  if (lossy)
    std::fprintf(stderr,
                 "Hinweis: Nicht alle Zeichen haben eine genaue Entsprechung; Ersatzzeichen verwendet.\n");
  return CV_EXIT_OK;
}

int runCompare(CvHost &host, const CvArgs &line) {
  const std::vector<std::string> &args = line.operands();
  Driver d;
  if (int rc = loadOrFail(host, d, args[0], LD_LOAD_COLL | LD_LOAD_COLLI)) return rc;
  LdObject *o = d.get();
  std::string a = toDriver(o, args[1]), b = toDriver(o, args[2]);
  int r = o->compare(o, a.c_str(), b.c_str());
  // This is the function "ld sort" orders by, so the sign of the second number shows how that
  // command would place the two texts.
  int ri = o->compareNoCase(o, a.c_str(), b.c_str());
  host.out("Vergleich:                " + std::to_string(r) + " (" + level(r) + ")");
  host.out("ohne Groß-/Kleinschreibung: " + std::to_string(ri) + " (" + level(ri) + ")");
  return CV_EXIT_OK;
}

int runSoundex(CvHost &host, const CvArgs &a) {
  const std::vector<std::string> &args = a.operands();
  Driver d;
  if (int rc = loadOrFail(host, d, args[0], LD_LOAD_SOUNDEX | LD_LOAD_BASE)) return rc;
  LdObject *o = d.get();
  std::string w = toDriver(o, args[1]);
  std::string code;
  int last = -1;
  for (unsigned char c : w) {
    // Skipped before "last" is touched, so a hyphen or digit between two letters does not part
    // equal codes.
    if (!LDISCHARALPHA(o, c)) continue;
    int s = LDCHARTOSOUNDEX(o, c);
    // Reduced to the lower-case base letter so that the h and w test below also holds for capitals
    // and accented forms.
    uint8_t base = (uint8_t)LDCHARTOLOWER(o, (uint8_t)LDCHARTOBASE(o, c));
    if (code.empty()) {
      // The first letter stands for itself, in upper case. Its code is still remembered, so a
      // second letter with the same code adds no digit.
      code += (char)LDCHARTOUPPER(o, c);
      last = s;
      continue;
    }
    // Code 0 adds no digit but does become "last", so codes 2, 0, 2 give "22". With h or w in the
    // middle "last" stays 2 and the result is a single "2".
    if (s != 0 && s != last) code += (char)('0' + s);
    if (base != 'h' && base != 'w') last = s; // h and w do not part equal codes
    if (code.size() == 4) break;
  }
  // Must come before the padding, which would turn an empty code into "0000". A word of one letter
  // becomes that letter and "000".
  if (code.empty()) return host.wrongArgs("Das Wort enthält keinen Buchstaben.");
  while (code.size() < 4) code += '0';
  host.out(fromDriver(o, code));
  return CV_EXIT_OK;
}

// Demo: German words in dictionary order through the shipped German driver.
int demoSort(CvHost &host) {
  Driver d;
  if (int rc = loadOrFail(host, d, "DEUTSCH", LD_LOAD_COLL | LD_LOAD_COLLI)) return rc;
  LdObject *o = d.get();
  std::vector<std::string> words = {"Zucker",  "Äpfel", "Straße", "apfel", "Strasse", "Müller",
                                    "Mueller", "Ofen",  "Öl",     "co-op", "coop"};
  // The literals are UTF-8 and are converted in place, since the compare expects the driver's code
  // page.
  for (std::string &w : words) w = toDriver(o, w);
  std::stable_sort(words.begin(), words.end(), [o](const std::string &a, const std::string &b) {
    return o->compareNoCase(o, a.c_str(), b.c_str()) < 0;
  });
  std::string line = " ";
  for (const std::string &w : words) line += " " + fromDriver(o, w);
  host.out(line);
  return CV_EXIT_OK;
}

} // namespace

CV_HOST_COMMAND_SPEC("ld list", "Sprachtreiber auflisten", runList, {});
CV_HOST_COMMAND_SPEC("ld info", "Kopf eines Sprachtreibers zeigen", runInfo,
                     {.operands = "NAME", .min = 1, .max = 1});
// The second operand is optional; readInput turns to stdin when it is absent.
CV_HOST_COMMAND_SPEC("ld sort", "Zeilen (aus DATEI oder stdin) nach einem Sprachtreiber sortieren", runSort,
                     {.operands = "NAME [DATEI]", .min = 1, .max = 2});
CV_HOST_COMMAND_SPEC("ld convert", "Bytes (aus DATEI oder stdin) in die andere Codepage umsetzen", runConvert,
                     {.operands = "NAME [DATEI]",
                      .min = 1,
                      .max = 2,
                      .options = {
                          cvRequired(cvChoice("to", "alternate|primary", "Zielcodepage des Treibers"))}});
// The minimum of three is what lets runCompare index both texts without a check of its own.
CV_HOST_COMMAND_SPEC("ld compare", "Zwei Texte vergleichen", runCompare,
                     {.operands = "NAME A B", .min = 3, .max = 3});
CV_HOST_COMMAND_SPEC("ld soundex", "Soundex-Code eines Worts", runSoundex,
                     {.operands = "NAME WORT", .min = 2, .max = 2});
CV_DEMO_STEP(900, "Sprachtreiber: deutsche Wörter sortieren", demoSort);
