// cvhost table delete / rename / index: changing a table as a whole.
//
//   table delete TABLE                        removes the table (asked)
//   table rename TABLE NEWNAME                the table under a new name
//   table index add TABLE NAME FIELD... [--unique] [--descending] [--case-blind]
//   table index drop TABLE NAME               a secondary index
//
// Rename and the index commands rebuild the table through the engine: a
// new table of the same fields, indexes, validity checks, level and
// language driver (with the index changed) is made beside it, every record
// is copied into it in one job, and then it takes the old one's place
// (EngReplaceTable) or, for a rename, the old one is deleted. The table is
// held exclusively meanwhile, so nobody changes it during the copy. A copy
// that fails or leaves a record out (a unique index the records break)
// removes the new table: the old one stays as it was.
//
// A delete is asked ("Tabelle T löschen?"); without an answer script or
// --yes the table stays and the command fails.
#include "engine_handles.h"
#include "table_engine.h"

#include <cvhost/command.h>

#include <engbind.h>
#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using cvhost_engine::Cur;
using cvhost_engine::Db;

// What a table is made of, as its rebuild makes it again.
struct Layout {
  CURPROPS props{};
  std::vector<FLDDESC> fields;
  std::vector<INDEXINFO> indexes;
  std::vector<VCHKDESC> checks;
};

uint16_t readLayout(ENGCUR c, Layout &l) {
  if (uint16_t rc = EngGetCurProps(c, &l.props)) return rc;
  l.fields.resize(l.props.fieldCount);
  if (!l.fields.empty())
    if (uint16_t rc = EngGetFieldDescs(c, l.fields.data())) return rc;
  for (uint16_t i = 1; i <= l.props.indexCount; ++i) {
    INDEXINFO ix{};
    if (uint16_t rc = EngGetIndexInfo(c, i, &ix)) return rc;
    l.indexes.push_back(ix);
  }
  for (uint16_t i = 1; i <= l.props.vchkCount; ++i) {
    VCHKDESC v{};
    if (uint16_t rc = EngGetVchkDesc(c, i, &v)) return rc;
    l.checks.push_back(v);
  }
  return 0;
}

// Creates table `name` (1252) with the layout, its level and language
// driver as options.
uint16_t createLike(Db &db, const std::string &name, const Layout &l) {
  ENGTABLEDESC desc{};
  std::snprintf(desc.tableName, sizeof desc.tableName, "%s", name.c_str());
  std::snprintf(desc.driverType, sizeof desc.driverType, "%s", l.props.driverType);
  desc.fieldCount = uint16_t(l.fields.size());
  desc.fields = l.fields.data();
  desc.indexCount = uint16_t(l.indexes.size());
  desc.indexes = l.indexes.data();
  desc.vchkCount = uint16_t(l.checks.size());
  desc.vchks = l.checks.data();
  FLDDESC options[2]{};
  char values[64] = {0};
  std::snprintf(values, 8, "%u", unsigned(l.props.tableLevel));
  std::snprintf(values + 8, sizeof values - 8, "%s", l.props.ldName);
  const char *names[2] = {ENG_OPT_LEVEL, ENG_OPT_LANGDRIVER};
  uint16_t count = l.props.ldName[0] ? 2 : 1;
  for (uint16_t k = 0; k < count; ++k) {
    std::snprintf(options[k].name, sizeof options[k].name, "%s", names[k]);
    options[k].type = ENG_FLD_ZSTRING;
    options[k].offset = k ? 8 : 0;
    options[k].length = uint16_t(k ? sizeof values - 8 : 8);
  }
  if (l.props.tableLevel) {
    desc.optParamCount = count;
    desc.optParamDescs = options;
    desc.optParamValues = values;
  }
  return EngCreateTable(db.db, 0, &desc);
}

// The name the rebuild is made under, beside the table: hidden (a leading
// dot) and marked with the process.
std::string rebuildName(const std::string &table) {
  return ".cvneu" + std::to_string(::getpid()) + "_" + table;
}

// Copies every record of the open source into the new table `target`;
// 0, or the engine's code (a record left out counts as ENGERR_KEYVIOL).
uint16_t copyInto(CvHost &host, Db &db, ENGCUR source, const std::string &target, const char *driverType) {
  Cur out;
  if (uint16_t rc = EngOpenTable(db.db, target.c_str(), driverType, nullptr, nullptr, 0, ENG_OPEN_READWRITE,
                                 ENG_SHARE_EXCLUSIVE, ENG_XLT_FIELD, 0, nullptr, &out.c))
    return rc;
  uint32_t copied = 0, failed = 0;
  uint16_t rc = EngCopyRecords(source, out.c, 0, nullptr, nullptr, 0, &copied, &failed, 1);
  if (!rc && failed) {
    std::fprintf(stderr, "%u Datensätze passen nicht in die neue Tabelle.\n", unsigned(failed));
    rc = ENGERR_KEYVIOL;
  }
  if (!rc) host.note(std::to_string(copied) + " Datensätze kopiert.");
  return rc;
}

// Rebuilds `table` (UTF-8) with the layout changed by `change`; into
// `newName` (UTF-8) when given, else in its own place.
template <typename Change>
int rebuild(CvHost &host, const std::string &table, const std::string &newName, Change change) {
  Db db;
  if (uint16_t rc = cvOpenWorkDb(host, db)) return host.fail(rc, host.workdir());
  Cur src;
  if (uint16_t rc = cvOpenTable(db, table, src, true, true)) return host.fail(rc, table);
  Layout layout;
  if (uint16_t rc = readLayout(src.c, layout)) return host.fail(rc, table);
  if (int rc = change(layout)) return rc;
  const std::string driver = layout.props.driverType;
  const std::string target = newName.empty() ? rebuildName(cvToAnsi(table)) : cvToAnsi(newName);
  if (uint16_t rc = createLike(db, target, layout)) return host.fail(rc, newName.empty() ? table : newName);
  uint16_t rc = copyInto(host, db, src.c, target, driver.c_str());
  if (!rc && newName.empty()) {
    EngCloseCursor(&src.c); // the place is free for the new table
    rc = EngReplaceTable(db.db, cvToAnsi(table).c_str(), target.c_str(), driver.c_str());
  }
  if (rc) {
    EngDeleteTable(db.db, target.c_str(), driver.c_str());
    return host.fail(rc, table);
  }
  if (!newName.empty()) {
    EngCloseCursor(&src.c);
    if (uint16_t del = EngDeleteTable(db.db, cvToAnsi(table).c_str(), driver.c_str()))
      return host.fail(del, table); // both are there now: nothing is lost
  }
  return CV_EXIT_OK;
}

bool tableExists(CvHost &host, const std::string &name) {
  Db db;
  Cur c;
  return !cvOpenWorkDb(host, db) && !cvOpenTable(db, name, c, true);
}

int cmdDelete(CvHost &host, const CvArgs &a) {
  const std::string &table = a.operand(0);
  Db db;
  if (uint16_t rc = cvOpenWorkDb(host, db)) return host.fail(rc, host.workdir());
  std::string driver;
  {
    // Held alone for a moment: a table another program has open is not deleted.
    Cur c;
    if (uint16_t rc = cvOpenTable(db, table, c, true, true)) return host.fail(rc, table);
    CURPROPS props{};
    if (uint16_t rc = EngGetCurProps(c.c, &props)) return host.fail(rc, table);
    driver = props.driverType;
  }
  std::string question = "Tabelle " + table + " löschen?";
  if (MessageBox(host.frameWindow(), cvToAnsi(question).c_str(), cvToAnsi("Warnung").c_str(),
                 MB_ICONEXCLAMATION | MB_OKCANCEL) != IDOK) {
    host.out("Abgebrochen: die Tabelle bleibt.");
    return CV_EXIT_FAILURE;
  }
  if (uint16_t rc = EngDeleteTable(db.db, cvToAnsi(table).c_str(), driver.c_str()))
    return host.fail(rc, table);
  host.out("Tabelle " + table + " gelöscht.");
  return CV_EXIT_OK;
}

int cmdRename(CvHost &host, const CvArgs &a) {
  const std::string &table = a.operand(0), &newName = a.operand(1);
  std::string ansi, error;
  if (!cvAnsiName(newName, &ansi, &error)) return host.wrongArgs(error);
  if (tableExists(host, newName)) {
    std::fprintf(stderr, "Tabelle %s existiert bereits; nichts wurde geändert.\n", newName.c_str());
    return CV_EXIT_FAILURE;
  }
  int rc = rebuild(host, table, newName, [](Layout &) { return 0; });
  if (rc == CV_EXIT_OK) host.out("Tabelle " + table + " heißt jetzt " + newName + ".");
  return rc;
}

// The field numbers of the names given (UTF-8), or an exit code.
int keyFields(CvHost &host, const Layout &l, const CvArgs &a, INDEXINFO &ix) {
  for (size_t i = 2; i < a.count(); ++i) {
    std::string want = cvToAnsi(a.operand(i));
    uint16_t found = 0;
    for (const FLDDESC &f : l.fields)
      if (lstrcmpi(f.name, want.c_str()) == 0) found = f.fieldNum;
    if (!found) return host.wrongArgs("Feld " + a.operand(i) + " gibt es in der Tabelle nicht");
    if (ix.fldsInKey >= 16) return host.wrongArgs("höchstens 16 Schlüsselfelder");
    ix.keyFields[ix.fldsInKey++] = found;
  }
  return ix.fldsInKey ? CV_EXIT_OK : host.wrongArgs("kein Schlüsselfeld angegeben");
}

bool sameIndexName(const INDEXINFO &ix, const std::string &ansi) {
  return !ix.primary && (lstrcmpi(ix.name, ansi.c_str()) == 0 || lstrcmpi(ix.tagName, ansi.c_str()) == 0);
}

int cmdIndexAdd(CvHost &host, const CvArgs &a) {
  const std::string &table = a.operand(0), &name = a.operand(1);
  std::string ansi, error;
  if (!cvAnsiName(name, &ansi, &error)) return host.wrongArgs(error);
  int rc = rebuild(host, table, "", [&](Layout &l) {
    for (const INDEXINFO &ix : l.indexes)
      if (sameIndexName(ix, ansi)) return host.wrongArgs("Index " + name + " gibt es schon");
    INDEXINFO ix{};
    std::snprintf(ix.name, sizeof ix.name, "%s", ansi.c_str());
    if (std::strcmp(l.props.driverType, ENG_DRV_DBASE) == 0)
      std::snprintf(ix.tagName, sizeof ix.tagName, "%s", ansi.c_str());
    ix.unique = a.has("unique") ? 1 : 0;
    ix.descending = a.has("descending") ? 1 : 0;
    ix.caseInsensitive = a.has("case-blind") ? 1 : 0;
    ix.maintained = 1;
    if (int k = keyFields(host, l, a, ix)) return k;
    l.indexes.push_back(ix);
    return CV_EXIT_OK;
  });
  if (rc == CV_EXIT_OK) host.out("Index " + name + " für " + table + " angelegt.");
  return rc;
}

int cmdIndexDrop(CvHost &host, const CvArgs &a) {
  const std::string &table = a.operand(0), &name = a.operand(1);
  std::string ansi, error;
  if (!cvAnsiName(name, &ansi, &error)) return host.wrongArgs(error);
  int rc = rebuild(host, table, "", [&](Layout &l) {
    for (size_t i = 0; i < l.indexes.size(); ++i)
      if (sameIndexName(l.indexes[i], ansi)) {
        l.indexes.erase(l.indexes.begin() + long(i));
        return CV_EXIT_OK;
      }
    return host.wrongArgs("Index " + name + " gibt es in " + table + " nicht");
  });
  if (rc == CV_EXIT_OK) host.out("Index " + name + " von " + table + " entfernt.");
  return rc;
}

} // namespace

CV_HOST_COMMAND_SPEC("table delete", "Tabelle löschen (wird gefragt; --yes oder ein Antwortskript bestätigt)",
                     cmdDelete, {.operands = "TABELLE", .min = 1, .max = 1});
CV_HOST_COMMAND_SPEC("table rename", "Tabelle umbenennen (mit Indizes und Gültigkeitsprüfungen)", cmdRename,
                     {.operands = "TABELLE NEUERNAME", .min = 2, .max = 2});
CV_HOST_COMMAND_SPEC("table index add", "Sekundärindex über Felder anlegen", cmdIndexAdd,
                     {.operands = "TABELLE NAME FELD...",
                      .min = 3,
                      .max = CV_ANY,
                      .options = {cvFlag("unique", "jeder Schlüssel nur einmal"),
                                  cvFlag("descending", "absteigend"),
                                  cvFlag("case-blind", "Groß/Klein egal")}});
CV_HOST_COMMAND_SPEC("table index drop", "Sekundärindex entfernen", cmdIndexDrop,
                     {.operands = "TABELLE NAME", .min = 2, .max = 2});
