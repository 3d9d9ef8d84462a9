// cvhost form link / form tables: the data model of a document file.
//
//   form link FILE --master TABLE [--detail TABLE --on MASTERFIELD=DETAILFIELD...]
//     adds the master table (when the model does not have it yet) and a
//     one-to-many detail tied on the named field pairs (FMTIEDETAIL), then
//     saves FILE (a new form when FILE does not exist). Field names are
//     looked up in the tables, so both tables must exist; an unknown field
//     or table leaves FILE as it was.
//   form tables FILE
//     opens all tables of the document for data mode and prints the link
//     tree: number, moniker, table, kind and master fields, mode word,
//     index, range and cursor state (for a detail: the records it shows
//     for the master's first record) and the field filters, then closes
//     them.
//   form edit FILE --table TABLE --record N --set FIELD=VALUE... [--hold SECONDS]
//     opens the document's tables in data mode and edits record N (its
//     sequence number; a detail's among the records of its master's first
//     record) of the link of TABLE through the record layer, as a form
//     does: the first put locks the record, the post writes it. With
//     --hold the record stays locked that many seconds before the post
//     ("Datensatz gesperrt." is printed when it is). A lock held elsewhere
//     fails the command with the engine's code and changes nothing.
//     Values are written as `table dump` writes them.
#include <cvhost/args.h>
#include <cvhost/command.h>

#include "table_codec.h"
#include "form_engine.h"

#include <cvwform.h>
#include <fmdatamode.h>
#include <datamodel.h>
#include <fmfilter.h>
#include <fmrecord.h>
#include <formfile.h>
#include <formloadsave.h>
#include <rs2.h>
#include <tablelink.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%04X", v);
  return b;
}

int runFormLink(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), master = args.get("master", ""), detail = args.get("detail", "");
  std::vector<std::string> pairs = args.all("on");
  if (detail.empty() != pairs.empty()) return host.wrongArgs("--detail TABLE --on MASTERFELD=DETAILFELD");
  if (int rc = cvCheckAnsiArgs(host, {master, detail})) return rc;
  for (const std::string &pair : pairs)
    if (int rc = cvCheckAnsiArgs(host, {pair})) return rc;
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, file, true, &opened);
  if (!doc) return opened;
  FMSETTABLESESSION(doc, doc->dataModel);
  TABLELINK *m = FMTABLEFROMNAME(doc, cvAnsiOf(master).c_str(), 1);
  if (!m) {
    m = FMCREATETABLELINK(doc->sessionRecord, cvAnsiOf(master).c_str());
    if (!m) return host.fail(SRVERR_NOMEM);
    if (!doc->dataModel) {
      doc->dataModel = m;
      m->linkFlags |= TL_PRIMARY;
      FMmakeUniqueMoniker(m, m);
    } else {
      FMADDTABLELINK(m, doc->dataModel, 0);
    }
  }
  int rc = CV_EXIT_OK;
  if (detail.empty()) {
    // The master must be a table that opens; else the file stays as it was.
    FMSETTABLESESSION(doc, doc->dataModel);
    uint16_t e = FMOPENTABLE(m, OT_NOINTERACTION);
    FMCLOSETABLE(doc->dataModel);
    if (e) rc = host.fail(e, master);
  } else {
    TABLELINK *d = FMCREATETABLELINK(doc->sessionRecord, cvAnsiOf(detail).c_str());
    if (!d) return host.fail(SRVERR_NOMEM);
    FMADDTABLELINK(d, m, TL_ONETOMANY);
    FMSETTABLESESSION(doc, doc->dataModel);
    uint16_t e = FMOPENTABLE(m, OT_NOINTERACTION);
    if (!e) e = FMOPENTABLE(d, OT_NOINTERACTION);
    if (!e) {
      CvFieldPairs named = cvFieldPairs(pairs);
      FMTIEFAULT fault{};
      uint16_t tie = cvTieDetail(d, named, fault);
      if (tie == FMERR_BADFIELD)
        rc = host.wrongArgs("--on " + pairs[fault.pair] + ": " + cvTieFaultText(fault));
      else if (tie)
        rc = host.fail(tie, detail);
      else if (named.bad < pairs.size())
        rc = host.wrongArgs("--on " + pairs[named.bad]);
    }
    FMCLOSETABLE(doc->dataModel);
    if (e && !rc) rc = host.fail(e, detail);
  }
  if (!rc && !detail.empty()) rc = cvOpensForData(host, doc, detail);
  if (!rc) rc = cvSaveForm(host, doc, file, "Datenmodell gespeichert");
  return cvCloseForm(host, doc, rc);
}

std::string rangeText(const TABLELINK *l) {
  if (!l->rangeTexts || !l->rangeLength) return "-";
  std::string s;
  for (uint16_t i = 0; i < l->rangeLength; ++i) s += l->rangeTexts[i] ? l->rangeTexts[i] : '|';
  return s;
}

int recordsShown(TABLELINK *l) {
  int n = 0;
  if (!l->cursor || !l->record) return 0;
  EngMoveToStart(l->cursor);
  while (EngNextRecord(l->cursor, 0, l->record, nullptr) == 0) ++n;
  return n;
}

// The mode word's bits by name, as the user reads them.
std::string modeNames(uint16_t mode) {
  static const struct {
    uint16_t bit;
    const char *name;
  } kBits[] = {{LM_QUERYTEXT, "Abfragetext"},
               {LM_INFOLOADED, "Felder gelesen"},
               {LM_OPENFAILED, "Öffnen fehlgeschlagen"},
               {LM_LINKMODE, "Verbindungsmodus"},
               {LM_LINKED, "verbunden"},
               {LM_SHARED, "geteilt"},
               {LM_COEDIT, "Coedit"},
               {LM_REFRESH, "Aktualisierung"},
               {LM_HASMASTER, "mit Haupttabelle"},
               {LM_CHANGEDNOTICE, "Änderungsmeldung"},
               {LM_OTHERNOTICE, "fremde Änderung"},
               {LM_REFRESHPENDING, "Aktualisierung ausstehend"}};
  std::string out;
  for (const auto &b : kBits)
    if (mode & b.bit) out += (out.empty() ? "" : ", ") + std::string(b.name);
  return out.empty() ? "" : " (" + out + ")";
}

void printLink(CvHost &host, TABLELINK *l, int depth) {
  for (; l; l = l->next) {
    char moniker[32];
    FMGETTABLEMONICKER(l, moniker);
    std::string line(2 + 2 * depth, ' ');
    line += std::to_string(l->number) + " " + moniker + " " + (l->tableName ? l->tableName : "");
    if (l->master) {
      line += (l->linkFlags & TL_ONETOONE) ? " 1:1 \xFC"
                                             "ber "
                                           : " 1:n \xFC"
                                             "ber ";
      for (uint8_t i = 0; i < l->pairCount; ++i) {
        const char *mn = FMNAMEOFFIELD(l->master, l->masterFields[i]);
        const char *dn = FMNAMEOFFIELD(l, l->detailFields[i]);
        line += std::string(i ? ", " : "") + (mn ? mn : "?") + "=" + (dn ? dn : "?");
      }
    } else {
      line += (l->linkFlags & TL_PRIMARY) ? " (Haupttabelle)" : "";
    }
    host.outAnsi(line.c_str());
    std::string info(4 + 2 * depth, ' ');
    info += "Modus " + hex4(l->mode) + modeNames(l->mode) + ", Index ";
    info += l->index.primary ? "Primärindex" : l->index.name[0] ? cvAnsiOf(l->index.name) : "keiner";
    info += ", Bereich " + rangeText(l) + ", Cursor ";
    if (!l->cursor)
      info += "geschlossen";
    else
      info += std::string(l->mode & LM_LINKED ? "verbunden, " : "offen, ") + std::to_string(recordsShown(l)) +
              (l->master ? " Datensätze zum ersten Datensatz der Haupttabelle" : " Datensätze");
    host.out(info);
    // The field filters of the link (opening made them from the document's texts).
    for (uint16_t n = 1; n <= l->props.fieldCount; ++n) {
      const char *text = FLGETFLDFILTEREXPR(l->filter, n);
      if (!text || !*text) continue;
      const char *name = FMNAMEOFFIELD(l, n);
      host.outAnsi((std::string(6 + 2 * depth, ' ') + "Filter " + (name ? name : "?") + ": " + text).c_str());
    }
    if (l->cursor && l->record && (l->oneToOne || l->oneToMany)) {
      EngMoveToStart(l->cursor);
      EngNextRecord(l->cursor, 0, l->record, nullptr);
    }
    printLink(host, l->oneToOne, depth + 1);
    printLink(host, l->oneToMany, depth + 1);
  }
}

int runFormTables(CvHost &host, const CvArgs &args) {
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, args.operand(0), false, &opened);
  if (!doc) return opened;
  if (!doc->dataModel) {
    host.out("Datenmodell: keine Tabellen");
    Rs2DestroyObject(doc);
    return host.showPendingErrors();
  }
  doc->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
  doc->runModeFlags |= RMF_TABLESOPENED; // the tables open for data
  uint16_t e = FMOPENALLTABLES(doc);
  int rc = CV_EXIT_OK;
  if (e) {
    rc = host.fail(e, args.operand(0));
  } else {
    host.out("Datenmodell:");
    printLink(host, doc->dataModel, 0);
  }
  FMCLOSEALLTABLES(doc);
  return cvCloseForm(host, doc, rc);
}

// The values of --set FIELD=VALUE for the link: field number and ANSI
// bytes (blank: empty text); false after a message.
bool formPuts(CvHost &host, TABLELINK *l, const std::vector<std::string> &sets,
              std::vector<std::pair<uint16_t, cvtable::Cell>> &puts) {
  for (const std::string &v : sets) {
    size_t eq = v.find('=');
    uint16_t n = eq == std::string::npos ? 0 : FMFIELDNUMBER(l, cvAnsiOf(v.substr(0, eq)).c_str(), 0);
    const FLDDESC *f = FMFLDDESC(l, n);
    std::string error = "unbekanntes Feld";
    cvtable::Cell cell;
    if (!f || f->type == ENG_FLD_BLOB || !cvtable::parseCell(*f, v.substr(eq + 1), 1252, cell, error)) {
      if (f && f->type == ENG_FLD_BLOB) error = "Blob-Felder ändert form edit nicht";
      host.wrongArgs("--set " + v + ": " + error);
      return false;
    }
    puts.emplace_back(n, cell);
  }
  return true;
}

// Record n of the link, its masters on their first records.
uint16_t moveToRecord(TABLELINK *l, int32_t n) {
  TABLELINK *chain[16];
  int depth = 0;
  for (TABLELINK *m = l->master; m && depth < 16; m = m->master) chain[depth++] = m;
  while (depth-- > 0) {
    if (uint16_t e = FMFIRSTRECORD(chain[depth])) return e;
    FMSYNCHDETAILS(chain[depth]);
  }
  return FMMOVESEQNO(l, n);
}

int editRecord(CvHost &host, FORMMGR *doc, TABLELINK *l, const CvArgs &args) {
  std::vector<std::pair<uint16_t, cvtable::Cell>> puts;
  if (!formPuts(host, l, args.all("set"), puts)) return CV_EXIT_USAGE;
  uint16_t e = moveToRecord(l, static_cast<int32_t>(args.integer("record", 1)));
  if (!e && !(l->state & RS_VALID)) e = ENGERR_RECNOTFOUND;
  if (e) return host.fail(e, args.get("table", ""));
  for (auto &[n, cell] : puts)
    if ((e = FMFIELDPUT(l, n, cell.blank ? nullptr : cell.bytes.data()))) {
      FMcancelRecordEdit(doc, l, 0);
      return CV_EXIT_FAILURE; // the put posted its error
    }
  if (long long hold = args.integer("hold", 0); hold > 0) {
    host.out("Datensatz gesperrt.");
    std::fflush(stdout);
    sleep(static_cast<unsigned>(hold));
  }
  if (FMendRecordEdit(doc, l, 0)) {
    FMcancelRecordEdit(doc, l, 0);
    return CV_EXIT_FAILURE;
  }
  host.out("Datensatz geändert.");
  return CV_EXIT_OK;
}

int runFormEdit(CvHost &host, const CvArgs &args) {
  if (int rc = cvCheckAnsiArgs(host, {args.get("table", "")})) return rc;
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, args.operand(0), false, &opened);
  if (!doc) return opened;
  doc->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
  doc->runModeFlags |= RMF_TABLESOPENED; // the tables open for data
  doc->runFlags |= RF_EDITMODE;
  uint16_t e = FMOPENALLTABLES(doc);
  int rc = CV_EXIT_OK;
  TABLELINK *l = e ? nullptr : FMTABLEFROMNAME(doc, cvAnsiOf(args.get("table", "")).c_str(), 1);
  if (e)
    rc = host.fail(e, args.operand(0));
  else if (!l)
    rc = host.wrongArgs("--table " + args.get("table", "") + ": nicht im Datenmodell");
  else
    rc = editRecord(host, doc, l, args);
  FMCLOSEALLTABLES(doc);
  return cvCloseForm(host, doc, rc);
}

int demoMasterDetail(CvHost &host) {
  return cvRunCommands(
      host, {{"form", "link", "kunden.fsl", "--master", "KUNDEN", "--detail", "AUFTRAG", "--on",
              "Kundennr=Kundennr"},
             {"form", "edit", "kunden.fsl", "--table", "KUNDEN", "--record", "1", "--set", "Ort=Bonn"},
             {"form", "tables", "kunden.fsl"}});
}

} // namespace

CV_HOST_COMMAND_SPEC("form link", "Tabellen in das Datenmodell einer Dokumentdatei aufnehmen", runFormLink,
                     {.operands = "DATEI",
                      .min = 1,
                      .max = 1,
                      .options = {cvRequired(cvText("master", "TABELLE", "Haupttabelle des Datenmodells")),
                                  cvText("detail", "TABELLE", "Detailtabelle (1:n) unter der Haupttabelle"),
                                  cvRepeat(cvText("on", "MASTERFELD=DETAILFELD",
                                                  "verbindende Felder der Detailtabelle"))}});
CV_HOST_COMMAND_SPEC("form tables", "Tabellen eines Dokuments öffnen und den Verbindungsbaum zeigen",
                     runFormTables, {.operands = "DATEI", .min = 1, .max = 1});
CV_HOST_COMMAND_SPEC(
    "form edit", "Einen Datensatz über das Datenmodell eines Dokuments ändern", runFormEdit,
    {.operands = "DATEI",
     .min = 1,
     .max = 1,
     .options = {cvRequired(cvText("table", "TABELLE", "Tabelle (oder Moniker) im Datenmodell")),
                 cvInteger("record", "N", 1, 2147483647, "Datensatz mit dieser Nummer ändern (Standard 1)"),
                 cvRequired(cvRepeat(cvText("set", "FELD=WERT",
                                            "neuer Wert eines Felds; leer: Feld leeren"))),
                 cvInteger("hold", "SEKUNDEN", 0, 3600, "den Datensatz so lange gesperrt halten")},
     .details =
         "Werte wie bei table dump: Text UTF-8, Zahlen mit '.', Datum JJJJ-MM-TT, logisch True/False.\n"
         "Eine Sperre an anderer Stelle lässt den Befehl mit dem Code der Engine scheitern.\n"});
CV_DEMO_STEP(820,
             "Formulare: KUNDEN und AUFTRAG als Haupt- und Detailtabelle verbinden, einen Datensatz ändern",
             demoMasterDetail);
