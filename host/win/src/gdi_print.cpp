// The printer: a printer DC's pages become the pages of a PDF file.
//
// A page is drawn on a white pixel map at 300 dots per inch (A4, 2480 x
// 3508 pixels), with the same raster code as the screen, so printed and
// shown pictures agree; a finished page is placed into the PDF as one image
// scaled to the paper. Text goes into the PDF as real text over that image
// (so it can be searched and copied) wherever nothing was drawn over it
// after it; text that a later drawing covered or changed stays in the
// image, so the page looks the same either way (see PrintText); a page
// left all white once its texts are lifted gets no image at all. The file
// is written under a temporary name and
// renamed when the document ends, so an aborted or failed job leaves any
// older file of that name as it was.
//
// Where a job goes: DOCINFO's lpszOutput when given, else the path set by
// CvSetPrintPdfFile (used once), else print-<n>.pdf in the current
// directory with the first unused n. The document name becomes the PDF's
// title.
#include <cairo-pdf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "gdi_internal.h"

namespace cvgdi {
namespace {

std::string &nextPdf() {
  static std::string p;
  return p;
}
std::string &lastPdf() {
  static std::string p;
  return p;
}

std::string defaultPdfName() {
  for (int n = 1;; ++n) {
    std::string name = "print-" + std::to_string(n) + ".pdf";
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) return name;
  }
}

// Takes the text whose box nothing touched since out of the page's pixels
// and answers which texts go into the PDF as text. All boxes are checked
// before any pixel is put back: a text whose box is untouched was not drawn
// over by any later text, so the pixels put back never overlap.
std::vector<bool> liftTexts(PrintJob &j) {
  std::vector<bool> lift(j.texts.size());
  for (size_t i = 0; i < j.texts.size(); ++i)
    lift[i] = hashPixels(j.page, j.texts[i]->box) == j.texts[i]->hashAfter;
  for (size_t i = 0; i < j.texts.size(); ++i)
    if (lift[i])
      for (auto [at, old] : j.texts[i]->changed)
        if (at < j.page.px.size()) j.page.px[at] = old;
  return lift;
}

void showTexts(cairo_t *cr, PrintJob &j, const std::vector<bool> &lift) {
  for (size_t i = 0; i < j.texts.size(); ++i) {
    if (!lift[i]) continue;
    const PrintText &t = *j.texts[i];
    cairo_save(cr);
    for (const RECT &r : t.clip) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, ((t.color >> 16) & 255) / 255.0, ((t.color >> 8) & 255) / 255.0,
                         (t.color & 255) / 255.0);
    cairo_set_scaled_font(cr, t.font);
    cairo_show_text_glyphs(cr, t.utf8.data(), int(t.utf8.size()), t.glyphs.data(), int(t.glyphs.size()),
                           t.clusters.data(), int(t.clusters.size()), cairo_text_cluster_flags_t(0));
    for (const RECT &r : t.lines) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

// True when every pixel of the page is white (0x00FFFFFF, the top byte
// ignored): such a page needs no image under its texts.
bool allWhite(const Pixmap &pm) {
  return std::all_of(pm.px.begin(), pm.px.end(), [](uint32_t v) { return (v & 0xFFFFFF) == 0xFFFFFF; });
}

void closePage(DC &dc) {
  PrintJob &j = *dc.job;
  if (!j.pageOpen) return;
  std::vector<bool> lift = liftTexts(j);
  cairo_t *cr = cairo_create(j.pdf);
  cairo_scale(cr, 72.0 / dc.logPixels, 72.0 / dc.logPixels);
  if (!allWhite(j.page)) {
    cairo_surface_t *img = j.page.surface();
    cairo_surface_mark_dirty(img);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_surface_destroy(img);
  }
  showTexts(cr, j, lift);
  cairo_destroy(cr);
  j.texts.clear();
  cairo_surface_show_page(j.pdf);
  j.pageOpen = false;
  j.dirty = false;
  j.pages++;
  j.page = Pixmap();
}

void openPage(DC &dc) {
  PrintJob &j = *dc.job;
  if (j.pageOpen) return;
  j.page = Pixmap(dc.pageW, dc.pageH, false, 0xFFFFFF);
  j.pageOpen = true;
}

bool jobRunning(DC *dc) { return dc && dc->kind == DcKind::Printer && dc->job && dc->job->pdf; }

} // namespace

uint64_t hashPixels(const Pixmap &pm, const RECT &r) {
  uint64_t h = 1469598103934665603ull;
  for (int y = std::max(0, int(r.top)); y < std::min(pm.h, int(r.bottom)); ++y)
    for (int x = std::max(0, int(r.left)); x < std::min(pm.w, int(r.right)); ++x) {
      uint32_t v = pm.at(x, y);
      for (int k = 0; k < 4; ++k) {
        h ^= (v >> (8 * k)) & 0xFF;
        h *= 1099511628211ull;
      }
    }
  return h;
}

bool printTextWanted(DC &dc, const Target &t) {
  return jobRunning(&dc) && dc.job->pageOpen && t.pm == &dc.job->page;
}

void printRecordText(DC &dc, std::unique_ptr<PrintText> text) {
  if (jobRunning(&dc) && dc.job->pageOpen) dc.job->texts.push_back(std::move(text));
}

Pixmap *printPage(DC &dc) {
  if (!jobRunning(&dc)) return nullptr;
  openPage(dc);
  return &dc.job->page;
}

void printMarkDirty(DC &dc) {
  if (dc.kind == DcKind::Printer && dc.job) dc.job->dirty = true;
}

} // namespace cvgdi

using namespace cvgdi;

extern "C" {

int StartDoc(HDC hdc, const DOCINFO *di) {
  DC *dc = dcOf(hdc);
  if (!dc || dc->kind != DcKind::Printer) return SP_ERROR;
  if (jobRunning(dc)) return SP_ERROR;
  auto job = std::make_unique<PrintJob>();
  if (dc->job) job->abortProc = dc->job->abortProc;
  job->docName = di && di->lpszDocName ? di->lpszDocName : "";
  if (di && di->lpszOutput && *di->lpszOutput)
    job->output = di->lpszOutput;
  else if (!nextPdf().empty())
    job->output = nextPdf();
  else
    job->output = defaultPdfName();
  nextPdf().clear();
  std::string tmp = job->output + ".part";
  double wpt = dc->pageW * 72.0 / dc->logPixels, hpt = dc->pageH * 72.0 / dc->logPixels;
  job->pdf = cairo_pdf_surface_create(tmp.c_str(), wpt, hpt);
  if (cairo_surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(job->pdf);
    job->pdf = nullptr;
    std::remove(tmp.c_str());
    return SP_OUTOFDISK;
  }
  if (!job->docName.empty()) {
    std::string title = cp1252ToUtf8(job->docName.data(), job->docName.size());
    cairo_pdf_surface_set_metadata(job->pdf, CAIRO_PDF_METADATA_TITLE, title.c_str());
  }
  dc->job = std::move(job);
  return 1;
}

int StartPage(HDC hdc) {
  DC *dc = dcOf(hdc);
  if (!jobRunning(dc)) return SP_ERROR;
  openPage(*dc);
  return 1;
}

int EndPage(HDC hdc) {
  DC *dc = dcOf(hdc);
  if (!jobRunning(dc)) return SP_ERROR;
  if (dc->job->abortProc && !dc->job->abortProc(hdc, 0)) {
    AbortDoc(hdc);
    return SP_APPABORT;
  }
  openPage(*dc); // NEWFRAME on an untouched page still gives a page
  closePage(*dc);
  return 1;
}

int EndDoc(HDC hdc) {
  DC *dc = dcOf(hdc);
  if (!jobRunning(dc)) return SP_ERROR;
  PrintJob &j = *dc->job;
  if (j.pageOpen && j.dirty) closePage(*dc);
  j.pageOpen = false;
  cairo_surface_finish(j.pdf);
  bool ok = cairo_surface_status(j.pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(j.pdf);
  j.pdf = nullptr;
  std::string tmp = j.output + ".part";
  std::error_code ec;
  if (ok && j.pages > 0)
    std::filesystem::rename(tmp, j.output, ec);
  else
    std::filesystem::remove(tmp, ec);
  if (ok && j.pages > 0 && !ec) lastPdf() = j.output;
  ABORTPROC keep = j.abortProc;
  dc->job.reset();
  dc->job = std::make_unique<PrintJob>();
  dc->job->abortProc = keep;
  return ok && !ec ? 1 : SP_OUTOFDISK;
}

int AbortDoc(HDC hdc) {
  DC *dc = dcOf(hdc);
  if (!dc || dc->kind != DcKind::Printer) return SP_ERROR;
  if (!jobRunning(dc)) return 1;
  PrintJob &j = *dc->job;
  cairo_surface_finish(j.pdf);
  cairo_surface_destroy(j.pdf);
  j.pdf = nullptr;
  std::error_code ec;
  std::filesystem::remove(j.output + ".part", ec);
  dc->job.reset();
  return 1;
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
  DC *dc = dcOf(hdc);
  if (!dc || dc->kind != DcKind::Printer) return SP_ERROR;
  if (!dc->job) dc->job = std::make_unique<PrintJob>();
  dc->job->abortProc = proc;
  return 1;
}

int Escape(HDC hdc, int escape, int inSize, const void *in, void *out) {
  DC *dc = dcOf(hdc);
  if (!dc) return 0;
  bool printer = dc->kind == DcKind::Printer || (dc->kind == DcKind::Info && dc->logPixels == 300);
  switch (escape) {
  case QUERYESCSUPPORT: {
    if (!in || !printer) return 0;
    int q = *static_cast<const int *>(in);
    switch (q) {
    case NEWFRAME:
    case ABORTDOC:
    case QUERYESCSUPPORT:
    case SETABORTPROC:
    case STARTDOC:
    case ENDDOC:
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET:
    case GETSCALINGFACTOR: return 1;
    default: return 0;
    }
  }
  case STARTDOC: {
    std::string name;
    if (in) {
      const char *s = static_cast<const char *>(in);
      name = inSize > 0 ? std::string(s, strnlen(s, size_t(inSize))) : std::string(s);
    }
    DOCINFO di{int(sizeof(DOCINFO)), name.c_str(), nullptr};
    return StartDoc(hdc, &di);
  }
  case NEWFRAME: return EndPage(hdc);
  case ENDDOC: return EndDoc(hdc);
  case ABORTDOC: return AbortDoc(hdc);
  case SETABORTPROC: return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<void *>(in)));
  case GETPHYSPAGESIZE:
    if (!printer || !out) return 0;
    *static_cast<POINT *>(out) = POINT{dc->pageW, dc->pageH};
    return 1;
  case GETPRINTINGOFFSET:
  case GETSCALINGFACTOR:
    if (!printer || !out) return 0;
    *static_cast<POINT *>(out) = POINT{0, 0};
    return 1;
  default: return 0;
  }
}

void CvSetPrintPdfFile(const char *path) { nextPdf() = path ? path : ""; }

const char *CvLastPrintPdfFile(void) { return lastPdf().c_str(); }

} // extern "C"
