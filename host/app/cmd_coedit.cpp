// cvhost table edit: changes one record of a table through a coedit layer,
// the way a form edits its current record.
//
//   table edit TABLE --key VALUE... --set FIELD=VALUE... [--hold SECONDS]
//
// The record is found by the values of its primary key fields (one --key
// per key field, in key order). It is locked and read into the layer's
// pending image (KVIEDITCOEDRECORD), the values are put into that image and
// the edit is posted (KVICOMMITCOEDRECORD). With --hold the record stays
// locked for that many seconds before the post: another process editing
// the same record meanwhile gets the lock conflict, and one reading it
// through a refresh layer sees the old values until the post.
//
// Values are written as `table dump` writes them: text as UTF-8, numbers
// with '.', dates YYYY-MM-DD, logical True/False; an empty value blanks
// the field.
#include "table_codec.h"

#include <cvhost/command.h>

#include <cvcoedit.h>
#include <engbind.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string upperAnsi(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return s;
}

bool toLong(const std::string &s, long long lo, long long hi, long long &v) {
  return cvtable::parseInteger(s, lo, hi, v);
}

bool toDouble(const std::string &s, double &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  errno = 0;
  v = std::strtod(s.c_str(), &end);
  return end && *end == 0 && errno == 0 && std::isfinite(v);
}

// The bytes EngPutFieldValue takes for a value given as text (ANSI);
// false when the text is no value of the field's type. Text goes into the
// table's code page (its language driver's primary page); a character the
// page lacks is no value.
bool valueBytes(const FLDDESC &f, const std::string &text, uint16_t codePage, std::string &bytes) {
  long long i;
  double d;
  auto put = [&](auto x) { bytes.assign((const char *)&x, sizeof x); };
  switch (f.type) {
  case ENG_FLD_ZSTRING: {
    bool lossy = false;
    bytes = cvToCodePage(codePage, cvToUtf8(text), &lossy);
    if (lossy || bytes.size() > f.units1) return false;
    bytes.push_back('\0');
    return true;
  }
  case ENG_FLD_INT16:
    if (!toLong(text, -32768, 32767, i)) return false;
    put((int16_t)i);
    return true;
  case ENG_FLD_INT32:
    if (!toLong(text, INT32_MIN, INT32_MAX, i)) return false;
    put((int32_t)i);
    return true;
  case ENG_FLD_FLOAT:
    if (!toDouble(text, d)) return false;
    put(d);
    return true;
  case ENG_FLD_BOOL:
    if (text != "True" && text != "False") return false;
    put((int16_t)(text == "True"));
    return true;
  case ENG_FLD_DATE: {
    int y, m, day;
    char tail;
    ENGDATE x = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &day, &tail) != 3) return false;
    if (EngEncodeDate((uint16_t)m, (uint16_t)day, (int16_t)y, &x)) return false;
    put(x);
    return true;
  }
  default: return false;
  }
}

// The cursor with its two layers, ended and closed in reverse order.
struct Stack {
  ENGDB db = 0;
  ENGCUR base = nullptr;
  ENGCUR top = nullptr;
  bool coedit = false, refresh = false;
  ~Stack() {
    if (refresh) KVIENDREFRESH(&top);
    if (coedit) KVIENDCOED(&top);
    if (top) EngCloseCursor(&top);
    if (db) EngCloseDatabase(&db);
  }
};

int cmdEdit(CvHost &host, const CvArgs &args) {
  std::string table = args.operand(0);
  std::vector<std::string> keys;
  for (const std::string &k : args.all("key")) keys.push_back(cvToAnsi(k));
  std::vector<std::pair<std::string, std::string>> sets;
  for (const std::string &v : args.all("set")) {
    size_t eq = v.find('=');
    if (eq == std::string::npos || eq == 0) return host.wrongArgs("--set FELD=WERT erwartet: \"" + v + "\"");
    sets.emplace_back(upperAnsi(cvToAnsi(v.substr(0, eq))), cvToAnsi(v.substr(eq + 1)));
  }
  long long hold = args.integer("hold", 0);

  Stack s;
  if (uint16_t rc =
          EngOpenDatabase(host.workdir().c_str(), nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &s.db))
    return host.fail(rc, host.workdir());
  std::string ansiTable = cvToAnsi(table);
  if (uint16_t rc = EngOpenTable(s.db, ansiTable.c_str(), nullptr, nullptr, nullptr, 0, ENG_OPEN_READWRITE,
                                 ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &s.top))
    return host.fail(rc, table);
  CURPROPS props{};
  if (uint16_t rc = EngGetCurProps(s.top, &props)) return host.fail(rc, table);
  ENGLD ld = nullptr;
  uint16_t codePage = EngCursorLd(s.top, &ld) == 0 && ld && ld->codePage ? ld->codePage : 1252;
  std::vector<FLDDESC> fields(props.fieldCount);
  if (!fields.empty())
    if (uint16_t rc = EngGetFieldDescs(s.top, fields.data())) return host.fail(rc, table);
  if (props.keyFieldCount == 0 || props.keyFieldCount > fields.size() || keys.size() != props.keyFieldCount) {
    std::fprintf(stderr, "%s hat %u Schlüsselfelder; %zu Schlüsselwerte angegeben.\n", table.c_str(),
                 (unsigned)props.keyFieldCount, keys.size());
    return CV_EXIT_USAGE;
  }
  // The values to put, checked before anything is locked.
  std::vector<std::pair<uint16_t, std::string>> puts;
  std::vector<bool> blanks;
  for (auto &[name, text] : sets) {
    const FLDDESC *f = nullptr;
    for (const FLDDESC &d : fields)
      if (upperAnsi(d.name) == name) f = &d;
    if (!f) {
      std::fprintf(stderr, "Feld \"%s\" gibt es in %s nicht.\n", cvToUtf8(name).c_str(), table.c_str());
      return CV_EXIT_USAGE;
    }
    std::string bytes;
    if (!text.empty() && !valueBytes(*f, text, codePage, bytes)) {
      std::fprintf(stderr, "Ungültiger Wert \"%s\" für %s.\n", cvToUtf8(text).c_str(),
                   cvToUtf8(f->name).c_str());
      return CV_EXIT_USAGE;
    }
    puts.emplace_back(f->fieldNum, bytes);
    blanks.push_back(text.empty());
  }

  s.base = s.top;
  if (uint16_t rc = KVIBEGINCOED(&s.top)) return host.fail(rc, table);
  s.coedit = true;
  if (uint16_t rc = KVIBEGINREFRESH(&s.top)) return host.fail(rc, table);
  s.refresh = true;

  // Find the record by its key (native tables key on their leading fields).
  std::vector<unsigned char> buf(props.recordSize + 16u, 0);
  EngMoveToStart(s.top);
  bool found = false;
  uint16_t rc;
  while (!found && (rc = EngNextRecord(s.top, 0, buf.data(), nullptr)) == 0) {
    found = true;
    for (size_t k = 0; k < keys.size() && found; ++k)
      found =
          cvtable::fieldText(s.top, fields[k], buf.data(), codePage) == cvtable::escape(cvToUtf8(keys[k]));
  }
  if (!found) {
    std::fprintf(stderr, "Kein Datensatz mit diesem Schlüssel in %s.\n", table.c_str());
    return CV_EXIT_FAILURE;
  }

  if ((rc = KVIEDITCOEDRECORD(s.top, buf.data()))) return host.fail(rc, table);
  for (size_t i = 0; i < puts.size(); ++i) {
    const void *value = blanks[i] ? nullptr : puts[i].second.data();
    if ((rc = EngPutFieldValue(s.top, puts[i].first, buf.data(), value))) {
      KVIUNDOCOED(s.top);
      return host.fail(rc, table);
    }
  }
  if (hold > 0) {
    host.out("Datensatz gesperrt.");
    std::fflush(stdout);
    sleep((unsigned)hold);
  }
  uint16_t out = 0;
  if ((rc = KVICOMMITCOEDRECORD(s.top, 1, 0, &out))) {
    KVIUNDOCOED(s.top);
    return host.fail(rc, table);
  }
  host.out("Datensatz geändert.");
  return CV_EXIT_OK;
}

} // namespace

CV_HOST_COMMAND_SPEC(
    "table edit", "Einen Datensatz über eine Coedit-Schicht ändern", cmdEdit,
    {.operands = "TABELLE",
     .min = 1,
     .max = 1,
     .options = {cvRequired(cvRepeat(cvText("key", "WERT",
                                            "Wert eines Schlüsselfelds, je Feld einmal, in Reihenfolge"))),
                 cvRequired(cvRepeat(cvText("set", "FELD=WERT",
                                            "neuer Wert eines Felds; leer: Feld leeren"))),
                 cvInteger("hold", "SEKUNDEN", 0, 3600, "den Datensatz so lange gesperrt halten")},
     .details =
         "Werte wie bei table dump: Text UTF-8, Zahlen mit '.', Datum JJJJ-MM-TT, logisch True/False.\n"});
