// cvhost form add FILE --class field --table TABLE --field FIELD
//                [--at X,Y] [--display plain|dropdown|list|radio|checkbox|labeled]
//                [--values W1,W2,...] [--choices A,B,C | --choices-from TABLE[.FIELD]]
//
// Adds a Field bound to a table field to a document file (a new form when
// FILE does not exist) and saves it. The table joins the data model when
// the model lacks it; it must open, and the field must be one of its
// fields, else FILE stays as it was. The field goes to X,Y (twips, default
// 720,720), as wide as its text (at least an inch) and one line high; --display sets its display type (default labeled).
// --values gives a radio-button field one button per value and a check box
// its off- and on-value (cmd_formadd_shapes.cpp).
// A drop-down or list field takes its choices from --choices or
// --choices-from (formfield_choices.h); a list field is five lines high.
#include <cvhost/args.h>
#include <cvhost/command.h>
#include <cvhost/formadd.h>

#include "form_engine.h"
#include "formadd_shapes.h"
#include "formfield_choices.h"

#include <cvwform.h>
#include <fieldref.h>
#include <fmobject.h>
#include <fmservices.h>
#include <formfield.h>
#include <formfile.h>
#include <formloadsave.h>
#include <rs2.h>
#include <tablelink.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Display {
  const char *word;
  uint16_t type;
};
const Display kDisplays[] = {{"plain", FDT_PLAIN}, {"dropdown", FDT_DROPDOWN}, {"list", FDT_LIST},
                             {"radio", FDT_RADIO}, {"checkbox", FDT_CHECKBOX}, {"labeled", FDT_LABELED}};

uint16_t setProperty(void *o, uint16_t id, void *value) {
  return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, id, 0, value);
}

// A field grows (never shrinks) to hold its children (a labeled field's
// label and edit region), with its frame insets right and below.
void fitAroundChildren(void *o) {
  RS2RECT r, inner{0, 0, 0, 0};
  Rs2GetObjectRect(o, &r);
  if (auto get = Rs2Slot<FO_GETINNERRECT>(Rs2Head(o)->cls, FO_getInnerRect)) get(o, &inner);
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  for (RS2OBJECT *c = Rs2Head(o)->firstChild; c; c = c->next) {
    w = std::max(w, c->left + c->width - inner.right);
    h = std::max(h, c->top + c->height - inner.bottom);
  }
  RS2RECT grown{r.left, r.top, r.left + w, r.top + h};
  Rs2SetObjectRect(o, &grown);
}

// A new field of the document bound to field n of the link, at the point.
uint16_t addField(FORMMGR *doc, TABLELINK *link, uint16_t n, uint16_t display, RS2POINT at, void **made) {
  void *o = FMCREATEOBJECTOFCLASS(doc, Rs2ClassByName("Field"));
  if (!o) return SRVERR_NOMEM;
  FIELDREF ref{};
  ref.kind = FR_FIELD;
  ref.link = link;
  ref.field = n;
  ref.valueType = FMFIELDTYPE(link, n);
  ref.row = -1;
  FIELDREF *p = &ref;
  uint16_t e = setProperty(o, FFP_BINDING, &p);
  // As wide as the text of the field (other types: 12 characters) in the
  // character cell of the field's font, one line high.
  int32_t cell[2] = {105, 225};
  Rs2Slot<RS2_GETPROP>(Rs2Head(o)->cls, FO_getProperty)(o, FFP_CHARCELL, 0, cell);
  uint16_t length = FMFIELDLENGTH(link, n);
  int32_t chars = ref.valueType == FT_TEXT && length > 1 ? length - 1 : 12;
  // A list field keeps its size of five rows; its List scrolls the others.
  int32_t lines = display == FDT_LIST ? 5 : 1;
  if (display == FDT_LIST) FFfield(o)->obj.foFlags &= uint16_t(~FOF_FITCONTENTS);
  RS2RECT r{at.x, at.y, at.x + std::max<int32_t>(chars * cell[0], 1440), at.y + lines * cell[1] + 60};
  Rs2SetObjectRect(o, &r);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(doc->head.cls, FO_insertChild);
  if (!e && (!insert || insert(doc, o, 1, nullptr, 0))) e = SRVERR_FAILED;
  // The display type last: in its document the field makes the children
  // of the type (a labeled field its label and edit region).
  if (!e) e = setProperty(o, FFP_DISPLAYTYPE, &display);
  if (!e) fitAroundChildren(o);
  if (e) {
    Rs2DestroyObject(o);
    return e;
  }
  char name[ENG_NAMELEN] = {0};
  FMFIELDNAME(link, n, name);
  Rs2SetObjectName(o, name);
  *made = o;
  return 0;
}

// The values of --values, split at the commas (1252 text).
std::vector<std::string> splitValues(const CvArgs &args) {
  std::vector<std::string> out;
  std::string all = cvAnsiOf(args.get("values", "")), one;
  for (char c : all + ",")
    if (c == ',')
      out.push_back(one), one.clear();
    else
      one += c;
  return out;
}

int addFieldObject(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), table = cvAnsiOf(args.get("table", "")),
                    fieldName = cvAnsiOf(args.get("field", "")), displayWord = args.get("display", "labeled");
  for (const char *needed : {"table", "field"})
    if (!args.has(needed)) return host.wrongArgs(std::string("Option --") + needed + " fehlt");
  if (int rc = cvCheckAnsiArgs(host, {file, args.get("table", ""), args.get("field", "")})) return rc;
  RS2POINT at{720, 720};
  if (int rc = cvPointArg(host, args, "at", &at)) return rc;
  uint16_t display = FDT_LABELED;
  for (const Display &d : kDisplays)
    if (displayWord == d.word) display = d.type;
  if (int rc = cvCheckFieldChoices(host, args, display)) return rc;
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, file, true, &opened);
  if (!doc) return opened;
  FMSETTABLESESSION(doc, doc->dataModel);
  TABLELINK *link = cvModelTableLink(doc, table);
  if (!link) return Rs2DestroyObject(doc), host.fail(SRVERR_NOMEM);
  FMSETTABLESESSION(doc, doc->dataModel);
  int rc = CV_EXIT_OK;
  uint16_t e = FMOPENTABLE(link, OT_NOINTERACTION);
  uint16_t n = e ? 0 : FMFIELDNUMBER(link, fieldName.c_str(), 0);
  void *made = nullptr;
  if (e)
    rc = host.fail(e, args.get("table", ""));
  else if (!n)
    rc = host.fail(FMERR_BADFIELD, args.get("field", ""));
  else if ((e = addField(doc, link, n, display, at, &made)))
    rc = host.fail(e);
  else if (args.has("values") && (e = cvSetFieldChoices(doc, made, display, splitValues(args))))
    rc = host.fail(e, "--values");
  else if ((e = cvApplyFieldChoices(args, made)))
    rc = host.fail(e, args.get("choices-from", ""));
  else
    fitAroundChildren(made);
  if (!rc) {
    RS2RECT r;
    Rs2GetObjectRect(made, &r);
    std::string line = "Feld hinzugefügt: " + args.get("table", "") + "." + args.get("field", "") + " (" +
                       displayWord + ") bei " + std::to_string(r.left) + ", " + std::to_string(r.top) + " (" +
                       std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) +
                       " Twips)";
    host.out(line);
  }
  FMCLOSETABLE(doc->dataModel);
  if (!rc) rc = cvSaveForm(host, doc, file);
  return cvCloseForm(host, doc, rc);
}

// Demo: a form on the sample table KUNDEN with a labeled field (left) and
// a plain one (right) for each of its fields, one field type each, drawn
// in data mode on the first record; the values drawn are listed.
int demoFormFields(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/kunden-felder.fsv", png = dir + "/form-fields.png";
  std::remove(file.c_str());
  std::vector<std::vector<std::string>> steps;
  const char *fields[] = {"Kundennr", "Name", "Ort", "Seit", "Umsatz", "Notiz"};
  int y = 360;
  for (const char *name : fields) {
    for (const char *display : {"labeled", "plain"}) {
      std::string at = std::string(display[0] == 'l' ? "360," : "6480,") + std::to_string(y);
      steps.push_back(
          {"form", "add", file, "--table", "KUNDEN", "--field", name, "--display", display, "--at", at});
    }
    y += 480;
  }
  steps.push_back({"form", "render", file, "--data", "--record", "1", "--texts", "--png", png});
  return cvRunCommands(host, steps);
}

} // namespace

// What form show prints of a Field: its binding, display type, picture,
// colour, frame and font, by name (the class's property table holds the
// runtime's own value types, which the generic listing does not know).
void cvPrintFieldProperties(CvHost &host, void *o, const std::string &pad) {
  FORMFIELD *f = FFfield(o);
  auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(o)->cls, FO_getProperty);
  char text[RS2_NAME_MAX] = {0};
  char shown[64] = {0};
  if (LoadString(reinterpret_cast<HINSTANCE>(GetModuleHandle("CVWFORM")), FDT_STRING_BASE + f->displayType,
                 shown, sizeof shown) <= 0)
    shown[0] = 0;
  host.outAnsi((pad + "Anzeige = " + std::to_string(f->displayType) + " " + shown).c_str());
  const char *kinds[] = {"ungebunden", "Tabellenfeld", "Formel", "Sonderfeld"};
  std::string binding = kinds[f->binding.kind & 3];
  if (FOBFIELDNAME(&f->binding, text) == 0 && *text) binding += std::string(" ") + text;
  if (f->binding.kind == FR_FIELD && get && get(o, FFP_TABLENAME, 0, text) == 0 && *text)
    binding += std::string(" in ") + text + ", Feld " + std::to_string(f->binding.field);
  host.outAnsi((pad + "Bindung = " + binding).c_str());
  if (f->binding.picture) host.outAnsi((pad + "Eingabemaske = \"" + f->binding.picture + "\"").c_str());
  char line[160];
  std::snprintf(line, sizeof line, "Farbe = 0x%08X, Rahmen = %u/0x%08X/%d, Schrift = %u/0x%08X", f->colors,
                f->frame.style, f->frame.colour, f->frame.thickness, f->font.id, f->font.colour);
  host.out(pad + line);
}

CV_FORM_ADD_CLASS("field", "ein an ein Tabellenfeld gebundenes Feld", addFieldObject,
                  {cvText("table", "TABELLE", "Tabelle des Feldes (kommt ins Datenmodell)"),
                   cvText("field", "FELD", "Feld der Tabelle"),
                   cvChoice("display", "plain|dropdown|list|radio|checkbox|labeled",
                            "Anzeigeart (Standard labeled)"),
                   cvText("values", "W1,W2,...", "radio: die Werte der Optionsfelder; checkbox: aus,an"),
                   cvText("choices", "A,B,C", "Auswahlwerte eines Dropdown- oder Listenfeldes"),
                   cvText("choices-from", "TABELLE[.FELD]", "Auswahlwerte aus einer Tabellenspalte")});
CV_DEMO_STEP(845,
             "Formulare: beschriftete und unbeschriftete Felder jedes Feldtyps von KUNDEN im Anzeigemodus",
             demoFormFields);
