// cvhost form add FILE --class tableframe --table TABLE [--at X,Y] [--size B,H]
//
// Adds a table frame showing the records of TABLE as rows and its fields
// as columns to a document file (a new form when FILE does not exist) and
// saves it. The table joins the data model when the model lacks it and
// must open, else FILE stays as it was. The frame goes to X,Y (twips,
// default 720,720) with the size B,H (default 8640,2880); its columns are
// as wide as their headings and values need.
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
#include <cstdlib>
#include <string>

namespace {

enum : uint16_t { kPropTable = 134, kPropColumnCount = 210 };
constexpr int32_t kDefaultWidth = 8640, kDefaultHeight = 2880;

// A frame of the document at the rectangle, bound to the table: 0 or the error.
uint16_t addFrame(FORMMGR *doc, const std::string &table, const RS2RECT &r, void **made) {
  void *o = FMCREATEOBJECTOFCLASS(doc, Rs2ClassByName("TableFrame"));
  if (!o) return SRVERR_NOMEM;
  RS2RECT rect = r;
  Rs2SetObjectRect(o, &rect);
  auto insert = Rs2Slot<RS2_INSERTCHILD>(doc->head.cls, FO_insertChild);
  uint16_t e = insert && !insert(doc, o, 1, nullptr, 0) ? 0 : uint16_t(SRVERR_FAILED);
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

int addTableFrameObject(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), table = cvAnsiOf(args.get("table", ""));
  if (!args.has("table")) return host.wrongArgs("Option --table fehlt");
  if (int rc = cvCheckAnsiArgs(host, {file, args.get("table", "")})) return rc;
  RS2RECT place;
  if (int rc = cvPlacementArgs(host, args, RS2POINT{kDefaultWidth, kDefaultHeight}, &place)) return rc;
  return cvAddOverTable(host, file, table, args.get("table", ""), [&](FORMMGR *doc, TABLELINK *) {
    void *made = nullptr;
    if (uint16_t e = addFrame(doc, table, place, &made)) return host.fail(e);
    RS2RECT r;
    Rs2GetObjectRect(made, &r);
    uint16_t columns = 0;
    Rs2Slot<RS2_GETPROP>(Rs2Head(made)->cls, FO_getProperty)(made, kPropColumnCount, 0, &columns);
    host.out("Tabellenrahmen hinzugefügt: " + args.get("table", "") + " mit " + std::to_string(columns) +
             " Spalten bei " + std::to_string(r.left) + ", " + std::to_string(r.top) + " (" +
             std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) + " Twips)");
    return CV_EXIT_OK;
  });
}

// Demo: a form on KUNDEN whose AUFTRAG records stand in a table frame, run
// in data mode on the first customer: every order of the customer is a row
// of the frame; the picture goes to docs/form-tableframe.png (the folder
// CV_DOCS_DIR names, else the working directory).
int demoTableFrame(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/kunden_auftraege.fsv", png = dir + "/form-tableframe.png";
  std::remove(file.c_str());
  return cvRunCommands(
      host, {{"form", "new", file, "--table", "KUNDEN", "--detail", "AUFTRAG", "--on", "Kundennr=Kundennr"},
             {"form", "render", file, "--data", "--record", "1", "--texts", "--png", png}});
}

} // namespace

CV_FORM_ADD_CLASS("tableframe", "ein Tabellenrahmen: die Datensätze einer Tabelle als Zeilen",
                  addTableFrameObject,
                  {cvText("table", "TABELLE", "Tabelle des Rahmens (kommt ins Datenmodell)")});
CV_DEMO_STEP(848,
             "Formulare: ein Kunde mit seinen Aufträgen als Zeilen eines Tabellenrahmens im Anzeigemodus",
             demoTableFrame);
