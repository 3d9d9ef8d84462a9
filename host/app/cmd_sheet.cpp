// cvhost sheet ranges FILE: lists a spreadsheet's named ranges as the
// host's range dialog shows them, through the transfer library's range
// scans (EXCELSCANFORRANGES for XLS, SHEETSCANFORRANGES for WKS, WK1, WKT
// and WT1): the whole sheet "(keine)" first, then each named range with its
// first and last cell.
//
// The range option of import (--range NAME|A1:C9) is resolved here too:
// a cell pair goes into the request as it is, a name is looked up in the
// file's list.
#include <cvhost/command.h>
#include <cvhost/frame.h>

#include <cvnrtran.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

bool isSpreadsheet(uint16_t type) { return type >= TFT_WT1 && type <= TFT_XLS; }

uint16_t scanRanges(TransferRequest *r) {
  return r->fileType == TFT_XLS ? EXCELSCANFORRANGES(r) : SHEETSCANFORRANGES(r);
}

void freeRanges(TransferRequest *r) {
  uint16_t silent = r->silent;
  r->silent = 1; // no range dialog to clear
  CLEANUPLINKEDLIST(nullptr, r);
  r->silent = silent;
}

} // namespace

// Puts the range of an import into the request: "" leaves it to the scan
// of the whole sheet, "A1:C9" names the corners, anything else is the name
// of a range of the file. Answers 0, the scan's code (posted), or 1 with a
// message in *error for a name the file does not have or a malformed pair.
int cvSheetApplyRange(TransferRequest *r, const std::string &range, std::string *error) {
  if (!isSpreadsheet(r->fileType)) {
    if (!range.empty()) {
      *error = "--range nur bei Tabellenkalkulationsdateien";
      return 1;
    }
    return 0;
  }
  size_t colon = range.find(':');
  if (!range.empty() && colon != std::string::npos) {
    std::string a = range.substr(0, colon), b = range.substr(colon + 1);
    if (a.empty() || b.empty() || a.size() >= sizeof r->firstCell || b.size() >= sizeof r->lastCell) {
      *error = "--range A1:C9 erwartet";
      return 1;
    }
    std::snprintf(r->firstCell, sizeof r->firstCell, "%s", a.c_str());
    std::snprintf(r->lastCell, sizeof r->lastCell, "%s", b.c_str());
    return 0;
  }
  // The whole sheet or a named range: ask the file, as the range dialog does.
  r->firstCell[0] = r->lastCell[0] = 0;
  if (uint16_t rc = scanRanges(r)) {
    freeRanges(r);
    return rc;
  }
  if (!range.empty()) {
    const RangeNode *found = nullptr;
    for (const RangeNode *n = r->ranges ? r->ranges->next : nullptr; n; n = n->next)
      if (strcasecmp(n->name, range.c_str()) == 0) found = n;
    if (!found) {
      freeRanges(r);
      *error = "Bereich " + cvToUtf8(range) + " nicht in der Datei";
      return 1;
    }
    std::snprintf(r->firstCell, sizeof r->firstCell, "%s", found->firstCell);
    std::snprintf(r->lastCell, sizeof r->lastCell, "%s", found->lastCell);
  }
  freeRanges(r);
  return 0;
}

namespace {

int runSheetRanges(CvHost &host, const CvArgs &args) {
  std::string file, error;
  if (!cvAnsiName(args.operand(0), &file, &error)) return host.wrongArgs(error);
  HWND frame = host.frameWindow();
  uint16_t owner = uint16_t(reinterpret_cast<uintptr_t>(frame));
  VOLTANEENTRY(owner, 0, 0, nullptr);
  TransferRequest *r = nullptr;
  if (!INITIALIZESTRUCTURE(owner, &r, 0)) return host.showPendingErrors();
  r->ownerWindow = owner;
  r->errorContext = SrvErrorContextOf(frame);
  r->silent = 1;
  if (file.size() >= sizeof r->fileName) {
    SrvFree(r);
    return host.wrongArgs("Name zu lang");
  }
  std::snprintf(r->fileName, sizeof r->fileName, "%s", file.c_str());
  FILETYPEBYNAME(r);
  if (!isSpreadsheet(r->fileType)) {
    SrvFree(r);
    return host.wrongArgs("keine Tabellenkalkulationsdatei (XLS, WKS, WK1, WKT, WT1)");
  }
  uint16_t rc = scanRanges(r);
  if (rc) {
    freeRanges(r);
    SrvFree(r);
    int shown = host.showPendingErrors();
    return shown == CV_EXIT_OK ? host.fail(rc) : shown;
  }
  if (!r->ranges) {
    // A sheet whose index names no NAME record has no list at all.
    std::string line = std::string("(keine) ") + r->firstCell + ":" + r->lastCell;
    host.outAnsi(line.c_str());
  }
  for (const RangeNode *n = r->ranges; n; n = n->next) {
    std::string line = std::string(n->name) + " " + n->firstCell + ":" + n->lastCell;
    host.outAnsi(line.c_str());
  }
  freeRanges(r);
  SrvFree(r);
  return CV_EXIT_OK;
}

} // namespace

CV_HOST_COMMAND_SPEC("sheet ranges",
                     "Benannte Bereiche einer Tabellenkalkulationsdatei (XLS, WKS, WK1, WKT, WT1)",
                     runSheetRanges, {.operands = "DATEI", .min = 1, .max = 1});
