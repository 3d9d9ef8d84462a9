// cvhost form add FILE --class crosstab --table TABLE [--column FIELD]
//     [--category FIELD ...] [--summary OP:FIELD ...] [--at X,Y] [--size B,H]
//
// Adds a crosstab over TABLE to a document file (a new form when FILE does
// not exist) and saves it. The crosstab is placed as the design tool
// places one: it gets its column, category and summary cells, each with an
// unbound field. --column binds the column cell's field; each --category
// and each --summary binds the next field of its cell (the first goes into
// the cell's unbound field, the others are stacked below it, and the cells
// grow to hold them). OP is sum, count, min, max or avg: the summaries a
// crosstab computes. A memo, picture or other BLOB field, a field named
// twice as column or category, and an unknown field or operator are
// refused before anything is changed; the file stays as it was then.
// Without any field option the crosstab chooses a column, a category and
// a summary field from the table itself. The
// crosstab goes to X,Y (twips, default 720,720) with the size B,H (default
// 6480,2880).
#include <cvhost/args.h>
#include <cvhost/command.h>
#include <cvhost/formadd.h>

#include "form_engine.h"

#include <cvwform.h>
#include <fieldref.h>
#include <fmcrosstab.h>
#include <fmobject.h>
#include <fmservices.h>
#include <formfield.h>
#include <formfile.h>
#include <rs2.h>
#include <tablelink.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDefaultWidth = 6480, kDefaultHeight = 2880;

struct Operator {
  const char *word;
  uint8_t op;
};
const Operator kOperators[] = {{"sum", SUMOP_SUM},
                               {"count", SUMOP_COUNT},
                               {"min", SUMOP_MIN},
                               {"max", SUMOP_MAX},
                               {"avg", SUMOP_AVERAGE}};

// One binding asked for: the cell and the field (with its operator).
struct Wanted {
  uint16_t kind;
  std::string field; // 1252
  uint8_t op;
  std::string shown; // as given (UTF-8)
};

// The bindings of the options in cell order, or the exit code of a wrong option.
int wantedBindings(CvHost &host, const CvArgs &args, std::vector<Wanted> *out) {
  if (args.has("column"))
    out->push_back({CELL_COLUMN, cvAnsiOf(args.get("column", "")), 0, args.get("column", "")});
  for (const std::string &c : args.all("category")) out->push_back({CELL_CATEGORY, cvAnsiOf(c), 0, c});
  for (const std::string &s : args.all("summary")) {
    size_t colon = s.find(':');
    const Operator *found = nullptr;
    for (const Operator &o : kOperators)
      if (colon != std::string::npos && s.compare(0, colon, o.word) == 0 &&
          std::string(o.word).size() == colon)
        found = &o;
    if (!found || colon + 1 >= s.size())
      return host.wrongArgs("--summary " + s + ": OP:FELD mit OP sum, count, min, max oder avg erwartet");
    out->push_back({CELL_SUMMARY, cvAnsiOf(s.substr(colon + 1)), found->op, s});
  }
  return CV_EXIT_OK;
}

// The references of the wanted bindings, checked against the table: 0 or the error (what names the option).
uint16_t resolve(TABLELINK *link, const std::vector<Wanted> &wanted, std::vector<FIELDREF> *refs,
                 std::string *what) {
  for (const Wanted &w : wanted) {
    *what = w.shown;
    uint16_t n = FMFIELDNUMBER(link, w.field.c_str(), 0);
    if (!n) return FMERR_BADFIELD;
    if (FMFIELDTYPE(link, n) == FT_BLOB) return FMERR_BADFIELD; // a crosstab shows no BLOB
    for (const FIELDREF &r : *refs)
      if (w.kind != CELL_SUMMARY && !r.summaryOp && r.field == n)
        return FMERR_BADFIELD; // twice in the header
    FIELDREF r{};
    r.kind = FR_FIELD;
    r.valueType = FMFIELDTYPE(link, n);
    r.summaryOp = w.op;
    r.link = link;
    r.field = n;
    r.row = -1;
    refs->push_back(r);
  }
  what->clear();
  return 0;
}

template <class F> F slot(void *o, int k) { return Rs2Slot<F>(Rs2Head(o)->cls, k); }

// The table's link in the document's data model (its master link when the model is empty), open.
uint16_t tableLink(FORMMGR *doc, const std::string &table, TABLELINK **out) {
  TABLELINK *l = FMTABLEFROMNAME(doc, table.c_str(), 1);
  if (!l) {
    if (!(l = FMCREATETABLELINK(doc->sessionRecord, table.c_str()))) return SRVERR_NOMEM;
    if (!doc->dataModel) {
      doc->dataModel = l;
      l->linkFlags |= TL_PRIMARY;
      FMmakeUniqueMoniker(l, l);
    } else {
      FMADDTABLELINK(l, doc->dataModel, 0);
    }
    FMSETTABLESESSION(doc, doc->dataModel);
  }
  *out = l;
  return FMOPENTABLE(l, OT_NOINTERACTION);
}

// A Crosstab placed at the rectangle as the tool places one (with its cells). Without
// fields asked for, the Crosstab chooses its own from the table (property 134).
uint16_t placeCrosstab(FORMMGR *doc, const std::string &table, const RS2RECT &r, bool choose,
                       FORMCROSSTAB **made) {
  auto *t = static_cast<FORMCROSSTAB *>(FMCREATEOBJECTOFCLASS(doc, Rs2ClassByName("Crosstab")));
  if (!t) return SRVERR_NOMEM;
  RS2RECT rect = r, old{r.left, r.top, r.left, r.top};
  Rs2SetObjectRect(t, &rect);
  auto insert = slot<RS2_INSERTCHILD>(doc, FO_insertChild);
  if (!insert || insert(doc, t, 1, nullptr, 0)) {
    Rs2DestroyObject(t);
    return SRVERR_FAILED;
  }
  uint16_t kept = doc->designState;
  doc->designState |= DS_RESIZING;
  slot<FO_SIZECHANGED>(t, FO_sizeChanged)(t, &old);
  doc->designState = kept;
  if (!Rs2IsLiveObject(t)) return SRVERR_NOMEM; // no cells: reported, and the Crosstab removed itself
  if (choose)
    if (uint16_t e =
            slot<RS2_SETPROP>(t, FO_setProperty)(t, CTP_TABLE, 0, const_cast<char *>(table.c_str()))) {
      Rs2DestroyObject(t);
      return e;
    }
  *made = t;
  return 0;
}

FORMCELL *cellOf(FORMCROSSTAB *t, uint16_t kind) {
  return kind == CELL_COLUMN ? t->columnCell : kind == CELL_CATEGORY ? t->categoryCell : t->summaryCell;
}

uint16_t bindCells(FORMCROSSTAB *t, const std::vector<Wanted> &wanted, const std::vector<FIELDREF> &refs) {
  for (size_t i = 0; i < refs.size(); ++i) {
    FORMCELL *c = cellOf(t, wanted[i].kind);
    const FIELDREF *p = &refs[i];
    if (uint16_t e = slot<RS2_SETPROP>(c, FO_setProperty)(c, CTP_BINDING, 0, &p)) return e;
  }
  return 0;
}

// The fields a cell shows, as the options name them ("sum:Menge" for a summary), "-" for none.
std::string listOf(FORMCELL *c) {
  std::string s;
  for (RS2OBJECT *o = c->obj.head.firstChild; o; o = o->next) {
    if (o->cls != Rs2ClassByName("Field")) continue;
    const FIELDREF &b = static_cast<FORMFIELD *>(static_cast<void *>(o))->binding;
    char name[ENG_NAMELEN + 1] = "";
    if (b.kind != FR_FIELD || FMFIELDNAME(b.link, b.field, name)) continue;
    std::string one = cvToUtf8(name);
    for (const Operator &op : kOperators)
      if (b.summaryOp && op.op == b.summaryOp) one = std::string(op.word) + ":" + one;
    s += (s.empty() ? "" : ", ") + one;
  }
  return s.empty() ? "-" : s;
}

int addCrosstab(CvHost &host, const CvArgs &args) {
  const std::string file = args.operand(0), table = cvAnsiOf(args.get("table", ""));
  if (!args.has("table")) return host.wrongArgs("Option --table fehlt");
  std::vector<std::string> texts = {file, args.get("table", ""), args.get("column", "")};
  for (const char *o : {"category", "summary"})
    for (const std::string &v : args.all(o)) texts.push_back(v);
  for (const std::string &t : texts)
    if (int rc = cvCheckAnsiArgs(host, {t})) return rc;
  std::vector<Wanted> wanted;
  if (int rc = wantedBindings(host, args, &wanted)) return rc;
  RS2POINT at{720, 720}, size{kDefaultWidth, kDefaultHeight};
  if (int rc = cvPointArg(host, args, "at", &at)) return rc;
  if (int rc = cvPointArg(host, args, "size", &size)) return rc;
  if (size.x <= 0 || size.y <= 0) return host.wrongArgs("--size: Breite und Höhe müssen größer als 0 sein");
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, file, true, &opened);
  if (!doc) return opened;
  FMSETTABLESESSION(doc, doc->dataModel);
  FORMCROSSTAB *t = nullptr;
  TABLELINK *link = nullptr;
  int rc = CV_EXIT_OK;
  RS2RECT r{at.x, at.y, at.x + size.x, at.y + size.y};
  std::vector<FIELDREF> refs;
  std::string what;
  if (uint16_t e = tableLink(doc, table, &link))
    rc = host.fail(e, args.get("table", ""));
  else if ((e = resolve(link, wanted, &refs, &what)))
    rc = host.fail(e, what);
  else if ((e = placeCrosstab(doc, table, r, wanted.empty(), &t)))
    rc = host.fail(e, args.get("table", ""));
  else if ((e = bindCells(t, wanted, refs)))
    rc = host.fail(e);
  if (!rc) {
    Rs2GetObjectRect(t, &r);
    host.out("Kreuztabelle hinzugefügt: " + args.get("table", "") + ", Spalte " + listOf(t->columnCell) +
             ", Kategorien " + listOf(t->categoryCell) + ", Zusammenfassungen " + listOf(t->summaryCell) +
             " bei " + std::to_string(r.left) + ", " + std::to_string(r.top) + " (" +
             std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) + " Twips)");
  }
  if (doc->dataModel) FMCLOSETABLE(doc->dataModel);
  if (!rc) rc = cvSaveForm(host, doc, file);
  return cvCloseForm(host, doc, rc);
}

// Demo: a crosstab over AUFTRAG designed on a new form (the articles as
// columns, the customers as rows, the sums of quantity and amount in the
// cells), its column cell made wider by a design script that drags the
// cell's right edge, drawn in design into docs/crosstab-design.png (the
// folder CV_DOCS_DIR names, else the working directory).
int demoCrosstabDesign(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/kreuztabelle.fsv", png = dir + "/crosstab-design.png";
  std::string wider = host.workdir() + "/kreuztabelle2.fsv", script = host.workdir() + "/kreuztabelle.txt";
  std::remove(file.c_str());
  std::remove(wider.c_str());
  if (std::FILE *f = std::fopen(script.c_str(), "w")) {
    // The column width: from the edge right of the summary cell, 900 twips further.
    std::fputs("drag 5490,1200 to +900,0\n", f);
    std::fclose(f);
  }
  return cvRunCommands(host, {{"form", "add", file, "--class", "crosstab", "--table", "AUFTRAG", "--column",
                               "Artikel", "--category", "Kundennr", "--summary", "sum:Menge", "--summary",
                               "sum:Betrag", "--at", "360,360", "--size", "12960,3600"},
                              {"form", "design", file, "--script", script, "--save", wider},
                              {"form", "render", wider, "--png", png}});
}

} // namespace

CV_FORM_ADD_CLASS("crosstab", "eine Kreuztabelle: Zusammenfassungen je Kategorie und Spaltenwert",
                  addCrosstab,
                  {cvText("table", "TABELLE", "Tabelle der Kreuztabelle (kommt ins Datenmodell)"),
                   cvText("column", "FELD", "Feld der Spaltenwerte"),
                   cvRepeat(cvText("category", "FELD", "ein Kategoriefeld (mehrfach möglich)")),
                   cvRepeat(cvText("summary", "OP:FELD",
                                   "eine Zusammenfassung: sum, count, min, max oder avg eines Feldes "
                                   "(mehrfach möglich)"))});
CV_DEMO_STEP(849, "Formulare: eine Kreuztabelle über AUFTRAG im Entwurf, ihre Spalte breiter gezogen",
             demoCrosstabDesign);
