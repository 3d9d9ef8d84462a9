// cvhost form render FILE --png OUT [--data [--record N]] [--zoom PCT] [--texts]
//
// Opens the document file as the host does (CREATEDESIGNMANAGER), gives it
// its window in design mode (CREATEFORMMGRWINDOW inside a frame window of
// its own, sized to the objects at the zoom), paints the window with the
// design grid shown and saves it as a PNG. With --data the window opens in
// data mode instead: the document's code is compiled, its tables opened,
// and the fields show record N (its sequence number, default the first) of
// the master table; a document that cannot enter data mode is reported.
// --texts lists the value texts the fields paint ("Wert NAME: TEXT"). The
// window is closed afterwards, which destroys the document. The demo step renders a sample form with a
// few objects into docs/form-design.png (the folder CV_DOCS_DIR names).
#include <cvhost/command.h>

#include "form_engine.h"

#include <fmdatamode.h>
#include <fmrecord.h>
#include <fmwindow.h>
#include <formfield.h>
#include <tablelink.h>
#include <formloadsave.h>
#include <rs2.h>
#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kBorder = 360; // twips of paper around the objects
constexpr int kMinPixels = 120, kMaxPixels = 2400;

int16_t zoomModeOf(const std::string &pct) {
  if (pct == "25") return ZM_QUARTER;
  if (pct == "50") return ZM_HALF;
  if (pct == "200") return ZM_DOUBLE;
  if (pct == "400") return ZM_FOURFOLD;
  return ZM_FULL;
}

// The window's client size in pixels: the objects (or the page) and a
// border, at the zoom's scale.
void windowSize(FORMMGR *d, int16_t mode, int *cx, int *cy) {
  int32_t right, bottom;
  bool any;
  FMtopLevelEdges(d, &right, &bottom, &any);
  if (!any) right = std::min(right, 12240), bottom = std::min(bottom, 7200);
  int64_t scale = FMzoomScale(mode);
  int dpi = SrvScreenPixelsPerInch();
  *cx = std::clamp(int((right + kBorder) * scale * dpi / (1440 * 1024)), kMinPixels, kMaxPixels);
  *cy = std::clamp(int((bottom + kBorder) * scale * dpi / (1440 * 1024)), kMinPixels, kMaxPixels);
}

// With --texts: the value text each field paints, in the order the fields
// first paint, as "Wert NAME: TEXT" (NAME the field's name); a field that
// paints again (the window may paint more than once) keeps its place with
// its latest text.
struct DrawnTexts {
  std::vector<std::pair<const void *, std::string>> lines;
  static void note(FORMOBJ *field, const char *text, void *context) {
    auto &lines = static_cast<DrawnTexts *>(context)->lines;
    std::string line = "Wert " + std::string(Rs2GetObjectName(field)) + ": " + text;
    for (auto &l : lines)
      if (l.first == field) return void(l.second = line);
    lines.emplace_back(field, line);
  }
};

int runFormRender(CvHost &host, const CvArgs &args) {
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  std::string file = args.operand(0), png = args.get("png", "");
  bool data = args.has("data");
  if (!data && args.has("record")) return host.wrongArgs("--record gilt nur mit --data");
  int16_t mode = zoomModeOf(args.get("zoom", "100"));
  int opened;
  FORMMGR *d = cvOpenDesignManager(host, file, &opened);
  if (!d) return opened;
  if (!data) d->viewFlags[0] |= VF_SHOWGRID | VF_OUTLINES;
  int cx, cy;
  windowSize(d, mode, &cx, &cy);
  std::string title = Rs2GetDocumentTitle(d);
  HWND outer = CreateWindow("STATIC", title.empty() ? "Formular" : title.c_str(), WS_VISIBLE, 0, 0, cx, cy,
                            nullptr, nullptr, nullptr, nullptr);
  if (!outer) {
    Rs2DestroyObject(d);
    return host.fail(SRVERR_FAILED, "CreateWindow");
  }
  HWND w = cvCreateFormWindow(outer, d, data ? 0 : FMCW_DESIGN, cx, cy);
  if (!w || (data && (d->docFlags & DF_DESIGNMODE))) {
    DestroyWindow(outer);
    int shown = host.showPendingErrors();
    return shown ? shown : host.fail(SRVERR_FAILED, file);
  }
  if (data && args.has("record") && d->dataModel) {
    uint16_t e = cvMoveToRecord(d, d->dataModel, static_cast<int32_t>(args.integer("record", 1)));
    if (e) {
      std::string detail = cvRecordDetail(d->dataModel, args.get("record", ""));
      DestroyWindow(outer); // the document goes with its window
      return host.fail(e, detail);
    }
  }
  FMZOOM(d, mode);
  // What the window has posted meanwhile (a running document asks for its
  // refresh pass before it paints) runs first, as in a message loop.
  MSG msg;
  for (int limit = 100; limit > 0 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); --limit)
    DispatchMessage(&msg);
  DrawnTexts texts;
  if (args.has("texts")) FFobserveDrawnTexts(&DrawnTexts::note, &texts);
  InvalidateRect(w, nullptr, TRUE);
  // In data mode the objects refresh from the message loop before they paint.
  for (MSG m; data && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessage(&m);
  UpdateWindow(w);
  FFobserveDrawnTexts(nullptr, nullptr);
  bool saved = CvSaveWindowPng(w, png.c_str());
  DestroyWindow(outer); // the document goes with its window
  if (!saved) return host.fail(SRVERR_WRITE, png);
  for (const auto &line : texts.lines) host.outAnsi(line.second.c_str());
  host.out("Bild: " + png);
  return host.showPendingErrors();
}

// Demo: a sample form with a few objects, rendered in design mode.
int demoFormDesign(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/entwurf.fsv", png = dir + "/form-design.png";
  std::vector<std::vector<std::string>> steps = {
      {"form", "new", file, "--object", "Box:360,360,4320,720:Kopf", "--object",
       "Box:360,1440,2160,1080:Links", "--object", "Ellipse:2880,1440,1800,1080:Rund", "--object",
       "Line:360,2880,4320,0:Strich"},
      {"form", "render", file, "--png", png},
  };
  return cvRunCommands(host, steps);
}

// Demo: a form on KUNDEN designed by the default layout, rendered in data
// mode on its second record.
int demoFormData(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/kunden-daten.fsv", png = dir + "/form-data.png";
  std::vector<std::vector<std::string>> steps = {
      {"form", "new", file, "--table", "KUNDEN"},
      {"form", "render", file, "--data", "--record", "2", "--png", png},
  };
  return cvRunCommands(host, steps);
}

} // namespace

CV_HOST_COMMAND_SPEC(
    "form render", "das Fenster eines Dokuments im Entwurfs- oder Anzeigemodus als PNG speichern",
    runFormRender,
    {.operands = "DATEI",
     .min = 1,
     .max = 1,
     .options = {cvRequired(cvText("png", "BILD", "das Fensterbild in diese PNG-Datei")),
                 cvFlag("data", "im Anzeigemodus auf den Tabellen des Dokuments"),
                 cvInteger("record", "N", 1, 2147483647, "mit --data: Datensatz N der Haupttabelle zeigen"),
                 cvFlag("texts", "die Werte auflisten, die die Felder zeichnen"),
                 cvChoice("zoom", "25|50|100|200|400", "Vergrößerung in Prozent (Standard: 100)")}});
CV_DEMO_STEP(830, "Formulare: ein Formular im Entwurfsmodus mit Raster als Bild", demoFormDesign);
CV_DEMO_STEP(840, "Formulare: ein Formular auf KUNDEN im Anzeigemodus als Bild", demoFormData);
