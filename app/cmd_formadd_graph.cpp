// cvhost form add FILE --class graph --table TABLE [--columns F1,F2...]
//                 [--type N] [--kind table|summary|grouped] [--focus] [--at X,Y] [--size B,H]
//
// Adds a Graph over TABLE to a document file (a new form when FILE does
// not exist) and saves it. Without --columns the graph takes the table's
// first field as its category and every further numeric field as a value
// series; with --columns the first field is the category and the others
// the values (for grouped data: category, the field grouped over, the
// value). Summary and grouped values are summed (counted for fields that
// cannot be summed). --type is the chart type (1 bars, 20 pie ...; the
// chart engine's list); with --focus the graph takes the focus in data
// mode, so that record actions move its record window. It goes to X,Y (twips, default 720,720)
// with the size B,H (default 5760,3600). A field the table lacks, a type
// the chart engine does not draw or a table that does not open leaves
// FILE as it was.
#include <cvhost/args.h>
#include <cvhost/command.h>
#include <cvhost/formadd.h>

#include "form_engine.h"

#include <cvwform.h>
#include <fieldref.h>
#include <fmobject.h>
#include <fmservices.h>
#include <formfile.h>
#include <formobj.h>
#include <rs2.h>
#include <tablelink.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The Graph's property ids and path codes this command sets.
enum : uint16_t {
  kPropTable = 134,
  kPropType = 99,
  kPropKind = 126,
  kPropColumn = 135,
  kCodeTitle = 14,
  kCodeX = 16,
  kCodeY = 17,
  kSumOp = 1,
  kCountOp = 2,
};
constexpr int32_t kDefaultWidth = 5760, kDefaultHeight = 3600;

std::vector<std::string> splitFields(const std::string &text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string f; std::getline(in, f, ',');)
    if (!f.empty()) out.push_back(f);
  return out;
}

uint16_t setProp(void *o, uint16_t id, uint16_t path, void *value) {
  return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, id, path, value);
}

// Binds the column slot of the code to the field: 0 or the error.
uint16_t bindField(void *graph, TABLELINK *link, uint16_t code, const std::string &name, bool summed) {
  FIELDREF f{};
  f.row = -1;
  f.kind = FR_FIELD;
  f.link = link;
  f.field = FMFIELDNUMBER(link, name.c_str(), 0);
  if (!f.field) return FMERR_BADFIELD;
  f.valueType = FMFIELDTYPE(link, f.field);
  if (summed) {
    uint16_t t = f.valueType;
    bool number = (t >= 5 && t <= 8) || (t >= 12 && t <= 14);
    f.summaryOp = number ? kSumOp : kCountOp;
    f.valueType = number ? 7 : 6;
  }
  return setProp(graph, kPropColumn, code, &f);
}

uint16_t bindColumns(void *graph, TABLELINK *link, const std::vector<std::string> &fields, uint16_t kind) {
  if (fields.empty()) return 0;
  if (uint16_t e = bindField(graph, link, kCodeX, fields[0], false)) return e;
  if (kind == 3) {
    if (fields.size() != 3) return FMERR_BADFIELD;
    if (uint16_t e = bindField(graph, link, kCodeTitle, fields[1], false)) return e;
    return bindField(graph, link, kCodeY, fields[2], true);
  }
  // Each value column is added: the unbound value columns go first.
  for (size_t i = 1; i < fields.size(); ++i)
    if (uint16_t e = bindField(graph, link, kCodeY, fields[i], kind != 1)) return e;
  return 0;
}

uint16_t addGraph(FORMMGR *doc, TABLELINK *link, const CvArgs &args, const RS2RECT &r, void **made) {
  void *o = FMCREATEOBJECTOFCLASS(doc, Rs2ClassByName("Graph"));
  if (!o) return SRVERR_NOMEM;
  RS2RECT rect = r;
  Rs2SetObjectRect(o, &rect);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(doc->head.cls, FO_insertChild);
  uint16_t e = insert && !insert(doc, o, 1, nullptr, 0) ? 0 : uint16_t(SRVERR_FAILED);
  std::string kindWord = args.get("kind", "table");
  uint16_t kind = kindWord == "grouped" ? 3 : kindWord == "summary" ? 2 : 1;
  uint16_t type = uint16_t(std::stoi(args.get("type", "1")));
  if (!e) e = setProp(o, kPropType, 0, &type);
  if (!e) e = setProp(o, kPropKind, 0, &kind);
  std::string table = cvAnsiOf(args.get("table", ""));
  std::vector<std::string> fields = splitFields(cvAnsiOf(args.get("columns", "")));
  if (!e && fields.empty()) e = setProp(o, kPropTable, 0, const_cast<char *>(table.c_str()));
  if (!e && !fields.empty()) e = bindColumns(o, link, fields, kind);
  if (e) {
    Rs2DestroyObject(o);
    return e;
  }
  // --focus: the graph takes the focus in data mode (a type with a record
  // window then moves it by the record actions).
  if (args.has("focus")) FMobj(o)->foFlags |= FOF_FOCUSOBJECT;
  *made = o;
  return 0;
}

int addGraphObject(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), table = cvAnsiOf(args.get("table", ""));
  if (!args.has("table")) return host.wrongArgs("Option --table fehlt");
  if (int rc = cvCheckAnsiArgs(host, {file, args.get("table", ""), args.get("columns", "")})) return rc;
  RS2RECT place;
  if (int rc = cvPlacementArgs(host, args, RS2POINT{kDefaultWidth, kDefaultHeight}, &place)) return rc;
  return cvAddOverTable(host, file, table, args.get("table", ""), [&](FORMMGR *doc, TABLELINK *link) {
    void *made = nullptr;
    if (uint16_t e = addGraph(doc, link, args, place, &made))
      return host.fail(e, args.get("columns", args.get("type", "")));
    host.out("Diagramm hinzugefügt: " + args.get("table", "") + " bei " + std::to_string(place.left) + ", " +
             std::to_string(place.top) + " (" + std::to_string(place.right - place.left) + " x " +
             std::to_string(place.bottom - place.top) + " Twips)");
    return CV_EXIT_OK;
  });
}

// Demo: a form with a bar graph of the first customers' sales and a pie
// of the sales summed by town, over the demo tables, drawn in data mode;
// the picture goes to form-graph.png in the demo's picture folder.
int demoGraph(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/kunden_diagramme.fsv", png = dir + "/form-graph.png";
  std::remove(file.c_str());
  return cvRunCommands(
      host, {{"form", "add", file, "--class", "graph", "--table", "KUNDEN", "--columns", "Name,Umsatz",
              "--type", "1", "--at", "360,360", "--size", "6480,4320"},
             {"form", "add", file, "--class", "graph", "--table", "KUNDEN", "--columns", "Ort,Umsatz",
              "--type", "20", "--kind", "summary", "--at", "7200,360", "--size", "5040,4320"},
             {"form", "render", file, "--data", "--record", "1", "--png", png}});
}

} // namespace

CV_FORM_ADD_CLASS("graph", "ein Diagramm: die Datensätze einer Tabelle als Balken, Linien oder Torte",
                  addGraphObject,
                  {cvText("table", "TABELLE", "Tabelle des Diagramms (kommt ins Datenmodell)"),
                   cvText("columns", "F1,F2...", "Kategorie, dann die Wertfelder"),
                   cvText("type", "N", "Diagrammtyp (1 Balken, 9 Linien, 19 XY, 20 Torte ...)"),
                   cvChoice("kind", "table|summary|grouped", "Daten: Tabelle, Zusammenfassung, gruppiert"),
                   cvFlag("focus",
                          "nimmt im Anzeigemodus den Fokus: Datensatzaktionen verschieben das Fenster")});
CV_DEMO_STEP(849, "Formulare: ein Balkendiagramm und eine Torte über KUNDEN im Anzeigemodus", demoGraph);
