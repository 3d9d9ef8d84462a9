// cvhost form add FILE --class multirecord --table TABLE [--across N] [--down M]
//                     [--by rows|columns] [--at X,Y] [--size B,H]
//
// Adds a multi-record region to a document file (a new form when FILE does
// not exist) and saves it: the records of TABLE repeated as a grid of N
// copies side by side and M one above the other (each 1..30, default
// 2 x 2), filled row by row (the default) or column by column. The table
// joins the data model when the model lacks it and must open, else FILE
// stays as it was. The region goes to X,Y (twips, default 720,720) with
// the size B,H (default 8640,4320); its master record holds the table's
// fields, and the region grows to hold every copy.
#include <cvhost/args.h>
#include <cvhost/command.h>
#include <cvhost/formadd.h>

#include "form_engine.h"

#include <cvwform.h>
#include <fmobject.h>
#include <fmservices.h>
#include <formfile.h>
#include <rs2.h>
#include <tablelink.h>

#include <cstdio>
#include <string>

namespace {

enum : uint16_t { kPropTable = 134, kPropAcross = 210, kPropDown = 211, kPropRowOrder = 221 };
constexpr int32_t kDefaultWidth = 8640, kDefaultHeight = 4320;
constexpr long long kMaxCopies = 30;

uint16_t setWord(void *o, uint16_t id, uint16_t value) {
  return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, id, 0, &value);
}

struct Grid {
  uint16_t across, down, rowOrder;
};

// A region of the document at the rectangle with the grid, bound to the table: 0 or the error.
uint16_t addRegion(FORMMGR *doc, const std::string &table, const RS2RECT &r, const Grid &g, void **made) {
  void *o = FMCREATEOBJECTOFCLASS(doc, Rs2ClassByName("Multirecord"));
  if (!o) return SRVERR_NOMEM;
  RS2RECT rect = r;
  Rs2SetObjectRect(o, &rect);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(doc->head.cls, FO_insertChild);
  uint16_t e = insert && !insert(doc, o, 1, nullptr, 0) ? 0 : uint16_t(SRVERR_FAILED);
  if (!e) e = setWord(o, kPropAcross, g.across);
  if (!e) e = setWord(o, kPropDown, g.down);
  if (!e) e = setWord(o, kPropRowOrder, g.rowOrder);
  if (!e)
    e = Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, kPropTable, 0,
                                                              const_cast<char *>(table.c_str()));
  if (e) {
    Rs2DestroyObject(o);
    return e;
  }
  *made = o;
  return 0;
}

std::string summary(void *region, const std::string &table, const Grid &g) {
  RS2RECT r;
  Rs2GetObjectRect(region, &r);
  return "Multidatensatz hinzugefügt: " + table + " mit " + std::to_string(g.across) + " x " +
         std::to_string(g.down) + " Datensätzen (" + (g.rowOrder ? "zeilenweise" : "spaltenweise") +
         ") bei " + std::to_string(r.left) + ", " + std::to_string(r.top) + " (" +
         std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) + " Twips)";
}

int addMultirecordObject(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), table = cvAnsiOf(args.get("table", ""));
  if (!args.has("table")) return host.wrongArgs("Option --table fehlt");
  if (int rc = cvCheckAnsiArgs(host, {file, args.get("table", "")})) return rc;
  RS2RECT place;
  if (int rc = cvPlacementArgs(host, args, RS2POINT{kDefaultWidth, kDefaultHeight}, &place)) return rc;
  Grid g{uint16_t(args.integer("across", 2)), uint16_t(args.integer("down", 2)),
         uint16_t(args.get("by", "rows") == "rows" ? 1 : 0)};
  return cvAddOverTable(host, file, table, args.get("table", ""), [&](FORMMGR *doc, TABLELINK *) {
    void *made = nullptr;
    if (uint16_t e = addRegion(doc, table, place, g, &made)) return host.fail(e);
    host.out(summary(made, args.get("table", ""), g));
    return CV_EXIT_OK;
  });
}

// Demo: a form of customers three across and two down, shown in design
// mode (the master and the numbered places of the further copies) and run
// on the first customer (six customers at once); the pictures go to
// docs/form-multirecord.png and docs/form-multirecord-design.png (the
// folder CV_DOCS_DIR names, else the working directory).
int demoMultirecord(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/kunden_multi.fsv";
  std::remove(file.c_str());
  return cvRunCommands(
      host, {{"form", "add", file, "--class", "multirecord", "--table", "KUNDEN", "--across", "3", "--down",
              "2", "--size", "11520,5760"},
             {"form", "render", file, "--png", dir + "/form-multirecord-design.png"},
             {"form", "render", file, "--data", "--record", "1", "--png", dir + "/form-multirecord.png"}});
}

} // namespace

CV_FORM_ADD_CLASS(
    "multirecord", "ein Multidatensatz: mehrere Datensätze einer Tabelle nebeneinander und untereinander",
    addMultirecordObject,
    {cvText("table", "TABELLE", "Tabelle des Objekts (kommt ins Datenmodell)"),
     cvInteger("across", "N", 1, kMaxCopies, "Datensätze nebeneinander (Multidatensatz, 1 bis 30)"),
     cvInteger("down", "M", 1, kMaxCopies, "Datensätze untereinander (Multidatensatz, 1 bis 30)"),
     cvChoice("by", "rows|columns", "Füllreihenfolge: zeilenweise oder spaltenweise (Multidatensatz)")});
CV_DEMO_STEP(849, "Formulare: Kunden als Multidatensatz, drei nebeneinander und zwei untereinander",
             demoMultirecord);
