// cvhost form calc FILE --expr EXPRESSION [--name NAME] [--at X,Y]
// cvhost form values FILE [--record N]
//
// Adds a calculated field to a code file (.fsl: a container keeps no
// expressions) and saves it. The expression (docs/language.md, calculated
// fields) is compiled against the document's data model, whose tables are
// opened for their field names; a compile error is printed with its line
// and column, the command exits 1 and FILE stays as it was. NAME names the
// field (other expressions may use it; a name the document's objects
// already have is refused); the field goes to X,Y (twips,
// default 720,720), two inches wide and one line high, labeled.
//
// form values opens the document in data mode on record N (its sequence
// number in the master table, default the first) and prints the value of
// every field as "Wert NAME: TEXT" (NAME the field's name, "Feld K" for
// the K-th unnamed one), calculated fields with the result of their
// expression; a field of a table without records shows "(kein
// Datensatz)", a value that cannot be had "(Fehler 0xCODE)", a calculated
// value that cannot be computed (a division by zero) "#Fehler".
#include <cvhost/args.h>
#include <cvhost/command.h>

#include "form_engine.h"

#include <cvwform.h>
#include <ffcalc.h>
#include <fieldservices.h>
#include <fmneighbours.h>
#include <fmdatamode.h>
#include <fmobject.h>
#include <fmrecord.h>
#include <fmservices.h>
#include <formfield.h>
#include <formfile.h>
#include <formloadsave.h>
#include <rs2.h>
#include <tablelink.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

namespace {

uint16_t setProperty(void *o, uint16_t id, void *value) {
  return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, id, 0, value);
}

// A new plain field of the document at the point, made calculated with the
// expression: 0, or the compile's refusal (FMERR_BADFIELD, the error posted).
uint16_t addCalculated(FORMMGR *doc, const std::string &expression, RS2POINT at, void **made) {
  void *o = FMCREATEOBJECTOFCLASS(doc, Rs2ClassByName("Field"));
  if (!o) return SRVERR_NOMEM;
  RS2RECT r{at.x, at.y, at.x + 2880, at.y + 285};
  Rs2SetObjectRect(o, &r);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(doc->head.cls, FO_insertChild);
  uint16_t e = !insert || insert(doc, o, 1, nullptr, 0) ? uint16_t{SRVERR_FAILED} : uint16_t{0};
  uint16_t labeled = FDT_LABELED, on = 1;
  if (!e) e = setProperty(o, FFP_CALCULATED, &on);
  if (!e && !SETUPCALCEDITFIELD(static_cast<FORMOBJ *>(o), expression.c_str())) e = FMERR_BADFIELD;
  if (!e) e = setProperty(o, FFP_DISPLAYTYPE, &labeled);
  if (e) {
    Rs2DestroyObject(o);
    return e;
  }
  *made = o;
  return 0;
}

int runFormCalc(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), expression = cvAnsiOf(args.get("expr", "")),
                    name = cvAnsiOf(args.get("name", ""));
  if (int rc = cvCheckAnsiArgs(host, {file, args.get("expr", ""), args.get("name", "")})) return rc;
  if (expression.find_first_not_of(" \t") == std::string::npos)
    return host.wrongArgs("--expr: der Ausdruck ist leer");
  RS2POINT at{720, 720};
  if (int rc = cvPointArg(host, args, "at", &at)) return rc;
  if (FMTYPEFROMEXTENSION(SrvPathExtension(cvAnsiOf(file).c_str())) != FMKIND_CODEFILE)
    return host.wrongArgs(file + ": ein berechnetes Feld hält nur eine Codedatei (.fsl)");
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, file, false, &opened);
  if (!doc) return opened;
  FMSETTABLESESSION(doc, doc->dataModel);
  int rc = CV_EXIT_OK;
  uint16_t e = doc->dataModel ? FMOPENTABLE(doc->dataModel, OT_RECURSE | OT_NOINTERACTION) : 0;
  void *made = nullptr;
  if (e) {
    rc = host.fail(e);
  } else if (!name.empty() && Rs2FindObjectInForm(doc, name.c_str())) {
    rc = host.wrongArgs("--name " + args.get("name", "") +
                        ": ein Objekt dieses Namens hat das Dokument schon");
  } else if ((e = addCalculated(doc, expression, at, &made))) {
    // A compile error is pending with its line and column (shown at the close).
    rc = e == FMERR_BADFIELD ? CV_EXIT_FAILURE : host.fail(e);
  } else {
    if (!name.empty()) Rs2SetObjectName(made, name.c_str());
    host.out("Berechnetes Feld hinzugefügt: " + args.get("expr", "") + " bei " + std::to_string(at.x) + ", " +
             std::to_string(at.y));
  }
  FMCLOSETABLE(doc->dataModel);
  if (!rc) rc = cvSaveForm(host, doc, file);
  return cvCloseForm(host, doc, rc);
}

std::string hex4(uint16_t code) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", code);
  return b;
}

// The fields of the document in drawing order, depth first.
void fieldsOf(void *o, std::vector<void *> &out, OBJCLASS *field) {
  for (RS2OBJECT *c = Rs2Head(o)->firstChild; c; c = c->next) {
    if (c->cls == field) out.push_back(c);
    fieldsOf(c, out, field);
  }
}

int runFormValues(CvHost &host, const CvArgs &args) {
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  const std::string file = args.operand(0);
  int opened;
  FORMMGR *d = cvOpenDesignManager(host, file, &opened);
  if (!d) return opened;
  HWND outer =
      CreateWindow("STATIC", "Formular", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  HWND w = outer ? cvCreateFormWindow(outer, d, 0, 640, 480) : nullptr;
  if (!w || (d->docFlags & DF_DESIGNMODE)) {
    if (outer) DestroyWindow(outer);
    int shown = host.showPendingErrors();
    return shown ? shown : host.fail(SRVERR_FAILED, file);
  }
  int rc = CV_EXIT_OK;
  if (args.has("record") && d->dataModel)
    if (uint16_t e = cvMoveToRecord(d, d->dataModel, static_cast<int32_t>(args.integer("record", 1))))
      rc = host.fail(e, cvRecordDetail(d->dataModel, args.get("record", "")));
  MSG msg; // what the window posted (its refresh pass) runs first
  for (int limit = 100; limit > 0 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); --limit)
    DispatchMessage(&msg);
  std::vector<void *> fields;
  fieldsOf(d, fields, Rs2ClassByName("Field"));
  int unnamed = 0;
  for (void *f : rc ? std::vector<void *>{} : fields) {
    char *text = nullptr;
    auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(f)->cls, FO_getProperty);
    uint16_t e = get ? get(f, FFP_VALUETEXTBLOCK, 0, &text) : uint16_t{SRVERR_FAILED};
    std::string name = Rs2GetObjectName(f);
    if (name.empty()) name = "Feld " + std::to_string(++unnamed);
    TABLELINK *link = FFfield(f)->binding.kind == FR_FIELD ? FFfield(f)->binding.link : nullptr;
    // A calculated value that cannot be computed shows the error text the
    // field draws, not a blank.
    const FORMFIELD *ff = FFfield(f);
    if (!e && ff->binding.kind == FR_FORMULA && (ff->value.flags & RS2VF_ERROR) && !(text && *text)) {
      SrvFree(text);
      text = SrvStrDup("#Fehler");
    }
    std::string shown = !e                                 ? std::string(text ? text : "")
                        : link && (link->state & RS_NOREC) ? std::string("(kein Datensatz)")
                                                           : "(Fehler 0x" + hex4(e) + ")";
    host.outAnsi(("Wert " + name + ": " + shown).c_str());
    SrvFree(text);
  }
  DestroyWindow(outer); // the document goes with its window
  int shown = host.showPendingErrors();
  return rc ? rc : shown;
}

// Demo: a form on the sample table KUNDEN with the customer's number and
// name and three calculated fields (a row expression and two summaries
// over every customer), whose values are shown on the second record.
int demoFormCalc(CvHost &host) {
  std::string file = host.workdir() + "/kunden-summen.fsl";
  std::remove(file.c_str());
  std::vector<std::vector<std::string>> steps = {
      {"form", "add", file, "--table", "KUNDEN", "--field", "Kundennr", "--display", "plain", "--at",
       "360,360"},
      {"form", "add", file, "--table", "KUNDEN", "--field", "Name", "--display", "plain", "--at", "360,840"},
      {"form", "calc", file, "--expr", "Name & \" (\" & Kundennr & \")\"", "--at", "360,1320"},
      {"form", "calc", file, "--expr", "Summe(Umsatz)", "--name", "Gesamt", "--at", "360,1800"},
      {"form", "calc", file, "--expr",
       "Anzahl(Name) & \" Kunden, im Mittel \" & Round(Gesamt / Anzahl(Name), 2)", "--at", "360,2280"},
      {"form", "values", file, "--record", "2"},
  };
  return cvRunCommands(host, steps);
}

} // namespace

CV_HOST_COMMAND_SPEC("form calc", "ein berechnetes Feld in eine Codedatei setzen und speichern", runFormCalc,
                     {.operands = "DATEI",
                      .min = 1,
                      .max = 1,
                      .options = {cvRequired(cvText("expr", "AUSDRUCK", "der Ausdruck des Feldes")),
                                  cvText("name", "NAME", "Name des Feldes (für andere Ausdrücke)"),
                                  cvText("at", "X,Y", "linke obere Ecke in Twips (Standard 720,720)")}});
CV_HOST_COMMAND_SPEC("form values", "die Werte der Felder eines Dokuments im Anzeigemodus zeigen",
                     runFormValues,
                     {.operands = "DATEI",
                      .min = 1,
                      .max = 1,
                      .options = {cvInteger("record", "N", 1, 2147483647, "Datensatz N der Haupttabelle")}});
CV_DEMO_STEP(846, "Formulare: berechnete Felder und Summen über KUNDEN im Anzeigemodus", demoFormCalc);
