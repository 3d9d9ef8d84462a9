// cvhost form new FILE --table TABLE [--detail TABLE --on M=D[,M=D]]...
//                      [--kind form|report] [--style lines|columns]
//
// Designs a new form or report on its tables as the host does: the data
// model (the master table and each detail as its one-to-many child, tied
// with FMTIEDETAIL on the field pairs of the --on that goes with it, in
// order), the field list of every table, and CREATEDESIGNMANAGER with the
// default layout's options; the designed document is saved to FILE (the
// runtime's stream writes a temporary file beside it, so a failed save
// leaves an existing FILE as it was). The objects made are listed with
// their rectangles. Each table is opened once, for the model: it stays
// open for the design and for the check that the document opens for data.
//
// Options of the layout: a form puts the master's labeled fields straight
// on its page, master first, and each detail as a table frame (a multi-
// record region for a detail with details of its own); a report takes the
// options of a quick report. --style columns flows the fields top to
// bottom in columns and stacks the details; lines (the default) flows
// them left to right.
//
// Errors: a table that does not open, an unknown field of --on, or a
// detail without its --on fail the command with the engine's code or the
// usage line; nothing is written then.
#include <cvhost/args.h>
#include <cvhost/command.h>

#include "form_engine.h"

#include <cvwform.h>
#include <fmlayout.h>
#include <fmwindow.h>
#include <formloadsave.h>
#include <rs2.h>
#include <tablelink.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kFormOptions =
    DL_SINGLE | DL_DETAILTABLES | DL_MASTERFIRST | DL_LABELED | DL_FRESH | DL_DETAILS;
constexpr int32_t kPrinterMargin = 720;

std::vector<std::string> split(const std::string &text, char by) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t i; (i = text.find(by, at)) != std::string::npos; at = i + 1)
    parts.push_back(text.substr(at, i - at));
  parts.push_back(text.substr(at));
  return parts;
}

// The detail tied to its master on the pairs "M=D,M=D" of its --on: 0, or
// the exit code of what is wrong with them (the pair or the field named).
int tieDetail(CvHost &host, TABLELINK *d, const std::string &detail, const std::string &on) {
  std::vector<std::string> texts = split(on, ',');
  CvFieldPairs pairs = cvFieldPairs(texts);
  FMTIEFAULT fault{};
  uint16_t e = cvTieDetail(d, pairs, fault);
  if (e == FMERR_BADFIELD) return host.wrongArgs("--on " + on + ": " + cvTieFaultText(fault));
  if (e) return host.fail(e, detail);
  if (pairs.bad < texts.size())
    return host.wrongArgs("--on " + on + ": \"" + texts[pairs.bad] +
                          "\" ist kein Paar MASTERFELD=DETAILFELD");
  return CV_EXIT_OK;
}

struct Model {
  TABLELINK *root = nullptr;
  std::vector<TABLELINK *> links; // the master, then the details
  ~Model() {
    if (root) FMFREETABLELINK(root);
  }
};

TABLELINK *newLink(CvHost &host, const std::string &table) {
  TABLELINK *l = FMCREATETABLELINK(host.session(), cvAnsiOf(table).c_str());
  if (l) l->session = host.session();
  return l;
}

// The data model with its tables opened (to learn their fields; they stay
// open for the document, which opens each table once): 0, or the exit code
// of the failure reported through host.
int buildModel(CvHost &host, const CvArgs &args, Model &model) {
  std::vector<std::string> details = args.all("detail"), ons = args.all("on");
  if (details.size() != ons.size())
    return host.wrongArgs(std::to_string(details.size()) + " --detail, aber " + std::to_string(ons.size()) +
                          " --on: jede Detailtabelle braucht ihr --on MASTERFELD=DETAILFELD");
  std::string master = args.get("table");
  if (int rc = cvCheckAnsiArgs(host, {master})) return rc;
  for (size_t i = 0; i < details.size(); ++i)
    if (int rc = cvCheckAnsiArgs(host, {details[i], ons[i]})) return rc;
  model.root = newLink(host, master);
  if (!model.root) return host.fail(SRVERR_NOMEM);
  model.root->linkFlags |= TL_PRIMARY;
  model.links.push_back(model.root);
  if (uint16_t e = FMOPENTABLE(model.root, OT_NOINTERACTION)) return host.fail(e, master);
  for (size_t i = 0; i < details.size(); ++i) {
    TABLELINK *d = newLink(host, details[i]);
    if (!d) return host.fail(SRVERR_NOMEM);
    FMADDTABLELINK(d, model.root, TL_ONETOMANY);
    model.links.push_back(d);
    if (uint16_t e = FMOPENTABLE(d, OT_NOINTERACTION)) return host.fail(e, details[i]);
    if (int rc = tieDetail(host, d, details[i], ons[i])) return rc;
  }
  return CV_EXIT_OK;
}

// The page of a new document: the screen for a form, the printer's page
// with margins of half an inch for a report.
void pageOf(CvHost &host, bool report, FMSETUP &s) {
  uintptr_t frame = reinterpret_cast<uintptr_t>(host.frameWindow());
  if (report) {
    s.page.kind = FMPAGE_PRINTER;
    SrvPageLayout(host.frameWindow(), &s.page);
    s.margins[0] = s.margins[1] = kPrinterMargin;
    s.margins[2] = s.page.width - kPrinterMargin, s.margins[3] = s.page.height - kPrinterMargin;
  } else {
    FMSCREENDIMENSIONS(frame, &s.page);
    for (int i = 0; i < 4; ++i) s.margins[i] = s.page.printable[i];
  }
  s.sheetIndex = -1;
}

void listObjects(CvHost &host, void *o, int depth) {
  for (RS2OBJECT *c = Rs2Head(o)->firstChild; c; c = c->next) {
    std::string line(2 + 2 * depth, ' ');
    line += std::string(c->cls->name) + " \"" + Rs2GetObjectName(c) + "\" (" + std::to_string(c->left) +
            ", " + std::to_string(c->top) + ", " + std::to_string(c->width) + " x " +
            std::to_string(c->height) + ")";
    host.outAnsi(line.c_str());
    listObjects(host, c, depth + 1);
  }
}

} // namespace

// cmd_formreport.cpp: the group pairs --group asks for.
int cvAddReportGroups(CvHost &host, const CvArgs &args, FORMMGR *doc);

int cvRunFormNewOnTables(CvHost &host, const CvArgs &args) {
  std::string kind = args.get("kind", "form"), style = args.get("style", "lines");
  if (kind != "form" && kind != "report") return host.wrongArgs("--kind form|report (mit --table)");
  if (!args.count()) return host.wrongArgs("DATEI fehlt");
  bool report = kind == "report";
  std::string file = cvSavedFileName(report ? DT_REPORT : DT_FORM, args.operand(0));
  if (int rc = cvCheckAnsiArgs(host, {file})) return rc;
  if (int rc = cvMayReplaceFile(host, file)) return rc;
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  Model model;
  if (int rc = buildModel(host, args, model)) return rc;
  FMSETUP s{};
  pageOf(host, report, s);
  s.layoutFlags = report ? uint16_t(DL_QUICKREPORT) : kFormOptions;
  if (style == "columns")
    s.layoutFlags |= DL_COLUMNS;
  else
    s.layoutFlags &= ~DL_COLUMNS;
  s.fields = static_cast<FMFIELDENTRY *>(SrvAlloc(sizeof(FMFIELDENTRY) * model.links.size()));
  if (!s.fields) return host.fail(SRVERR_NOMEM);
  std::memset(s.fields, 0, sizeof(FMFIELDENTRY) * model.links.size());
  for (TABLELINK *l : model.links) {
    VTFIELD *entry = JOVNEWVTF(l);
    if (!entry) {
      for (uint16_t i = 0; i < s.fieldCount; ++i) SrvFree(s.fields[i].refs);
      SrvFree(s.fields);
      return host.fail(SRVERR_NOMEM);
    }
    s.fields[s.fieldCount++] = *entry;
    SrvFree(entry);
  }
  s.dataModel = model.root;
  uintptr_t frame = reinterpret_cast<uintptr_t>(host.frameWindow());
  FORMMGR *doc =
      CREATEDESIGNMANAGER(frame, nullptr, 0, report ? DT_REPORT : DT_FORM, report ? 2 : 1, &s, nullptr);
  model.root = nullptr; // the document owns its data model now (and frees it when it fails)
  if (!doc) {
    int shown = host.showPendingErrors();
    return shown ? shown : CV_EXIT_FAILURE;
  }
  if (int rc = report ? cvAddReportGroups(host, args, doc) : CV_EXIT_OK) return cvCloseForm(host, doc, rc);
  host.out("Entwurf:");
  listObjects(host, doc, 0);
  if (int rc = args.has("detail") ? cvOpensForData(host, doc, file) : CV_EXIT_OK)
    return cvCloseForm(host, doc, rc);
  return cvCloseForm(host, doc, cvSaveForm(host, doc, file));
}

namespace {

// Demo: a form designed on KUNDEN with its AUFTRAG records as a table
// frame, saved and rendered in design mode into docs/form-layout.png (the
// folder CV_DOCS_DIR names, else the working directory).
int demoFormLayout(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/kunden_layout.fsv", png = dir + "/form-layout.png";
  std::vector<std::vector<std::string>> steps = {
      {"form", "new", file, "--table", "KUNDEN", "--detail", "AUFTRAG", "--on", "Kundennr=Kundennr"},
      {"form", "render", file, "--png", png},
  };
  for (const auto &words : steps) {
    std::string line = "  >";
    for (const std::string &word : words) line += " " + word;
    host.out(line);
    if (int rc = cvRunCommand(host, words)) return rc;
  }
  return CV_EXIT_OK;
}

} // namespace

CV_DEMO_STEP(
    825, "Formulare: ein Formular auf KUNDEN mit seinen Aufträgen entwerfen (Standardlayout) und als Bild",
    demoFormLayout);
