// The host's printer and its print jobs (srvprint.h).
//
// The printer is the Windows layer's printer device: a printer DC whose
// pages become the pages of one PDF file, written under a temporary name
// and renamed when the document ends. The printer keeps one mode (paper
// size in twips and orientation; A4 portrait at start); SrvPrinterApply and
// SrvSetPrinterMode change it for the jobs that follow, and each job's DC
// is made with that paper (a DEVMODE to CreateDC).
//
// A job runs StartDoc and the first StartPage at its start, EndPage and
// StartPage for each later page, and EndPage and EndDoc at its end, or
// AbortDoc when the job ends with a negative status or the run was
// interrupted meanwhile (Ctrl-C, SrvInterruptRequested): then no file is
// written and an older file of the same name stays as it was. The count
// of open jobs lets tests check that every job started was ended.
#include <srv.h>
#include <srvprint.h>

#include "internal.h"

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <algorithm>
#include <cstring>
#include <string>

struct SRVPRINTJOB {
  uintptr_t dc = 0;  // the printer DC (HDC)
  int32_t pages = 0; // pages begun
};

namespace {

constexpr int32_t kPaperMax = 141732; // twips: 2.5 m

SRVPRINTERMODE &printerMode() {
  static SRVPRINTERMODE m{1, PJ_A4_WIDTH, PJ_A4_HEIGHT};
  return m;
}
std::string &nextOutput() {
  static std::string s;
  return s;
}
int32_t g_openJobs = 0;

bool validPaper(int32_t w, int32_t h) { return w > 0 && h > 0 && w <= kPaperMax && h <= kPaperMax; }

// The printer's paper as it lies: landscape turns the portrait sheet.
void paperAsLaid(int32_t &w, int32_t &h) {
  const SRVPRINTERMODE &m = printerMode();
  w = m.paperW, h = m.paperH;
  if ((m.orientation == 2) != (w > h)) std::swap(w, h);
}

#ifdef CVSRV_WITH_WIN
short tenthsOfMm(int32_t twips) {
  return short(std::clamp<int64_t>((int64_t(twips) * 254 + 720) / 1440, 1, 32767));
}

HDC printerDc(bool info) {
  int32_t w, h;
  paperAsLaid(w, h);
  DEVMODE dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
  dm.dmPaperWidth = tenthsOfMm(w);
  dm.dmPaperLength = tenthsOfMm(h);
  dm.dmOrientation = w > h ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  return info ? CreateIC("WINSPOOL", "PDF", nullptr, &dm) : CreateDC("WINSPOOL", "PDF", nullptr, &dm);
}
#endif

} // namespace

extern "C" {

uint16_t SrvGetPrinterMode(HWND, SRVPRINTERMODE *mode) {
  if (!mode) return SRVERR_FAILED;
  if (!SrvPrinterReady()) return SRVERR_NODEVICEINFO;
  *mode = printerMode();
  return 0;
}

uint16_t SrvSetPrinterMode(HWND, uint16_t request, uint16_t, uint16_t orientation) {
  if (!SrvPrinterReady()) return SRVERR_NODEVICEINFO;
  if (request != 1) return 0;
  if (orientation == 1 || orientation == 2) printerMode().orientation = orientation;
  return 0;
}

uint16_t SrvPrinterApply(HWND, const PRINTJOB *job) {
  if (!job) return SRVERR_FAILED;
  if (!SrvPrinterReady()) return SRVERR_NODEVICEINFO;
  SRVPRINTERMODE &m = printerMode();
  if (validPaper(job->pageW, job->pageH)) {
    // Kept as a portrait sheet; the orientation says how it lies.
    m.paperW = std::min(job->pageW, job->pageH);
    m.paperH = std::max(job->pageW, job->pageH);
    m.orientation = job->pageW > job->pageH ? 2 : 1;
  }
  if (job->orientation == 1 || job->orientation == 2) m.orientation = job->orientation;
  return 0;
}

void SrvResetPrinter(void) { printerMode() = SRVPRINTERMODE{1, PJ_A4_WIDTH, PJ_A4_HEIGHT}; }

uint16_t SrvPrinterInfoNew(HWND host, uint16_t instance, SRVPRINTERINFO **out) {
  if (!out) return SRVERR_FAILED;
  *out = nullptr;
  if (!SrvPrinterReady()) return SRVERR_NODEVICEINFO;
  auto *info = static_cast<SRVPRINTERINFO *>(SrvAlloc(sizeof(SRVPRINTERINFO)));
  if (!info) return SRVERR_NOMEM;
  info->host = host;
  info->instance = instance;
  info->mode = printerMode();
  info->dpiX = info->dpiY = 300;
#ifdef CVSRV_WITH_WIN
  if (HDC ic = printerDc(true)) {
    info->dc = reinterpret_cast<uintptr_t>(ic);
    info->dpiX = GetDeviceCaps(ic, LOGPIXELSX);
    info->dpiY = GetDeviceCaps(ic, LOGPIXELSY);
  }
#endif
  *out = info;
  return 0;
}

void SrvPrinterInfoFree(SRVPRINTERINFO **block) {
  if (!block || !*block) return;
#ifdef CVSRV_WITH_WIN
  if ((*block)->dc) DeleteDC(reinterpret_cast<HDC>((*block)->dc));
#endif
  SrvFree(*block);
  *block = nullptr;
}

void SrvSetPrintOutput(const char *path) { nextOutput() = path ? path : ""; }

uint16_t SrvPrintReportStart(HWND, uint16_t, const char *title, SRVPRINTJOB **out) {
  if (!out) return SRVERR_FAILED;
  *out = nullptr;
  if (SrvInterruptRequested()) return SRVERR_CANCELLED;
  if (!SrvPrinterReady()) return SRVERR_NODEVICEINFO;
#ifdef CVSRV_WITH_WIN
  HDC dc = printerDc(false);
  if (!dc) return SRVERR_NODEVICEINFO;
  // The job's file: its 1252 name becomes the UTF-8 name on disk here, at
  // the edge, as every other file of the runtime does.
  std::string output = nextOutput().empty() ? std::string() : srv::ansiToUtf8(nextOutput());
  nextOutput().clear();
  DOCINFO di{int(sizeof(DOCINFO)), title ? title : "", output.empty() ? nullptr : output.c_str()};
  if (StartDoc(dc, &di) <= 0 || StartPage(dc) <= 0) {
    AbortDoc(dc);
    DeleteDC(dc);
    return SRVERR_WRITE;
  }
  auto *job = new SRVPRINTJOB;
  job->dc = reinterpret_cast<uintptr_t>(dc);
  job->pages = 1;
  ++g_openJobs;
  *out = job;
  return 0;
#else
  (void)title;
  return SRVERR_NODEVICEINFO;
#endif
}

uint16_t SrvPrintStart(HWND host, HINSTANCE, const uint16_t *, SRVPRINTJOB **out) {
  return SrvPrintReportStart(host, 0, "", out);
}

int16_t SrvPrintPageBegin(SRVPRINTJOB *job) {
  if (!job || !job->dc) return SRVPRINT_FAILED;
#ifdef CVSRV_WITH_WIN
  HDC dc = reinterpret_cast<HDC>(job->dc);
  if (EndPage(dc) <= 0 || StartPage(dc) <= 0) return SRVPRINT_FAILED;
  ++job->pages;
  return 1;
#else
  return SRVPRINT_FAILED;
#endif
}

int16_t SrvPrintJobEnd(HWND, SRVPRINTJOB *job, int16_t status) {
  if (!job) return status;
  int16_t result = status;
#ifdef CVSRV_WITH_WIN
  HDC dc = reinterpret_cast<HDC>(job->dc);
  if (status < 0 || SrvInterruptRequested()) {
    AbortDoc(dc);
    if (status >= 0) result = SRVPRINT_FAILED;
  } else if (EndPage(dc) <= 0 || EndDoc(dc) <= 0) {
    AbortDoc(dc);
    result = SRVPRINT_FAILED;
  }
  DeleteDC(dc);
#endif
  delete job;
  --g_openJobs;
  return result;
}

uintptr_t SrvPrintJobDC(const SRVPRINTJOB *job) { return job ? job->dc : 0; }

int32_t SrvPrintJobPages(const SRVPRINTJOB *job) { return job ? job->pages : 0; }

int32_t SrvPrintJobsOpen(void) { return g_openJobs; }

} // extern "C"
