// What cvhost's print commands (form print, report print) share: the page
// range of --pages N-M (N-, -M and N alone too), the question before an
// existing PDF is replaced, and the end of a print job as the command
// reports it.
#pragma once

#include "form_engine.h"

#include <cvhost/command.h>

#include <fmerrors.h>
#include <srvprint.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// A page range: first 1.., last 0 = to the end.
struct CvPageRange {
  int32_t first = 1;
  int32_t last = 0;
};

// Parses "N-M", "N-", "-M" or "N"; false for anything else, for pages
// below 1 or beyond 2147483647, or for M below N.
inline bool cvParsePageRange(const std::string &text, CvPageRange *out) {
  auto number = [](const std::string &s, int32_t *v) {
    if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    long long n = std::strtoll(s.c_str(), nullptr, 10);
    if (n < 1 || n > 2147483647LL) return false;
    *v = int32_t(n);
    return true;
  };
  CvPageRange r;
  size_t dash = text.find('-');
  if (dash == std::string::npos) {
    if (!number(text, &r.first)) return false;
    r.last = r.first;
  } else {
    std::string a = text.substr(0, dash), b = text.substr(dash + 1);
    if (a.empty() && b.empty()) return false;
    if (!a.empty() && !number(a, &r.first)) return false;
    if (!b.empty() && !number(b, &r.last)) return false;
    if (r.last && r.last < r.first) return false;
  }
  *out = r;
  return true;
}

// The range of --pages, or the whole document; the usage code when the
// value is not a range.
inline int cvPagesArg(CvHost &host, const CvArgs &args, CvPageRange *out) {
  *out = CvPageRange{};
  if (!args.has("pages")) return CV_EXIT_OK;
  if (!cvParsePageRange(args.get("pages"), out))
    return host.wrongArgs("--pages erwartet einen Seitenbereich wie 2-5, 3- oder 4");
  return CV_EXIT_OK;
}

// The end of a print: the PDF's name on success; a cancel says so; every
// other failure has been posted (and is shown) or is shown here.
inline int cvPrintResult(CvHost &host, uint16_t result, const std::string &pdf) {
  if (result == FMERR_CANCELLED || result == FMERR_STOPPED || SrvInterruptRequested()) {
    host.showPendingErrors();
    host.out("Abgebrochen: es wurde keine PDF-Datei geschrieben.");
    return CV_EXIT_FAILURE;
  }
  int printed = host.errorsPrinted();
  int shown = host.showPendingErrors();
  if (result) {
    if (host.errorsPrinted() == printed) host.fail(result, pdf);
    return CV_EXIT_FAILURE;
  }
  if (shown) return shown;
  host.out("PDF: " + pdf);
  return CV_EXIT_OK;
}
