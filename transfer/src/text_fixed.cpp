// Fixed-length text import and export through the field layout
// tables IMPORT.DB and EXPORT.DB: one record per field with its name,
// (import) type letter and size, first column and width.
//
// The engine's text driver reads and writes delimited text; the fixed
// columns are cut out of each line here into a delimited scratch file that
// the engine copies into the table (import), and the delimited text the
// engine writes of the table is laid out into the columns (export). The
// records themselves are still moved by one engine call each way, and the
// same rules hold as for delimited text: a failed import leaves no new
// table, a failed export leaves an existing file as it was.
#include "internal.h"
#include "textfiles.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace tran {

uint16_t MoveTextIntoTable(TransferRequest *r, const std::string &tablePath, const std::string &tableDriver);
uint16_t CreateImportTable(TransferRequest *r, FLDDESC *descs, uint16_t count, const std::string &tablePath,
                           const std::string &createPath);

namespace {

// One record of a layout table.
struct SpecEntry {
  char name[26] = {0};   // cut to 25 characters
  char letter = 0;       // type letter, upper case (import)
  uint16_t typeSize = 0; // the number after the letter, 0 without one
  uint16_t column = 0;   // import: 0-based first column; export: as read (1-based)
  uint16_t width = 0;
};

// The block of entries stays below 64 KB: at most 1985 records.
constexpr uint32_t kMaxSpecEntries = 1985;
// Longest line of a fixed-length text file that is read.
constexpr size_t kMaxLine = 32000;

std::string specTableName(TransferRequest *r, bool exportSpec) {
  // A request that names its layout table uses it; otherwise the
  // host's table in the private directory.
  if (r->silent || r->specTable[0]) return r->specTable;
  std::string table = loadString(exportSpec ? IDS_EXPORTSPEC : IDS_IMPORTSPEC);
  std::string alias = PrivateAlias(session(r));
  std::string name = alias.empty() ? table : ":" + alias + ":" + table;
  if (name.size() > 80) name.resize(80);
  return name;
}

// A value of a layout field as text and as a number.
// Answers the engine's code (0 when read).
uint16_t fieldValue(ENGCUR c, const FLDDESC &f, const std::vector<uint8_t> &buf, std::string *text,
                    long *number) {
  std::vector<uint8_t> v(size_t(f.length) + 64 > 512 ? size_t(f.length) + 64 : 512);
  uint16_t blank = 0;
  text->clear();
  *number = 0;
  if (uint16_t rc = EngGetFieldValue(c, f.fieldNum, buf.data(), v.data(), &blank)) return rc;
  if (blank) return 0;
  switch (f.type) {
  case ENG_FLD_ZSTRING:
    *text = std::string(reinterpret_cast<const char *>(v.data()),
                        strnlen(reinterpret_cast<const char *>(v.data()), v.size()));
    *number = std::strtol(text->c_str(), nullptr, 10);
    break;
  case ENG_FLD_INT16: {
    int16_t x;
    std::memcpy(&x, v.data(), 2);
    *number = x;
    break;
  }
  case ENG_FLD_INT32: {
    int32_t x;
    std::memcpy(&x, v.data(), 4);
    *number = x;
    break;
  }
  case ENG_FLD_FLOAT: {
    double x;
    std::memcpy(&x, v.data(), 8);
    *number = long(x);
    break;
  }
  default: break;
  }
  if (text->empty() && f.type != ENG_FLD_ZSTRING) *text = std::to_string(*number);
  return 0;
}

uint16_t clampWord(long v) { return v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : uint16_t(v); }

} // namespace

uint16_t ReadFixedSpec(TransferRequest *r, std::vector<SpecEntry> *entries, ENGDB db, bool exportSpec) {
  entries->clear();
  std::string path;
  if (uint16_t rc = fullPath(r, specTableName(r, exportSpec).c_str(), &path)) return rc;
  if (!pathValid(path)) return post(r, TE_FILENAME);
  std::string name = toEngine(path);
  Cur c;
  if (uint16_t rc = EngOpenTable(db, name.c_str(), nullptr, nullptr, nullptr, 0, ENG_OPEN_READONLY,
                                 ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &c.h))
    return post2(r, rc, TE_TABLEOPEN);
  CURPROPS p{};
  if (uint16_t rc = EngGetCurProps(c.h, &p)) return post2(r, rc, TE_CURPROPS);
  std::vector<FLDDESC> fields(size_t(p.fieldCount) + 1);
  if (uint16_t rc = EngGetFieldDescs(c.h, fields.data())) return post2(r, rc, TE_FIELDDESCS);
  fields.resize(p.fieldCount);
  // An import layout has a text type code in its second field and
  // four fields; an export layout a column number there and three.
  bool shapeOk =
      fields.size() >= (exportSpec ? 3u : 4u) && (fields[1].type == ENG_FLD_ZSTRING) == !exportSpec;
  if (!shapeOk) return post(r, exportSpec ? TE_NOTEXPORTSPEC : TE_NOTIMPORTSPEC);
  std::vector<uint8_t> buf(size_t(p.recordSize) + 16);
  if (uint16_t rc = EngBlankRecord(c.h, buf.data())) return post2(r, rc, TE_BLANKREC);
  uint32_t count = 0;
  if (uint16_t rc = EngRecordCount(c.h, &count)) return post2(r, rc, TE_RECCOUNT);
  if (count > kMaxSpecEntries) return post(r, TE_SPECTABLE);
  if (uint16_t rc = EngMoveToStart(c.h)) return post2(r, rc, TE_TOSTART);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t rc = EngNextRecord(c.h, 0, buf.data(), nullptr);
    if (rc == ENGERR_EOF) break;
    if (rc) {
      post2(r, rc, TE_NEXTRECORD);
      continue;
    }
    SpecEntry e;
    for (const FLDDESC &f : fields) {
      std::string text;
      long number = 0;
      if (uint16_t rc = fieldValue(c.h, f, buf, &text, &number)) {
        post2(r, rc, TE_FIELDGET);
        continue;
      }
      int pos = f.fieldNum;
      if (pos == 1) {
        std::snprintf(e.name, sizeof e.name, "%s", text.c_str());
      } else if (!exportSpec && pos == 2) {
        if (!text.empty()) {
          e.letter = char(toupper(static_cast<unsigned char>(text[0])));
          e.typeSize = clampWord(std::strtol(text.c_str() + 1, nullptr, 10));
        }
      } else if (pos == (exportSpec ? 2 : 3)) {
        uint16_t col = clampWord(number);
        e.column = exportSpec ? col : uint16_t(col ? col - 1 : 0);
      } else if (pos == (exportSpec ? 3 : 4)) {
        e.width = clampWord(number);
      }
    }
    entries->push_back(e);
  }
  return 0;
}

uint16_t BuildFixedDescs(TransferRequest *r, const std::vector<SpecEntry> &entries, FLDDESC *out) {
  bool native = r->tableKind != TTK_DBASE;
  size_t limit = native ? 25 : 10;
  for (size_t i = 0; i < entries.size(); ++i) {
    const SpecEntry &e = entries[i];
    FLDDESC &d = out[i];
    std::memset(&d, 0, sizeof d);
    d.fieldNum = uint16_t(i + 1);
    uint16_t w = e.width;
    if (native) {
      switch (e.letter) {
      case 'A':
        d.type = FT_ALPHA;
        d.units1 = std::max<uint16_t>(e.typeSize ? e.typeSize : w, 1);
        break;
      case 'N': d.type = FT_NUMBER; break;
      case '$': d.type = FT_MONEY; break;
      case 'D': d.type = FT_DATE; break;
      case 'S': d.type = FT_SHORT; break;
      case 'I': d.type = FT_LONG; break;
      case 'T': d.type = FT_TIME; break;
      case '@': d.type = FT_TIMESTAMP; break;
      case 'L': d.type = FT_LOGICAL; break;
      case '#':
        d.type = FT_BCD;
        d.units2 = e.typeSize;
        break;
      default: break;
      }
      if (d.type == FT_ALPHA && d.units1 > 255) d.units1 = 255;
    } else {
      switch (e.letter) {
      case 'C':
        d.type = FT_DBCHAR;
        d.units1 = e.typeSize ? e.typeSize : w;
        if (d.units1 > 254) d.units1 = 254;
        break;
      case 'N': {
        d.type = FT_DBNUMERIC;
        d.units1 = std::min<uint16_t>(w, 20);
        int dec = int(d.units1) - 2;
        d.units2 = uint16_t(dec <= 0 ? 0 : std::min(dec, 2));
        break;
      }
      case 'F':
        d.type = FT_DBFLOAT;
        d.units1 = std::min<uint16_t>(w, 20);
        d.units2 = 2;
        break;
      case 'D': d.type = FT_DBDATE; break;
      case 'L': d.type = FT_DBLOGICAL; break;
      default: break;
      }
    }
    std::string name(e.name, strnlen(e.name, sizeof e.name));
    if (name.size() > limit) name.resize(limit);
    if (!native) std::replace(name.begin(), name.end(), ' ', '_');
    std::snprintf(d.name, sizeof d.name, "%s", name.c_str());
  }
  // Equal names: the later one gets a letter, or the earlier a generic name.
  std::string pattern = toEngine(loadString(IDS_FIELDPATTERN2));
  unsigned n = 0;
  for (size_t j = 0; j < entries.size(); ++j) {
    for (size_t k = j + 1; k < entries.size(); ++k) {
      if (std::strcmp(out[j].name, out[k].name) != 0) continue;
      size_t len = std::strlen(out[k].name);
      if (len < limit) {
        out[k].name[len] = char('A' + (n++ % 26));
        out[k].name[len + 1] = 0;
      } else {
        std::snprintf(out[j].name, sizeof out[j].name, pattern.c_str(), unsigned(j + 1));
      }
    }
  }
  return 0;
}

namespace {

// Cuts the columns of every line of a fixed-length text into a delimited
// scratch file (separator ';', every value quoted).
uint16_t fixedToDelimited(TransferRequest *r, const std::string &from, const std::string &to,
                          const std::vector<SpecEntry> &cols) {
  FILE *in = OpenTransferFile(from.c_str(), kReadTextFile);
  if (!in) return post(r, TE_FILEOPEN);
  FILE *out = CreateTransferFile(to.c_str(), 0);
  if (!out) {
    std::fclose(in);
    return post(r, TE_FILECREATE);
  }
  uint16_t rc = 0;
  std::string line;
  auto flush = [&]() -> bool {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return true;
    std::string rec;
    for (size_t i = 0; i < cols.size(); ++i) {
      std::string v =
          cols[i].column < line.size() ? line.substr(cols[i].column, cols[i].width) : std::string();
      size_t b = v.find_first_not_of(' '), e = v.find_last_not_of(' ');
      v = b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
      if (i) rec += ';';
      rec += '"';
      for (char ch : v) rec += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      rec += '"';
    }
    rec += "\r\n";
    return std::fwrite(rec.data(), 1, rec.size(), out) == rec.size();
  };
  int ch;
  bool ended = false;
  while (!ended && (ch = std::fgetc(in)) != EOF) {
    if (ch == 0x1A && line.empty()) break; // DOS end of file
    if (ch == '\n') {
      if (!flush()) {
        rc = TE_FILEWRITE;
        break;
      }
      line.clear();
      continue;
    }
    if (line.size() >= kMaxLine) {
      rc = TE_RECORDSIZE;
      break;
    }
    line.push_back(char(ch));
  }
  if (!rc && !line.empty() && !flush()) rc = TE_FILEWRITE;
  if (!rc && std::ferror(in)) rc = TE_FILEREAD;
  std::fclose(in);
  if (std::fclose(out) != 0 && !rc) rc = TE_FILEWRITE;
  return rc ? post(r, rc) : 0;
}

// Reads delimited text as the engine writes it (';', '"', CR LF).
bool readDelimited(const std::string &path, std::vector<std::vector<std::string>> *rows) {
  FILE *f = OpenTransferFile(path.c_str(), kReadTextFile);
  if (!f) return false;
  std::vector<std::string> row;
  std::string v;
  bool inQuotes = false, any = false;
  int ch;
  while ((ch = std::fgetc(f)) != EOF) {
    char c = char(ch);
    if (inQuotes) {
      if (c == '"') {
        int next = std::fgetc(f);
        if (next == '"')
          v += '"';
        else {
          inQuotes = false;
          if (next != EOF) std::ungetc(next, f);
        }
      } else {
        v += c;
      }
      continue;
    }
    if (c == '"') {
      inQuotes = true;
      any = true;
    } else if (c == ';') {
      row.push_back(v);
      v.clear();
      any = true;
    } else if (c == '\r') {
    } else if (c == '\n') {
      row.push_back(v);
      v.clear();
      rows->push_back(row);
      row.clear();
      any = false;
    } else {
      v += c;
      any = true;
    }
  }
  if (any) {
    row.push_back(v);
    rows->push_back(row);
  }
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool numericType(uint16_t t) {
  return t == ENG_FLD_INT16 || t == ENG_FLD_INT32 || t == ENG_FLD_FLOAT || t == ENG_FLD_BCD ||
         t == ENG_FLD_UINT16 || t == ENG_FLD_UINT32 || t == ENG_FLD_FLOATIEEE;
}

} // namespace

uint16_t ImportFixedText(TransferRequest *r) {
  std::string filePath;
  if (uint16_t rc = fullPath(r, r->fileName, &filePath)) return rc;
  if (!pathValid(filePath)) return post(r, TE_FILENAME);
  if (FILE *f = OpenTransferFile(toEngine(filePath).c_str(), kReadTextFile))
    std::fclose(f);
  else
    return post(r, TE_FILEOPEN);
  std::string tablePath;
  if (uint16_t rc = importTablePath(r, &tablePath)) return rc;
  if (uint16_t rc = checkExistingTable(r, tablePath)) return rc;
  Db db;
  if (uint16_t rc = EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db.h))
    return post2(r, rc, TE_DBOPEN);
  std::vector<SpecEntry> entries;
  if (uint16_t rc = ReadFixedSpec(r, &entries, db.h, false)) return rc;
  if (entries.empty()) return post(r, TE_NOTIMPORTSPEC);
  std::string drv = tableDriver(r, tablePath, true);
  std::vector<FLDDESC> descs(entries.size());
  BuildFixedDescs(r, entries, descs.data());
  // Fields without a type cannot be created; they are left out.
  std::vector<FLDDESC> sel(descs.size());
  std::vector<uint16_t> map(descs.size());
  uint16_t count = 0;
  if (uint16_t rc = SelectExportFields(r->tableKind ? r->tableKind : TTK_NATIVE, uint16_t(descs.size()),
                                       descs.data(), sel.data(), &count, map.data()))
    return post(r, rc);
  if (count == 0) return post(r, TE_NOTIMPORTSPEC);
  std::vector<SpecEntry> cols;
  for (uint16_t i = 0; i < count; ++i) {
    cols.push_back(entries[map[i] - 1]);
    sel[i].fieldNum = uint16_t(i + 1);
  }

  // The columns into a delimited scratch file, which the engine copies.
  TempFile scratch;
  scratch.makeBeside(tablePath, "txt");
  // Columns are cut by bytes; the scratch file keeps the file's code page,
  // which the delimited import converts to the table's.
  if (uint16_t rc = fixedToDelimited(r, filePath, scratch.path(), cols)) return rc;
  TransferRequest copy = *r;
  std::snprintf(copy.fileName, sizeof copy.fileName, "%s", scratch.path().c_str());
  copy.separator = ';';
  copy.quote = '"';
  copy.quoteAll = 0;
  if (r->append) return MoveTextIntoTable(&copy, tablePath, drv);
  NewTable target(tablePath, drv);
  if (uint16_t rc = CreateImportTable(r, sel.data(), count, tablePath, target.buildPath())) return rc;
  if (uint16_t rc = MoveTextIntoTable(&copy, target.buildPath(), drv)) return rc;
  if (uint16_t rc = target.commit()) return post(r, rc);
  return 0;
}

uint16_t ExportFixedText(TransferRequest *r) {
  std::string filePath, tablePath;
  if (uint16_t rc = exportPaths(r, &filePath, &tablePath)) return rc;
  std::string drv = tableDriver(r, tablePath, true);
  // The table's fields.
  std::vector<FLDDESC> fields;
  Db db;
  {
    ENGCUR cur = nullptr;
    uint16_t rc = OpenTableChecked(tablePath, drv.empty() ? nullptr : drv.c_str(), &db.h, &cur);
    if (rc) return post2(r, rc, TE_TABLEOPEN);
    CURPROPS p{};
    rc = EngGetCurProps(cur, &p);
    if (!rc) {
      fields.resize(size_t(p.fieldCount) + 1);
      rc = EngGetFieldDescs(cur, fields.data());
      fields.resize(p.fieldCount);
    }
    EngCloseCursor(&cur);
    if (rc) return post2(r, rc, TE_FIELDDESCS);
  }
  std::vector<SpecEntry> entries;
  if (uint16_t rc = ReadFixedSpec(r, &entries, db.h, true)) return rc;
  if (entries.empty()) return post(r, TE_NOTEXPORTSPEC);
  std::vector<FLDDESC> names(entries.size());
  BuildFixedDescs(r, entries, names.data());
  // Which exported column each entry takes: the engine writes every
  // exportable field in table order.
  uint16_t kind = r->tableKind ? r->tableKind : TTK_NATIVE;
  std::vector<FLDDESC> sel(fields.size() + 1);
  std::vector<uint16_t> map(fields.size() + 1);
  uint16_t selected = 0;
  SelectExportFields(kind, uint16_t(fields.size()), fields.data(), sel.data(), &selected, map.data());
  struct Col {
    size_t exported;
    uint16_t type;
    uint16_t column;
    uint16_t width;
  };
  std::vector<Col> cols;
  for (size_t i = 0; i < entries.size(); ++i) {
    size_t found = fields.size();
    for (size_t k = 0; k < fields.size(); ++k)
      if (strcasecmp(fields[k].name, entries[i].name) == 0) found = k;
    if (found == fields.size()) return post(r, ENGERR_INVALIDFIELDNAME);
    size_t exported = SIZE_MAX;
    for (uint16_t s = 0; s < selected; ++s)
      if (map[s] == found + 1) exported = s;
    if (exported == SIZE_MAX) return post(r, ENGERR_INVALIDFIELDNAME);
    uint16_t width = entries[i].width;
    if (fields[found].type == ENG_FLD_ZSTRING && fields[found].units1 && fields[found].units1 < width)
      width = fields[found].units1;
    cols.push_back({exported, fields[found].type, entries[i].column, width});
  }
  EngCloseDatabase(&db.h);
  db.h = 0;

  // The engine writes the table as delimited text, laid out here.
  TempFile scratch;
  scratch.makeBeside(filePath, "txt");
  // The scratch file comes in the file's code page already.
  TransferRequest copy = *r;
  std::snprintf(copy.fileName, sizeof copy.fileName, "%s", scratch.path().c_str());
  copy.separator = ';';
  copy.quote = '"';
  copy.quoteAll = 1;
  copy.silent = 1;
  if (uint16_t rc = ExportDelimitedText(&copy)) return rc;
  std::vector<std::vector<std::string>> rows;
  if (!readDelimited(scratch.path(), &rows)) return post(r, TE_FILEREAD);

  NewFile out(filePath);
  FILE *f = CreateTransferFile(out.buildPath().c_str(), 0);
  if (!f) return post(r, TE_FILECREATE);
  bool ok = true;
  for (const auto &row : rows) {
    std::string line;
    for (const Col &c : cols) {
      size_t start = c.column ? c.column - 1 : 0;
      std::string v = c.exported < row.size() ? row[c.exported] : std::string();
      if (v.size() > c.width) v.resize(c.width);
      std::string cell = numericType(c.type) ? std::string(c.width - v.size(), ' ') + v
                                             : v + std::string(c.width - v.size(), ' ');
      if (line.size() < start + c.width) line.resize(start + c.width, ' ');
      line.replace(start, c.width, cell);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += "\r\n";
    ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
  }
  if (std::fclose(f) != 0) ok = false;
  if (!ok) return postFileWrite(r);
  if (!out.commit()) return postFileWrite(r);
  return 0;
}

} // namespace tran
