// cvhost sheet ranges FILE: lists a spreadsheet's named ranges as the
// host's range dialog shows them, through the transfer library's range
// scans (EXCELSCANFORRANGES for XLS, SHEETSCANFORRANGES for WKS, WK1, WKT
// and WT1, ScanNotebook for WB1): the whole sheet "(keine)" first, then each
// named range (for a notebook each page "[Seite] name" and named block) with
// its first and last cell.
//
// The range option of import (--range NAME|A1:C9) is resolved here too:
// a cell pair goes into the request as it is, a name is looked up in the
// file's list. A notebook's corners carry pages ("A:A1:C:B10", also
// "A:A1..C:B10"); its scan always runs, for the page names and styles the
// import needs, and stays in the request (its style table is freed with
// the request).
#include <cvhost/command.h>
#include <cvhost/frame.h>

#include <cvnrtran.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

bool isSpreadsheet(uint16_t type) { return type >= TFT_WB1 && type <= TFT_XLS; }

uint16_t scanRanges(TransferRequest *r) {
  if (r->fileType == TFT_WB1) return ScanNotebook(r);
  return r->fileType == TFT_XLS ? EXCELSCANFORRANGES(r) : SHEETSCANFORRANGES(r);
}

// The two corners of a range text: "A1:C9", for notebooks also with pages
// "A:A1:C:B10" (the middle colon splits) or "A:A1..C:B10". False when the
// text is no pair (then it names a range).
bool splitCorners(const std::string &range, bool notebook, std::string *a, std::string *b) {
  size_t dots = range.find("..");
  if (notebook && dots != std::string::npos) {
    *a = range.substr(0, dots);
    *b = range.substr(dots + 2);
    return true;
  }
  std::vector<size_t> colons;
  for (size_t i = 0; i < range.size(); ++i)
    if (range[i] == ':') colons.push_back(i);
  size_t at;
  if (colons.size() == 1)
    at = colons[0];
  else if (notebook && colons.size() == 3)
    at = colons[1];
  else
    return false;
  *a = range.substr(0, at);
  *b = range.substr(at + 1);
  return true;
}

// A range node by its name; a notebook's page also by the page's name
// alone (its node is "[Seite] name").
const RangeNode *findRange(const TransferRequest *r, const std::string &name) {
  const RangeNode *found = nullptr;
  for (const RangeNode *n = r->ranges ? r->ranges->next : nullptr; n; n = n->next) {
    std::string node = n->name;
    size_t space = node.find("] ");
    bool page = r->fileType == TFT_WB1 && !node.empty() && node[0] == '[' && space != std::string::npos;
    if (strcasecmp(n->name, name.c_str()) == 0 ||
        (page && strcasecmp(node.c_str() + space + 2, name.c_str()) == 0))
      found = n;
  }
  return found;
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
  const bool notebook = r->fileType == TFT_WB1;
  std::string a, b;
  const bool pair = !range.empty() && splitCorners(range, notebook, &a, &b);
  if (pair) {
    if (a.empty() || b.empty() || a.size() >= sizeof r->firstCell || b.size() >= sizeof r->lastCell) {
      *error = notebook ? "--range A1:C9 oder SEITE:A1:SEITE:C9 erwartet" : "--range A1:C9 erwartet";
      return 1;
    }
    std::snprintf(r->firstCell, sizeof r->firstCell, "%s", a.c_str());
    std::snprintf(r->lastCell, sizeof r->lastCell, "%s", b.c_str());
    // A notebook's scan keeps its page names and styles in the request and
    // turns page letters into page names; the corners given stay.
    if (!notebook) return 0;
  } else {
    r->firstCell[0] = r->lastCell[0] = 0;
  }
  // The whole sheet or a named range: ask the file, as the range dialog does.
  if (uint16_t rc = scanRanges(r)) {
    freeRanges(r);
    return rc;
  }
  if (!range.empty() && !pair) {
    const RangeNode *found = findRange(r, range);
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
  CvErrorSubject about(host, args.operand(0)); // errors name the file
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
    SrvFree(r->styleTable);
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
  SrvFree(r->styleTable);
  SrvFree(r);
  return CV_EXIT_OK;
}

} // namespace

CV_HOST_COMMAND_SPEC("sheet ranges",
                     "Benannte Bereiche einer Tabellenkalkulationsdatei (XLS, WKS, WK1, WKT, WT1)",
                     runSheetRanges, {.operands = "DATEI", .min = 1, .max = 1});
