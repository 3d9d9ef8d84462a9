// cvhost report preview FILE --png DIR [--pages N-M]
//
// Opens the report file as the host does, switches it to its preview
// (RMMODECHANGE to preview: the run is prepared and page 1 laid out) and
// saves one PNG per page, DIR/seite-NNNN.png, moving through the preview
// with RMgotoPage as the page keys do. Without --pages every page is saved
// (the page count found by laying out to the end first); N-M, or N alone,
// saves that range, a range past the report's end stops at its last page. The
// preview window is the output document's own, sized to the page at 100
// percent. The report goes back to its design at the end.
#include <cvhost/command.h>

#include "form_engine.h"

#include <fmerrors.h>
#include <fmneighbours.h>
#include <fmreport.h>
#include <fmreportrun.h>
#include <fmwindow.h>
#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kMaxPixels = 2400;

struct PageRange {
  int32_t first = 1, last = 0; // last 0: up to the end
};

// "N-M" or "N" (pages counted from 1); false when the text is no range.
bool parseRange(const std::string &text, PageRange *r) {
  long a = 0, b = 0;
  char dash = 0, extra = 0;
  int n = std::sscanf(text.c_str(), "%ld%c%ld%c", &a, &dash, &b, &extra);
  if (n == 1)
    b = a;
  else if (n != 3 || dash != '-')
    return false;
  if (a < 1 || b < a || b > 2147483647L) return false;
  r->first = int32_t(a), r->last = int32_t(b);
  return true;
}

void pageSize(FORMMGR *d, int *cx, int *cy) {
  int dpi = SrvScreenPixelsPerInch();
  int32_t w = d->pageW > 0 ? d->pageW : 12240, h = d->marginB > 0 ? d->marginB + 720 : 15840;
  *cx = std::clamp(int(int64_t(w) * dpi / 1440), 120, kMaxPixels);
  *cy = std::clamp(int(int64_t(h) * dpi / 1440), 120, kMaxPixels);
}

std::string pngName(const std::string &dir, int32_t page) {
  char name[32];
  std::snprintf(name, sizeof name, "/seite-%04d.png", int(page));
  return dir + name;
}

// Paints the output document's window and saves it.
bool savePage(HWND w, const std::string &path) {
  MSG msg;
  for (int limit = 100; limit > 0 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); --limit)
    DispatchMessage(&msg);
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  return CvSaveWindowPng(w, path.c_str());
}

// The page the preview shows, from 1.
int32_t shownPage(FORMMGR *report) { return report->reportRun ? report->reportRun->currentPage : 0; }

// The report's page count: the preview goes to its last page once.
int32_t pageCount(FORMMGR *report) {
  FORMMGR *out = report->companion;
  if (RMgotoPage(out, -1, 0) != 0 || !out->reportRun) return 0;
  return out->reportRun->pageCount ? out->reportRun->pageCount : shownPage(report);
}

int savePages(CvHost &host, FORMMGR *report, HWND w, const std::string &dir, PageRange range) {
  int32_t count = pageCount(report);
  if (!range.last || range.last > count) range.last = count;
  if (range.first > range.last) return host.fail(FMERR_NOPAGE, std::to_string(range.first));
  int saved = 0;
  for (int32_t p = range.first; p <= range.last; ++p) {
    if (RMgotoPage(report->companion, p - 1, 0) != 0 || shownPage(report) != p) break;
    std::string path = pngName(dir, p);
    if (!savePage(w, path)) return host.fail(SRVERR_WRITE, path);
    host.out("Seite " + std::to_string(p) + ": " + path);
    ++saved;
  }
  return saved ? CV_EXIT_OK : host.fail(FMERR_NOPAGE, std::to_string(range.first));
}

int runReportPreview(CvHost &host, const CvArgs &args) {
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  std::string file = args.operand(0), dir = args.get("png", "");
  PageRange range;
  if (args.has("pages") && !parseRange(args.get("pages"), &range))
    return host.wrongArgs("--pages erwartet N-M oder N (Seiten ab 1)");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return host.fail(SRVERR_WRITE, dir);
  int opened;
  FORMMGR *d = cvOpenDesignManager(host, file, &opened);
  if (!d) return opened;
  if (!(d->docFlags & DF_REPORT) && d->designType != DT_REPORT) {
    Rs2DestroyObject(d);
    return host.fail(FMERR_NOTREPORT, file);
  }
  if (uint16_t e = RMMODECHANGE(d, RM_MODE_PREVIEW, 1); e || !d->companion) {
    int shown = host.showPendingErrors();
    Rs2DestroyObject(d);
    return shown ? shown : host.fail(e ? e : uint16_t(FMERR_RUNINIT), file);
  }
  int cx, cy;
  pageSize(d, &cx, &cy);
  HWND outer =
      CreateWindow("STATIC", "Seitenansicht", WS_VISIBLE, 0, 0, cx, cy, nullptr, nullptr, nullptr, nullptr);
  HWND w = outer ? cvCreateFormWindow(outer, d->companion, 0, cx, cy) : nullptr;
  int rc = w ? savePages(host, d, w, dir, range) : host.fail(SRVERR_FAILED, "CreateWindow");
  RMMODECHANGE(d, RM_MODE_DESIGN, 1);
  if (outer) DestroyWindow(outer);
  Rs2DestroyObject(d);
  int shown = host.showPendingErrors();
  return rc ? rc : shown;
}

} // namespace

CV_HOST_COMMAND_SPEC("report preview", "die Seitenansicht eines Reports Seite für Seite als PNG speichern",
                     runReportPreview,
                     {.operands = "DATEI",
                      .min = 1,
                      .max = 1,
                      .options = {
                          cvRequired(cvText("png", "ORDNER", "je Seite ein Bild seite-NNNN.png hierhin")),
                          cvText("pages", "N-M", "nur diese Seiten (ab 1)")}});
