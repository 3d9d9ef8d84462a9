// cvhost form design FILE --script S [--save OUT] [--png PICTURE]
//
// Opens the document file as the host does (CREATEDESIGNMANAGER), gives it
// its window in design mode inside the host's design frame (design_frame.h),
// and carries out the window input of the script S (docs/answers.md: clicks
// and drags on named objects or at points, keys, text, menu commands),
// while the script's answer lines answer the dialogs met on the way. With
// --save the design is saved to OUT afterwards (the file itself is left as
// it was): as a code file with its methods when OUT has the code-file
// extension (.fsl), else as a document container, refused for a document
// with methods, which a container cannot keep; an existing OUT is replaced
// only when the question about it is answered OK; --png keeps a picture of the window at
// the end. Each object's place is printed at the end (container
// coordinates, twips), with the selected objects marked.
//
// Exit codes: 0 done; 1 the document could not be opened or saved (its
// message with the code); 2 the script cannot be read, a line names an
// object the document does not have, or an answer does not fit its box.
#include <cvhost/command.h>

#include "design_frame.h"
#include "form_engine.h"

#include <fmwindow.h>
#include <formloadsave.h>
#include <rs2.h>
#include <srv.h>
#include <win/dialogs.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string>

namespace {

constexpr int kWindowWidth = 800, kWindowHeight = 600; // pixels

void printPlaces(CvHost &host, const RS2OBJECT *o, int depth) {
  for (const RS2OBJECT *c = o->firstChild; c; c = c->next) {
    std::string line(2 + 2 * depth, ' ');
    line += std::string(c->cls->name) + " \"" + Rs2GetObjectName(c) + "\" (" + std::to_string(c->left) +
            ", " + std::to_string(c->top) + ", " + std::to_string(c->left + c->width) + ", " +
            std::to_string(c->top + c->height) + ")";
    if (static_cast<const FORMOBJ *>(static_cast<const void *>(c))->selFlags & SEL_SELECTED)
      line += " ausgew\xE4hlt"; // the line is 1252, as the names are
    host.outAnsi(line.c_str());
    printPlaces(host, c, depth + 1);
  }
}

int runFormDesign(CvHost &host, const CvArgs &args) {
  std::string file = args.operand(0), script = args.get("script", ""), out = args.get("save", "");
  std::string png = args.get("png", "");
  if (!cvUseAnswerScript(script)) return CV_EXIT_USAGE;
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *d = cvOpenDesignManager(host, file, &opened);
  if (!d) return opened;
  if (!cvRegisterDesignFrame()) return host.fail(SRVERR_FAILED, "RegisterClass");
  std::string title = Rs2GetDocumentTitle(d);
  HWND frame = CreateWindow(kCvDesignFrameClass, title.empty() ? "Formular" : title.c_str(), WS_VISIBLE, 0, 0,
                            kWindowWidth, kWindowHeight, nullptr, nullptr, nullptr, nullptr);
  if (!frame) {
    Rs2DestroyObject(d);
    return host.fail(SRVERR_FAILED, "CreateWindow");
  }
  cvAttachDesignFrame(frame, d);
  HWND w = cvCreateFormWindow(frame, d, FMCW_DESIGN, kWindowWidth, kWindowHeight);
  if (!w) {
    DestroyWindow(frame);
    int shown = host.showPendingErrors();
    return shown ? shown : host.fail(SRVERR_FAILED, file);
  }
  d->viewFlags[0] |= VF_SHOWGRID | VF_OUTLINES;
  UpdateWindow(w);
  int rc = cvRunWindowInput(host, d, CvAnswerScriptInput(), script);
  if (rc == CV_EXIT_OK && IsWindow(w)) {
    printPlaces(host, &d->head, 0);
    if (!png.empty()) {
      InvalidateRect(w, nullptr, TRUE);
      UpdateWindow(w);
      if (!CvSaveWindowPng(w, png.c_str()))
        rc = host.fail(SRVERR_WRITE, png);
      else
        host.out("Bild: " + png);
    }
    if (!out.empty()) out = cvSavedFileName(d->designType, out); // the name the save writes
    if (rc == CV_EXIT_OK && !out.empty()) rc = cvMayReplaceFile(host, out);
    if (rc == CV_EXIT_OK && !out.empty()) rc = cvSaveForm(host, d, out); // a failure's error is shown below
  }
  if (IsWindow(frame)) DestroyWindow(frame); // the document goes with its window
  int shown = host.showPendingErrors();
  return rc == CV_EXIT_OK ? shown : rc;
}

// Demo: a script moves and sizes objects of a sample form in its design
// window; the edited design is saved and pictured.
int demoFormScript(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/skript.fsv", script = host.workdir() + "/skript.txt";
  std::string saved = host.workdir() + "/skript2.fsv", png = dir + "/form-design-script.png";
  std::FILE *f = std::fopen(script.c_str(), "w");
  if (!f) return host.fail(SRVERR_WRITE, script);
  std::fputs("# move the left box, size the ellipse, select the header with a band\n"
             "click \"Links\"\n"
             "drag \"Links\" to +0,720\n"
             "click \"Rund\"\n"
             "drag \"Rund\" bottomright to +1440,720\n"
             "drag 180,180 to 4860,1260\n",
             f);
  std::fclose(f);
  std::vector<std::vector<std::string>> steps = {
      {"form", "new", file, "--object", "Box:360,360,4320,720:Kopf", "--object",
       "Box:360,1440,2160,1080:Links", "--object", "Ellipse:2880,1440,1800,1080:Rund"},
      {"form", "design", file, "--script", script, "--save", saved, "--png", png},
  };
  return cvRunCommands(host, steps);
}

} // namespace

CV_HOST_COMMAND_SPEC("form design",
                     "Fenstereingaben eines Skripts auf ein Dokument im Entwurfsmodus anwenden und speichern",
                     runFormDesign,
                     {.operands = "DATEI",
                      .min = 1,
                      .max = 1,
                      .options = {
                          cvRequired(cvText("script", "SKRIPT", "Eingaben und Antworten (docs/answers.md)")),
                          cvText("save", "ZIEL", "den Entwurf danach in diese Datei speichern"),
                          cvText("png", "BILD", "das Fenster danach als PNG-Datei")}});
CV_DEMO_STEP(835, "Formulare: ein Skript verschiebt und vergrößert Objekte im Entwurfsfenster",
             demoFormScript);
