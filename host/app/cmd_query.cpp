// cvhost query run FILE.qbe --answer TABLE: runs a query file of the engine's
// line language (host/engine/docs/queries.md) on the tables of the working
// directory and writes its answer as a native table.
//
// The file is UTF-8 text; the system's text is 1252, so a character 1252
// lacks is refused before anything runs.  A refused line prints the
// engine's message with the file's line number; a failed run leaves an
// existing answer table as it was.  An existing answer table is replaced
// only with --yes (there is nobody to ask on the command line).
#include <cvhost/command.h>

#include <engbind.h>

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct Db {
  ENGDB db = 0;
  ~Db() {
    if (db) EngCloseDatabase(&db);
  }
};

struct Query {
  ENGQUERY q = 0;
  ~Query() {
    if (q) EngFreeQuery(&q);
  }
};

bool answerExists(CvHost &host, const std::string &answer) {
  namespace fs = std::filesystem;
  fs::path p = fs::path(host.workdir()) / answer;
  std::error_code ec;
  if (p.extension().empty()) p += ".DB";
  for (const auto &e : fs::directory_iterator(host.workdir(), ec)) {
    std::string a = e.path().filename().string(), b = p.filename().string();
    if (a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0) return true;
  }
  return false;
}

int cmdRun(CvHost &host, const CvArgs &a) {
  const std::string &file = a.operand(0);
  std::string answer, error;
  if (!cvAnsiName(a.get("answer", ""), &answer, &error)) return host.wrongArgs(error);
  std::ifstream in(file, std::ios::binary);
  if (!in) return host.wrongArgs("Abfragedatei kann nicht gelesen werden: " + file);
  std::stringstream ss;
  ss << in.rdbuf();
  bool lossy = false;
  std::string text = cvToCodePage(1252, ss.str(), &lossy);
  if (lossy) return host.wrongArgs("Abfragedatei enthält Zeichen außerhalb von Windows-1252: " + file);
  Db db;
  if (uint16_t rc = EngOpenDatabase(cvToAnsi(host.workdir()).c_str(), nullptr, 0, 1, nullptr, 0, nullptr,
                                    nullptr, &db.db))
    return host.fail(rc, host.workdir());
  if (answerExists(host, answer) && !host.options().yes)
    return host.fail(ENGERR_FILEEXISTS, a.get("answer", "") + " (--yes ersetzt die Antworttabelle)");
  Query q;
  uint16_t line = 0;
  uint16_t rc = EngReadQueryText(db.db, text.c_str(), answer.c_str(), &q.q, &line);
  if (!rc) rc = EngPrepareQuery(q.q);
  if (!rc) rc = EngRunQuery(q.q);
  if (rc) return host.fail(rc, line ? file + ":" + std::to_string(line) : file);
  ENGCUR c = nullptr;
  uint32_t n = 0;
  rc = EngOpenTable(db.db, answer.c_str(), ENG_DRV_NATIVE, nullptr, nullptr, 0, ENG_OPEN_READONLY,
                    ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &c);
  if (!rc) rc = EngRecordCount(c, &n);
  if (c) EngCloseCursor(&c);
  if (rc) return host.fail(rc, a.get("answer", ""));
  host.out(std::to_string(n) + " Datensätze in " + a.get("answer", ""));
  return CV_EXIT_OK;
}

} // namespace

CV_HOST_COMMAND_SPEC("query run", "Abfragedatei ausführen, Antwort als Tabelle schreiben", cmdRun,
                     {.operands = "DATEI.qbe",
                      .min = 1,
                      .max = 1,
                      .options = {cvRequired(cvText("answer", "TABELLE", "Name der Antworttabelle"))},
                      .details = "Zeilen: \"TABELLE\" N \"FELD\" none|check|keep|desc AUSDRUCK\n"
                                 "Ausdruck: calc sum|count [all]|min|max|average|std|var [as NAME],\n"
                                 "as NAME, _beispiel[!], [not] [=|<>|<|<=|>|>=] Wert, BLANK.\n"
                                 "Beschreibung: host/engine/docs/queries.md\n"});
