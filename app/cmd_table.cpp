// cvhost table ...: tables of the working directory through the engine.
//
//   table list                                   tables with kind and record count
//   table info TABLE                             fields, types, indexes, record count
//   table create TABLE NAME:TYPE... [--key N] [--kind native|dbase]
//   table dump TABLE [--blob-dir DIR]            tab-separated text on stdout (pictures as files)
//   table load TABLE FILE                        appends the records of such a text (@FILE: a picture)
//
// TYPE is the system's type letter: A<width>, D, L, S, I, N, # (BCD, with
// optional precision and places "#12.2"), Y<size>, T, @, $ (money), + (auto
// increment) and the blob kinds M, F, G, O, B (optionally with the bytes kept
// in the record, "M10"). --key N keys a native table on its first N fields.
//
// Dump and load speak the tab-separated text of table_codec.h; a file with
// an error is refused by load as a whole and nothing of it is added.
#include "engine_handles.h"
#include "table_codec.h"
#include "table_engine.h"
#include "table_pictures.h"

#include <cvhost/command.h>

#include <engbind.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The engine takes names in 1252 (the working directory's was checked
// when the run began).
uint16_t cvOpenWorkDb(CvHost &host, cvhost_engine::Db &db) {
  return EngOpenDatabase(cvToAnsi(host.workdir()).c_str(), nullptr, 0, 1, nullptr, 0, nullptr, nullptr,
                         &db.db);
}

// An exclusive open makes every write of the command one commit, made
// when the cursor closes (a killed or failed job leaves the table as it
// was).
uint16_t cvOpenTable(cvhost_engine::Db &db, const std::string &name, cvhost_engine::Cur &cur, bool readOnly,
                     bool exclusive) {
  if (cvOdbcAlias(name)) {
    std::fprintf(stderr,
                 "%s: ODBC-Aliasnamen sind hier nur Konfiguration; ihre Tabellen werden nicht "
                 "ge\xC3\xB6"
                 "ffnet.\n",
                 name.c_str());
    return ENGERR_NOTSUPPORTED;
  }
  std::string ansi = cvToAnsi(name);
  return EngOpenTable(db.db, ansi.c_str(), nullptr, nullptr, nullptr, 0,
                      readOnly ? ENG_OPEN_READONLY : ENG_OPEN_READWRITE,
                      exclusive ? ENG_SHARE_EXCLUSIVE : ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &cur.c);
}

namespace {

using namespace cvtable;

std::string toUtf8(const std::string &s) { return cvToUtf8(s); }

constexpr size_t kOutPiece = 1 << 16; // bytes of dump text written at once
std::string toAnsi(const std::string &s) { return cvToAnsi(s); }

std::string upper(std::string s) {
  for (char &c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

// ---- engine access -----------------------------------------------------

using cvhost_engine::Db;

using cvhost_engine::Cur;

uint16_t openDb(CvHost &host, Db &db) { return cvOpenWorkDb(host, db); }

// The table name of a command line; false when 1252 cannot hold it.
bool tableName(CvHost &host, const std::string &name, int *rc) {
  std::string ansi, error;
  if (cvAnsiName(name, &ansi, &error)) return true;
  *rc = host.wrongArgs(error);
  return false;
}

uint16_t openTable(Db &db, const std::string &name, Cur &cur, bool readOnly, bool exclusive = false) {
  return cvOpenTable(db, name, cur, readOnly, exclusive);
}

struct TableInfo {
  CURPROPS props{};
  std::vector<FLDDESC> fields;
  uint16_t codePage = 1252; // of the table's text and names: its language driver's primary page
  std::string toUtf8(const char *text) const { return cvFromCodePage(codePage, text); }
};

uint16_t tableInfo(ENGCUR c, TableInfo &info) {
  ENGLD ld = nullptr;
  if (EngCursorLd(c, &ld) == 0 && ld && ld->codePage) info.codePage = ld->codePage;
  if (uint16_t rc = EngGetCurProps(c, &info.props)) return rc;
  info.fields.resize(info.props.fieldCount);
  return info.fields.empty() ? 0 : EngGetFieldDescs(c, info.fields.data());
}

// Parses NAME:TYPE into a descriptor; false with a message on error.
bool parseFieldSpec(const std::string &spec, FLDDESC &d, std::string &error) {
  size_t colon = spec.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= spec.size()) {
    error = "Feld ohne Typ: " + spec;
    return false;
  }
  std::string name, type = spec.substr(colon + 1);
  if (!cvAnsiName(spec.substr(0, colon), &name, &error)) return false;
  if (name.size() >= sizeof d.name) {
    error = "Feldname zu lang: " + spec;
    return false;
  }
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, name.c_str(), sizeof d.name - 1);
  char letter = (char)std::toupper((unsigned char)type[0]);
  std::string rest = type.substr(1);
  auto number = [&](uint16_t &out, const std::string &text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = (uint16_t)std::atoi(text.c_str());
    return true;
  };
  bool ok = rest.empty();
  switch (letter) {
  case 'A':
    d.type = ENG_FLD_ZSTRING;
    ok = number(d.units1, rest) && d.units1 > 0;
    break;
  case 'Y':
    d.type = ENG_FLD_BYTES;
    ok = number(d.units1, rest) && d.units1 > 0;
    break;
  case 'D': d.type = ENG_FLD_DATE; break;
  case 'L': d.type = ENG_FLD_BOOL; break;
  case 'S': d.type = ENG_FLD_INT16; break;
  case 'I': d.type = ENG_FLD_INT32; break;
  case '+':
    d.type = ENG_FLD_INT32;
    d.subType = ENG_SUB_AUTOINC;
    break;
  case 'N': d.type = ENG_FLD_FLOAT; break;
  case '$':
    d.type = ENG_FLD_FLOAT;
    d.subType = ENG_SUB_MONEY;
    break;
  case 'T': d.type = ENG_FLD_TIME; break;
  case '@': d.type = ENG_FLD_TIMESTAMP; break;
  case '#': {
    d.type = ENG_FLD_BCD;
    d.units1 = 32;
    d.units2 = 2;
    ok = true;
    if (!rest.empty()) {
      size_t dot = rest.find('.');
      ok = number(d.units1, rest.substr(0, dot)) &&
           (dot == std::string::npos || number(d.units2, rest.substr(dot + 1)));
    }
    break;
  }
  case 'M':
  case 'F':
  case 'G':
  case 'O':
  case 'B': {
    d.type = ENG_FLD_BLOB;
    d.subType = letter == 'M'   ? ENG_SUB_MEMO
                : letter == 'F' ? ENG_SUB_FMTMEMO
                : letter == 'G' ? ENG_SUB_GRAPHIC
                : letter == 'O' ? ENG_SUB_OLEOBJ
                                : ENG_SUB_BINARY;
    ok = rest.empty() || number(d.units1, rest);
    break;
  }
  default: ok = false;
  }
  if (!ok) error = "Unbekannter Feldtyp: " + spec;
  return ok;
}

// Puts a record's cells into buf and inserts it; answers the engine code.
uint16_t insertCells(ENGCUR c, const TableInfo &info, const std::vector<int> &columnField,
                     const std::vector<Cell> &cells, std::vector<unsigned char> &buf) {
  EngBlankRecord(c, buf.data());
  uint16_t rc = 0;
  for (size_t col = 0; col < columnField.size() && !rc; ++col) {
    const FLDDESC &f = info.fields[columnField[col]];
    if (cells[col].blank || f.type == ENG_FLD_BLOB) continue;
    rc = EngPutFieldValue(c, f.fieldNum, buf.data(), cells[col].bytes.data());
  }
  for (size_t col = 0; col < columnField.size() && !rc; ++col) {
    const FLDDESC &f = info.fields[columnField[col]];
    if (cells[col].blank || f.type != ENG_FLD_BLOB) continue;
    const std::string &data = cells[col].bytes;
    rc = EngOpenBlob(c, buf.data(), f.fieldNum, ENG_OPEN_READWRITE);
    if (!rc) rc = EngWriteBlob(c, buf.data(), f.fieldNum, 0, (uint32_t)data.size(), data.data());
    EngCloseBlob(c, buf.data(), f.fieldNum);
  }
  return rc ? rc : EngInsertRecord(c, 0, buf.data());
}

// The lines of a file one after another, each without its line end.
class LineReader {
 public:
  explicit LineReader(const std::string &path) : f_(std::fopen(path.c_str(), "rb")) {
    if (f_) std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
  }
  ~LineReader() {
    if (f_) std::fclose(f_);
    std::free(line_);
  }
  bool open() const { return f_ != nullptr; }
  // False at the end of the file (or on a read error: failed()).
  bool next(std::string_view &line) {
    ssize_t n = ::getline(&line_, &size_, f_);
    if (n < 0) return false;
    size_t len = size_t(n);
    if (len && line_[len - 1] == '\n') --len;
    line = std::string_view(line_, len);
    return true;
  }
  bool failed() const { return std::ferror(f_) != 0; }
  // Whether the file ends here.
  bool atEnd() {
    int c = std::fgetc(f_);
    if (c == EOF) return true;
    std::ungetc(c, f_);
    return false;
  }

 private:
  FILE *f_;
  char *line_ = nullptr;
  size_t size_ = 0;
};

// ---- commands ----------------------------------------------------------------

int cmdList(CvHost &host, const CvArgs &) {
  Db db;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  std::vector<std::string> names;
  if (DIR *d = opendir(host.workdir().c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name, ansi, error;
      if (n.empty() || n[0] == '.') continue; // hidden: temporary build tables among them
      std::string ext = n.rfind('.') == std::string::npos ? "" : upper(n.substr(n.rfind('.') + 1));
      if (ext != "DB" && ext != "DBF") continue;
      if (cvAnsiName(n, &ansi, &error))
        names.push_back(n); // the name on disk is UTF-8 already
      else
        std::fprintf(stderr, "Übergangen: %s\n", error.c_str());
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  int result = CV_EXIT_OK;
  for (const std::string &n : names) {
    // A table that cannot be read is listed as such, its reason on stderr.
    Cur cur;
    TableInfo info;
    uint32_t count = 0;
    uint16_t rc = openTable(db, n, cur, true);
    if (!rc) rc = tableInfo(cur.c, info);
    if (!rc) rc = EngRecordCount(cur.c, &count);
    if (rc) {
      host.out(n + "\tunlesbar\t-");
      result = host.fail(rc, n);
      continue;
    }
    host.out(n + "\t" + info.props.driverType + "\t" + std::to_string(count));
  }
  return result;
}

// Opens the table the command names, read-only, with its descriptors:
// CV_EXIT_OK, or the exit code after the error was printed.
int openNamedTable(CvHost &host, const std::string &name, Db &db, Cur &cur, TableInfo &info) {
  if (int rc = 0; !tableName(host, name, &rc)) return rc;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  if (uint16_t rc = openTable(db, name, cur, true)) return host.fail(rc, name);
  if (uint16_t rc = tableInfo(cur.c, info)) return host.fail(rc, name);
  return CV_EXIT_OK;
}

int cmdInfo(CvHost &host, const CvArgs &a) {
  const std::vector<std::string> &args = a.operands();
  Db db;
  Cur cur;
  TableInfo info;
  if (int rc = openNamedTable(host, args[0], db, cur, info)) return rc;
  uint32_t count = 0;
  if (uint16_t rc = EngRecordCount(cur.c, &count)) return host.fail(rc, args[0]);
  host.out("Tabelle: " + toUtf8(info.props.tableName) + " (" + info.props.driverType + ", Stufe " +
           std::to_string(info.props.tableLevel) + ")");
  host.out("Datensätze: " + std::to_string(count));
  host.out("Felder:");
  for (const FLDDESC &f : info.fields)
    host.out("  " + std::to_string(f.fieldNum) + "\t" + info.toUtf8(f.name) + "\t" + typeText(f));
  host.out("Indizes:");
  for (uint16_t i = 1; i <= info.props.indexCount; ++i) {
    INDEXINFO ix{};
    if (EngGetIndexInfo(cur.c, i, &ix)) continue;
    std::string keys;
    for (uint16_t k = 0; k < ix.fldsInKey; ++k) {
      uint16_t n = ix.keyFields[k];
      keys += (k ? ", " : "") +
              (n >= 1 && n <= info.fields.size() ? info.toUtf8(info.fields[n - 1].name) : std::to_string(n));
    }
    std::string name = ix.primary ? "Primärschlüssel" : info.toUtf8(ix.name);
    std::string flags;
    if (ix.unique && !ix.primary) flags += " Nur einmal";
    if (ix.descending) flags += " Absteigend";
    if (ix.caseInsensitive) flags += " Groß/Klein egal";
    host.out("  " + name + "\t" + keys + flags);
  }
  return CV_EXIT_OK;
}

int cmdCreate(CvHost &host, const CvArgs &args) {
  std::string table = args.operand(0);
  if (int rc = 0; !tableName(host, table, &rc)) return rc;
  std::string kind = args.get("kind", "native");
  int key = int(args.integer("key", 0));
  std::vector<FLDDESC> fields;
  for (size_t i = 1; i < args.count(); ++i) {
    FLDDESC d;
    std::string error;
    if (!parseFieldSpec(args.operand(i), d, error)) return host.wrongArgs(error);
    d.fieldNum = (uint16_t)(fields.size() + 1);
    fields.push_back(d);
  }
  if (key > (int)fields.size()) return host.wrongArgs("--key: mehr Schlüsselfelder als Felder");
  Db db;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  ENGTABLEDESC desc{};
  std::string ansi = toAnsi(table);
  std::strncpy(desc.tableName, ansi.c_str(), sizeof desc.tableName - 1);
  std::strncpy(desc.driverType, kind == "dbase" ? ENG_DRV_DBASE : ENG_DRV_NATIVE, sizeof desc.driverType - 1);
  desc.fieldCount = (uint16_t)fields.size();
  desc.fields = fields.data();
  INDEXINFO primary{};
  if (key > 0) {
    primary.primary = 1;
    primary.unique = 1;
    primary.fldsInKey = (uint16_t)key;
    for (int k = 0; k < key; ++k) primary.keyFields[k] = (uint16_t)(k + 1);
    desc.indexCount = 1;
    desc.indexes = &primary;
  }
  if (uint16_t rc = EngCreateTable(db.db, 0, &desc)) return host.fail(rc, table);
  host.out("Tabelle " + table + " angelegt.");
  return CV_EXIT_OK;
}

int cmdDump(CvHost &host, const CvArgs &a) {
  const std::vector<std::string> &args = a.operands();
  Db db;
  Cur cur;
  TableInfo info;
  if (int rc = openNamedTable(host, args[0], db, cur, info)) return rc;
  std::string header;
  for (const FLDDESC &f : info.fields) header += (header.empty() ? "" : "\t") + escape(info.toUtf8(f.name));
  host.out(header);
  // The records go out in large pieces, each field through one converter.
  const CvPageText &page = cvPageText(info.codePage);
  FieldScratch scratch;
  std::vector<unsigned char> buf(info.props.recordSize + 16);
  std::string lines;
  const std::string blobDir = a.get("blob-dir");
  size_t record = 0;
  EngMoveToStart(cur.c);
  uint16_t rc;
  while ((rc = EngNextRecord(cur.c, 0, buf.data(), nullptr)) == 0) {
    ++record;
    for (size_t i = 0; i < info.fields.size(); ++i) {
      if (i) lines.push_back('\t');
      if (!blobDir.empty() && isPictureRef(info.fields[i], "@")) {
        if (!dumpPicture(host, cur.c, buf.data(), info.fields[i], blobDir, args[0], record, &lines))
          return CV_EXIT_FAILURE;
        continue;
      }
      appendFieldText(cur.c, info.fields[i], buf.data(), page, &lines, scratch);
    }
    lines.push_back('\n');
    if (lines.size() >= kOutPiece) {
      host.outLines(lines);
      lines.clear();
    }
  }
  host.outLines(lines);
  if (rc != ENGERR_EOF) return host.fail(rc, args[0]);
  return CV_EXIT_OK;
}

// The columns of a load file's header line: the field of each, or the exit
// code after the error was printed.
int loadColumns(const std::string &header, const std::string &file, const std::string &table,
                const TableInfo &info, std::vector<int> &columnField) {
  for (const std::string &name : splitTabs(header)) {
    std::string raw;
    unescape(name, raw);
    std::string want = upper(cvToCodePage(info.codePage, raw));
    int found = -1;
    for (size_t i = 0; i < info.fields.size(); ++i)
      if (upper(info.fields[i].name) == want) found = (int)i;
    if (found < 0 || std::count(columnField.begin(), columnField.end(), found)) {
      std::fprintf(stderr, "%s: Feld \"%s\" gibt es in %s nicht (oder doppelt).\n", file.c_str(), raw.c_str(),
                   table.c_str());
      return CV_EXIT_FAILURE;
    }
    columnField.push_back(found);
  }
  return CV_EXIT_OK;
}

// The records are added one by one as the file is read, all in the job of
// the exclusive open: nothing of them is in the table until the close
// commits them, and a line that does not fit, a refused insert or Ctrl-C
// drops them all, so a failed load adds nothing.
int cmdLoad(CvHost &host, const CvArgs &a) {
  const std::vector<std::string> &args = a.operands();
  if (int rc = 0; !tableName(host, args[0], &rc)) return rc;
  LineReader in(args[1]);
  if (!in.open()) {
    std::fprintf(stderr, "Datei %s kann nicht gelesen werden.\n", args[1].c_str());
    return CV_EXIT_FAILURE;
  }
  Db db;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  Cur cur;
  if (uint16_t rc = openTable(db, args[0], cur, false, true)) return host.fail(rc, args[0]);
  TableInfo info;
  if (uint16_t rc = tableInfo(cur.c, info)) return host.fail(rc, args[0]);

  std::string_view line;
  if (!in.next(line) && in.failed()) { // a folder, or a file that cannot be read
    std::fprintf(stderr, "Datei %s kann nicht gelesen werden.\n", args[1].c_str());
    return CV_EXIT_FAILURE;
  }
  if (line.empty() && in.atEnd()) {
    std::fprintf(stderr, "%s: Kopfzeile fehlt.\n", args[1].c_str());
    return CV_EXIT_FAILURE;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<int> columnField;
  if (int rc = loadColumns(std::string(line), args[1], args[0], info, columnField)) return rc;

  const CvPageText &page = cvPageText(info.codePage);
  std::vector<std::string> cols;
  std::vector<Cell> cells(columnField.size());
  std::vector<unsigned char> buf(info.props.recordSize + 16);
  std::string error;
  size_t lineNo = 1, added = 0;
  // Everything the job wrote goes; the table stays as it was.
  auto refuse = [&]() {
    EngSetProperty(cur.c, ENG_PROP_DROPJOB, 1);
    return CV_EXIT_FAILURE;
  };
  while (in.next(line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() && in.atEnd()) break;
    size_t n = splitTabsInto(line, &cols);
    if (n != columnField.size()) {
      std::fprintf(stderr, "%s, Zeile %zu: %zu statt %zu Werte.\n", args[1].c_str(), lineNo, n,
                   columnField.size());
      return refuse();
    }
    for (size_t i = 0; i < n; ++i) {
      const FLDDESC &f = info.fields[columnField[i]];
      if (isPictureRef(f, cols[i])) {
        if (!pictureCell(host, cols[i], cells[i])) return refuse();
        continue;
      }
      if (!parseCell(f, cols[i], page, cells[i], error)) {
        std::fprintf(stderr, "%s, Zeile %zu, Feld %s: %s\n", args[1].c_str(), lineNo,
                     info.toUtf8(f.name).c_str(), error.c_str());
        return refuse();
      }
    }
    if (uint16_t rc = insertCells(cur.c, info, columnField, cells, buf)) {
      refuse();
      return host.fail(rc, args[1] + ", Zeile " + std::to_string(lineNo));
    }
    ++added;
  }
  if (in.failed()) {
    std::fprintf(stderr, "Datei %s kann nicht gelesen werden.\n", args[1].c_str());
    return refuse();
  }
  // Ctrl-C after the last record still drops them all.
  if (SrvInterruptRequested()) return refuse();
  // The records become durable together when the cursor closes.
  if (uint16_t rc = EngCloseCursor(&cur.c)) return host.fail(rc, args[0]);
  cur.c = nullptr;
  host.out(std::to_string(added) + " Datensätze an " + args[0] + " angefügt.");
  return CV_EXIT_OK;
}

// ---- demo ---------------------------------------------------------------------

// A native table of customers and a detail table of their orders, keyed so
// that the orders of a customer follow each other.
int demoTables(CvHost &host) {
  Db db;
  if (uint16_t rc = openDb(host, db)) return host.fail(rc, host.workdir());
  auto field = [](uint16_t n, const char *name, uint16_t type, uint16_t size = 0, uint16_t sub = 0) {
    FLDDESC d{};
    d.fieldNum = n;
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.type = type;
    d.units1 = size;
    d.subType = sub;
    return d;
  };
  std::vector<FLDDESC> cust = {field(1, "Kundennr", ENG_FLD_INT32),
                               field(2, "Name", ENG_FLD_ZSTRING, 30),
                               field(3, "Ort", ENG_FLD_ZSTRING, 20),
                               field(4, "Seit", ENG_FLD_DATE),
                               field(5, "Umsatz", ENG_FLD_FLOAT, 0, ENG_SUB_MONEY),
                               field(6, "Notiz", ENG_FLD_BLOB, 0, ENG_SUB_MEMO)};
  std::vector<FLDDESC> ord = {
      field(1, "Kundennr", ENG_FLD_INT32), field(2, "Auftragsnr", ENG_FLD_INT32),
      field(3, "Datum", ENG_FLD_DATE),     field(4, "Artikel", ENG_FLD_ZSTRING, 25),
      field(5, "Menge", ENG_FLD_INT16),    field(6, "Betrag", ENG_FLD_FLOAT, 0, ENG_SUB_MONEY)};
  auto create = [&](const char *name, std::vector<FLDDESC> &fields, uint16_t keyFields) {
    ENGTABLEDESC desc{};
    std::strncpy(desc.tableName, name, sizeof desc.tableName - 1);
    std::strncpy(desc.driverType, ENG_DRV_NATIVE, sizeof desc.driverType - 1);
    desc.fieldCount = (uint16_t)fields.size();
    desc.fields = fields.data();
    INDEXINFO key{};
    key.primary = key.unique = 1;
    key.fldsInKey = keyFields;
    for (uint16_t k = 0; k < keyFields; ++k) key.keyFields[k] = (uint16_t)(k + 1);
    desc.indexCount = 1;
    desc.indexes = &key;
    return EngCreateTable(db.db, 1, &desc);
  };
  if (uint16_t rc = create("KUNDEN", cust, 1)) return host.fail(rc, "KUNDEN");
  if (uint16_t rc = create("AUFTRAG", ord, 2)) return host.fail(rc, "AUFTRAG");

  static const char *first[] = {"Anna", "Bernd",  "Clara", "Dieter", "Erika",  "Franz",   "Gisela", "Hans",
                                "Ilse", "Jürgen", "Karin", "Lothar", "Monika", "Norbert", "Olga",   "Peter"};
  static const char *last[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner",
                               "Becker", "Schulz",  "Hoffmann",  "Schäfer", "Koch",  "Bauer", "Richter"};
  static const char *towns[] = {"Berlin",     "Hamburg",  "München", "Köln",    "Frankfurt", "Stuttgart",
                                "Düsseldorf", "Dortmund", "Essen",   "Leipzig", "Bremen",    "Dresden"};
  static const char *items[] = {"Schraube M6",   "Mutter M6", "Unterlegscheibe", "Dübel 8mm",   "Holzleim",
                                "Schleifpapier", "Pinsel",    "Farbe weiß",      "Kabelbinder", "Klebeband"};
  // Both tables are written in one batch each, committed at their close.
  Cur kc, ac;
  if (uint16_t rc = openTable(db, "KUNDEN", kc, false, true)) return host.fail(rc, "KUNDEN");
  if (uint16_t rc = openTable(db, "AUFTRAG", ac, false, true)) return host.fail(rc, "AUFTRAG");
  TableInfo ki, ai;
  tableInfo(kc.c, ki);
  tableInfo(ac.c, ai);
  std::vector<unsigned char> kb(ki.props.recordSize + 16), ab(ai.props.recordSize + 16);
  uint32_t seed = 12345;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  ENGDATE base = 0;
  EngEncodeDate(1, 1, 1990, &base);
  int orders = 0;
  for (int32_t k = 1; k <= 300; ++k) {
    EngBlankRecord(kc.c, kb.data());
    std::string name = toAnsi(std::string(first[rnd(16)]) + " " + last[rnd(14)]);
    std::string town = toAnsi(towns[rnd(12)]);
    ENGDATE since = base + (ENGDATE)rnd(12000);
    EngPutFieldValue(kc.c, 1, kb.data(), &k);
    EngPutFieldValue(kc.c, 2, kb.data(), name.c_str());
    EngPutFieldValue(kc.c, 3, kb.data(), town.c_str());
    EngPutFieldValue(kc.c, 4, kb.data(), &since);
    double total = 0;
    int n = (int)rnd(6);
    for (int32_t a = 1; a <= n; ++a) {
      EngBlankRecord(ac.c, ab.data());
      ENGDATE d = since + (ENGDATE)rnd(2000);
      std::string item = toAnsi(items[rnd(10)]);
      int16_t qty = (int16_t)(1 + rnd(50));
      double amount = qty * (0.5 + rnd(2000) / 100.0);
      amount = std::round(amount * 100) / 100;
      total += amount;
      EngPutFieldValue(ac.c, 1, ab.data(), &k);
      EngPutFieldValue(ac.c, 2, ab.data(), &a);
      EngPutFieldValue(ac.c, 3, ab.data(), &d);
      EngPutFieldValue(ac.c, 4, ab.data(), item.c_str());
      EngPutFieldValue(ac.c, 5, ab.data(), &qty);
      EngPutFieldValue(ac.c, 6, ab.data(), &amount);
      if (uint16_t rc = EngInsertRecord(ac.c, 0, ab.data())) return host.fail(rc, "AUFTRAG");
      ++orders;
    }
    total = std::round(total * 100) / 100;
    EngPutFieldValue(kc.c, 5, kb.data(), &total);
    if (k % 25 == 0) {
      std::string note =
          toAnsi("Stammkunde seit " + std::to_string(1990 + (since - base) / 365) + ".\nRabatt 3 %.");
      EngOpenBlob(kc.c, kb.data(), 6, ENG_OPEN_READWRITE);
      EngWriteBlob(kc.c, kb.data(), 6, 0, (uint32_t)note.size(), note.data());
      EngCloseBlob(kc.c, kb.data(), 6);
    }
    if (uint16_t rc = EngInsertRecord(kc.c, 0, kb.data())) return host.fail(rc, "KUNDEN");
  }
  uint16_t rc = EngCloseCursor(&ac.c);
  ac.c = nullptr;
  if (rc) return host.fail(rc, "AUFTRAG");
  rc = EngCloseCursor(&kc.c);
  kc.c = nullptr;
  if (rc) return host.fail(rc, "KUNDEN");
  host.out("  KUNDEN: 300 Kunden, AUFTRAG: " + std::to_string(orders) + " Aufträge");
  return CV_EXIT_OK;
}

} // namespace

CV_HOST_COMMAND_SPEC("table list", "Tabellen des Arbeitsverzeichnisses mit Art und Anzahl der Datensätze",
                     cmdList, {});
CV_HOST_COMMAND_SPEC("table info", "Felder, Typen, Indizes und Datensatzanzahl einer Tabelle", cmdInfo,
                     {.operands = "TABELLE", .min = 1, .max = 1});
CV_HOST_COMMAND_SPEC(
    "table create", "Tabelle anlegen", cmdCreate,
    {.operands = "TABELLE NAME:TYP...",
     .min = 2,
     .max = CV_ANY,
     .options = {cvInteger("key", "N", 0, 16, "Primärschlüssel aus den ersten N Feldern (nur native)"),
                 cvChoice("kind", "native|dbase", "Art der Tabelle (Standard: native)")},
     .details = "TYP: A<Breite> Text, D Datum, L logisch, S kurze Zahl, I lange Zahl, + Zähler, N Zahl,\n"
                "$ Betrag, # BCD (#Stellen.Nachkomma), T Uhrzeit, @ Zeitstempel, Y<Größe> Bytes,\n"
                "M/F/G/O/B Memo, formatiertes Memo, Grafik, OLE, Binär (M10: 10 Bytes im Satz).\n"});
CV_HOST_COMMAND_SPEC("table dump", "Tabelle als tabulatorgetrennten Text ausgeben", cmdDump,
                     {.operands = "TABELLE",
                      .min = 1,
                      .max = 1,
                      .options = {
                          cvText("blob-dir", "VERZ",
                                 "Grafikfelder als PNG-Dateien in VERZ schreiben, im Text \"@Datei\"")}});
CV_HOST_COMMAND_SPEC("table load", "Datensätze aus tabulatorgetrenntem Text anfügen", cmdLoad,
                     {.operands = "TABELLE DATEI",
                      .min = 2,
                      .max = 2,
                      .details = "Ein Grafikfeld nimmt mit \"@DATEI\" das Bild einer Bilddatei "
                                 "(BMP, PNG, JPEG, GIF, TIFF).\n"});
CV_DEMO_STEP(100, "Datenbank: Beispieltabellen KUNDEN und AUFTRAG anlegen", demoTables);
