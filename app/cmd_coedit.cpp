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
// Values (of --key and --set) are written as `table dump` writes them and
// read by its codec (table_codec.h): text as UTF-8, numbers with '.', BCD
// exactly, dates YYYY-MM-DD, logical True/False; an empty value blanks the
// field. Text the table's code page cannot hold is refused with the field
// and the character named; blob fields are not changed here, except a
// graphic field given "@FILE", which takes the picture of that file.
#include <cvhost/command.h>

#include "table_codec.h"
#include "ole_host.h"
#include "table_pictures.h"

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
  std::string ansiTable, error;
  if (!cvAnsiName(table, &ansiTable, &error)) return host.wrongArgs(error);
  std::vector<std::string> keys = args.all("key"); // as the codec writes them
  std::vector<std::pair<std::string, std::string>> sets;
  for (const std::string &v : args.all("set")) {
    size_t eq = v.find('=');
    if (eq == std::string::npos || eq == 0) return host.wrongArgs("--set FELD=WERT erwartet: \"" + v + "\"");
    sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
  }
  long long hold = args.integer("hold", 0);

  Stack s;
  if (uint16_t rc = EngOpenDatabase(cvToAnsi(host.workdir()).c_str(), nullptr, 0, 1, nullptr, 0, nullptr,
                                    nullptr, &s.db))
    return host.fail(rc, host.workdir());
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
  std::vector<std::pair<FLDDESC, std::string>> pictures; // graphic fields from picture files
  std::vector<bool> blanks;
  for (auto &[name, text] : sets) {
    const FLDDESC *f = nullptr;
    std::string want = upperAnsi(cvToCodePage(codePage, name));
    for (const FLDDESC &d : fields)
      if (upperAnsi(d.name) == want) f = &d;
    if (!f) {
      std::fprintf(stderr, "Feld \"%s\" gibt es in %s nicht.\n", name.c_str(), table.c_str());
      return CV_EXIT_USAGE;
    }
    if (cvtable::isPictureRef(*f, text) || cvtable::isOleRef(*f, text)) {
      pictures.emplace_back(*f, text);
      continue;
    }
    cvtable::Cell cell;
    if (f->type == ENG_FLD_BLOB) error = "Blob-Felder ändert table edit nicht (Grafik, OLE: @DATEI)";
    if (f->type == ENG_FLD_BLOB || !cvtable::parseCell(*f, text, codePage, cell, error)) {
      std::fprintf(stderr, "--set %s: %s\n", name.c_str(), error.c_str());
      return CV_EXIT_USAGE;
    }
    puts.emplace_back(f->fieldNum, cell.bytes);
    blanks.push_back(cell.blank);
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
      found = cvtable::fieldText(s.top, fields[k], buf.data(), codePage) == keys[k];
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
  for (auto &[field, ref] : pictures)
    if (int bad = cvtable::isOleRef(field, ref)
                      ? cvtable::putOleRef(host, s.top, buf.data(), field, ref)
                      : cvtable::putPictureRef(host, s.top, buf.data(), field, ref)) {
      KVIUNDOCOED(s.top);
      return bad;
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
                                            "neuer Wert eines Felds; leer: Feld leeren; "
                                            "Grafikfeld: @BILDDATEI"))),
                 cvInteger("hold", "SEKUNDEN", 0, 3600, "den Datensatz so lange gesperrt halten")},
     .details =
         "Werte wie bei table dump: Text UTF-8, Zahlen mit '.', Datum JJJJ-MM-TT, logisch True/False.\n"});
