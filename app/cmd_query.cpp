// cvhost query run FILE.qbe --answer TABLE: runs a query file of the engine's
// line language (host/engine/docs/queries.md) on the tables of the working
// directory and writes its answer as a native table.
//
// cvhost query summary TABLE --row FIELD... [--column FIELD] --value OP:FIELD...
// --answer TABLE: the summary answer (crosstab) of a graph or crosstab over
// a table, written as a table: one record per row value, one column per
// (column value, value field) in the order of the column values. The graph
// and crosstab objects keep no request of their own yet, so the request is
// given as fields here.
//
// The file is UTF-8 text; the system's text is 1252, so a character 1252
// lacks is refused before anything runs.  A refused line prints the
// engine's message with the file's line number; a failed run leaves an
// existing answer table as it was.  An existing answer table is replaced
// only when the question "Tabelle bereits vorhanden. Überschreiben?" is
// answered OK by the answer script or by --yes; unanswered, the table
// stays and the command fails (src/questions.cpp).
#include "engine_handles.h"
#include <cvhost/command.h>

#include <cvwform.h>
#include <engbind.h>
#include <fieldref.h>
#include <fmquery.h>
#include <tablelink.h>

#include <strings.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using cvhost_engine::Db;

struct Query {
  ENGQUERY q = 0;
  ~Query() {
    if (q) EngFreeQuery(&q);
  }
};

// Whether the answer table (1252 name) is there: the engine opens it.
bool answerExists(CvHost &host, const std::string &answer) {
  Db db;
  if (EngOpenDatabase(cvToAnsi(host.workdir()).c_str(), nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db.db))
    return false;
  ENGCUR c = nullptr;
  uint16_t rc = EngOpenTable(db.db, answer.c_str(), ENG_DRV_NATIVE, nullptr, nullptr, 0, ENG_OPEN_READONLY,
                             ENG_SHARE_SHARED, ENG_XLT_FIELD, 0, nullptr, &c);
  if (c) EngCloseCursor(&c);
  return rc != ENGERR_NOSUCHTABLE;
}

// An existing answer table is replaced only when the question is answered
// so (the answer script, or --yes): 0 go on, else the exit code.
int mayReplaceAnswer(CvHost &host, const std::string &answer) {
  if (!answerExists(host, answer)) return CV_EXIT_OK;
  if (MessageBox(host.frameWindow(), cvToAnsi("Tabelle bereits vorhanden. Überschreiben?").c_str(),
                 cvToAnsi("Warnung").c_str(), MB_ICONEXCLAMATION | MB_OKCANCEL) == IDOK)
    return CV_EXIT_OK;
  host.out("Abgebrochen: die vorhandene Tabelle bleibt unverändert.");
  return CV_EXIT_FAILURE;
}

int cmdRun(CvHost &host, const CvArgs &a) {
  const std::string &file = a.operand(0);
  std::string answer, error;
  if (!cvAnsiName(a.get("answer", ""), &answer, &error)) return host.wrongArgs(error);
  std::string bytes, problem;
  if (!cvReadWholeFile(file, &bytes)) { // a missing file fails as every other one does
    std::fprintf(stderr, "Datei %s kann nicht gelesen werden.\n", file.c_str());
    return CV_EXIT_FAILURE;
  }
  if (!cvCheckText(1252, bytes, &problem)) return host.wrongArgs(file + ": " + problem);
  std::string text = cvToAnsi(bytes);
  Db db;
  if (uint16_t rc = EngOpenDatabase(cvToAnsi(host.workdir()).c_str(), nullptr, 0, 1, nullptr, 0, nullptr,
                                    nullptr, &db.db))
    return host.fail(rc, host.workdir());
  if (int rc = mayReplaceAnswer(host, answer)) return rc;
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

// Summary operators by name.
uint8_t operatorOf(const std::string &name) {
  static const char *const ops[] = {"sum", "count", "min", "max", "average", "std", "var"};
  for (uint8_t i = 0; i < 7; ++i)
    if (strcasecmp(name.c_str(), ops[i]) == 0) return static_cast<uint8_t>(i + 1);
  return 0;
}

struct Summary {
  TABLELINK *link = nullptr;
  QUERYDESC *desc = nullptr;
  char *headings = nullptr;
  std::vector<FIELDREF> refs;
  ~Summary() {
    if (desc) FLcloseTempLink(desc->answerLink, &desc);
    SrvFree(headings);
    if (link) FMFREETABLELINK(link);
  }
};

// A field reference of the request; false (the error printed) for an unknown field.
bool addRef(CvHost &host, Summary &s, const std::string &name, uint8_t op, int *rc) {
  std::string ansi, error;
  uint16_t n = cvAnsiName(name, &ansi, &error) ? FMFIELDNUMBER(s.link, ansi.c_str(), 0) : 0;
  if (!n) {
    *rc = host.wrongArgs(error.empty() ? "Unbekanntes Feld: " + name : error);
    return false;
  }
  FIELDREF r{};
  r.kind = FR_FIELD;
  r.link = s.link;
  r.field = n;
  r.summaryOp = op;
  r.row = -1;
  s.refs.push_back(r);
  return true;
}

int cmdSummary(CvHost &host, const CvArgs &a) {
  // The forms library answers the summary: its result codes get their
  // texts (the library's start-up registers them; no window class needed).
  FMINITINSTANCE(reinterpret_cast<uintptr_t>(GetModuleHandle("CVWFORM")), 0, 0, 1);
  std::string table, answer, error;
  if (!cvAnsiName(a.operand(0), &table, &error) || !cvAnsiName(a.get("answer", ""), &answer, &error))
    return host.wrongArgs(error);
  Summary s;
  s.link = FMCREATETABLELINK(host.session(), table.c_str());
  if (!s.link) return host.fail(FMERR_NOMEM);
  if (uint16_t rc = FMOPENTABLE(s.link, OT_DATA)) return host.fail(rc, a.operand(0));
  int rc = 0;
  std::vector<std::string> rows = a.all("row"), values = a.all("value");
  for (const std::string &f : rows)
    if (!addRef(host, s, f, 0, &rc)) return rc;
  bool column = a.has("column");
  if (column && !addRef(host, s, a.get("column"), 0, &rc)) return rc;
  for (const std::string &v : values) {
    size_t colon = v.find(':');
    uint8_t op = colon == std::string::npos ? 0 : operatorOf(v.substr(0, colon));
    if (!op) return host.wrongArgs("Wert ohne Operator (sum|count|min|max|average|std|var:FELD): " + v);
    if (!addRef(host, s, v.substr(colon + 1), op, &rc)) return rc;
  }
  if (int rc = mayReplaceAnswer(host, answer)) return rc;
  std::vector<FIELDREF *> request;
  for (FIELDREF &r : s.refs) request.push_back(&r);
  uint16_t e =
      FLmakeSummaryAnswer(nullptr, request.data(), static_cast<uint16_t>(rows.size()), column ? 1 : 0,
                          static_cast<uint16_t>(values.size()), &s.desc, &s.headings, nullptr);
  if (!e) e = FLsaveCrosstabTable(answer.c_str(), s.desc);
  if (e == FMERR_QDNORECORDS) { // the library's own code without a text of its own
    std::fprintf(stderr, "Fehler 0x%04X: Keine Datensätze für die Zusammenfassung. (%s)\n", e,
                 a.operand(0).c_str());
    return CV_EXIT_FAILURE;
  }
  if (e) return host.fail(e, a.operand(0));
  std::string heads;
  for (const char *p = s.headings; p && *p; p += std::strlen(p) + 1)
    heads += (heads.empty() ? "" : ", ") + std::string(p);
  host.out(std::to_string(s.desc->columnValues) + " Spaltenwerte (" + cvFromCodePage(1252, heads) + ") in " +
           a.get("answer", ""));
  return CV_EXIT_OK;
}

} // namespace

CV_HOST_COMMAND_SPEC(
    "query summary", "Kreuztabelle (Zusammenfassung) einer Tabelle als Tabelle schreiben", cmdSummary,
    {.operands = "TABELLE",
     .min = 1,
     .max = 1,
     .options = {cvRepeat(cvText("row", "FELD", "Zeilenfeld (mehrfach)")),
                 cvText("column", "FELD", "Spaltenfeld"),
                 cvRequired(cvRepeat(cvText("value", "OP:FELD",
                                            "Wertfeld mit Operator sum|count|min|max|average|std|var"))),
                 cvRequired(cvText("answer", "TABELLE", "Name der Antworttabelle"))}});
CV_HOST_COMMAND_SPEC("query run", "Abfragedatei ausführen, Antwort als Tabelle schreiben", cmdRun,
                     {.operands = "DATEI.qbe",
                      .min = 1,
                      .max = 1,
                      .options = {cvRequired(cvText("answer", "TABELLE", "Name der Antworttabelle"))},
                      .details = "Zeilen: \"TABELLE\" N \"FELD\" none|check|keep|desc AUSDRUCK\n"
                                 "Ausdruck: calc sum|count [all]|min|max|average|std|var [as NAME],\n"
                                 "as NAME, _beispiel[!], [not] [=|<>|<|<=|>|>=] Wert, BLANK.\n"
                                 "Beschreibung: host/engine/docs/queries.md\n"});
