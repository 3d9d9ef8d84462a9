// What cvhost's form commands do for reports: form new --kind report
// --table T --group FIELD adds a group pair per --group (outermost first)
// grouped on the field; form show prints each band's kind, pair, grouping
// and sort list; and the demo renders a report on KUNDEN grouped by Ort.
#include "form_engine.h"

#include <cvhost/command.h>

#include <cvwform.h>
#include <fmerrors.h>
#include <fmreport.h>
#include <tablelink.h>

#include <cstdlib>
#include <string>

namespace {

const char *kindName(const FMBAND *b) {
  switch (b->kind) {
  case BAND_KIND_RECORD: return "Datensatzbereich";
  case BAND_KIND_PAGE: return "Seitenbereich";
  case BAND_KIND_GROUP: return "Gruppenbereich";
  default: return "Reportbereich";
  }
}

std::string fieldOf(TABLELINK *link, uint16_t field) {
  char name[64] = {0};
  if (link && field) FMFIELDNAME(link, field, name);
  return std::string(link && link->tableName ? link->tableName : "?") + ":" + name;
}

std::string grouping(const FMBAND *b) {
  if (b->groupKind == GK_RECORDS) return "alle " + std::to_string(b->value.records) + " Datens\xE4tze";
  std::string s = "nach " + fieldOf(b->groupLink, b->groupField);
  switch (b->groupKind) {
  case GK_VALUE: return s;
  case GK_RANGE: return s + ", Bereiche von " + std::to_string(b->value.range);
  case GK_LONG: return s + ", Bereiche von " + std::to_string(b->value.records);
  case GK_CHARS: return s + ", erste " + std::to_string(b->value.count) + " Zeichen";
  default: return s + ", Intervall " + std::to_string(b->value.count);
  }
}

} // namespace

int cvAddReportGroups(CvHost &host, const CvArgs &args, FORMMGR *doc) {
  for (const std::string &field : args.all("group")) {
    FMBAND *header = RMCREATEBAND(doc, 1);
    if (!header) return host.fail(doc->dataModel ? uint16_t(SRVERR_NOMEM) : uint16_t(FMERR_NOGROUPTABLE));
    // The pair just made is the innermost: later --group options go inside it.
    if (uint16_t e = RMsetGroupFieldByName(header, cvAnsiOf(field).c_str())) return host.fail(e, field);
  }
  return CV_EXIT_OK;
}

void cvPrintBand(CvHost &host, void *o, int depth) {
  if (!RMisBand(o)) return;
  auto *b = static_cast<FMBAND *>(o);
  std::string pad(4 + 2 * depth, ' ');
  std::string line = pad + "Abschnitt: " + kindName(b);
  if (b->kind != BAND_KIND_RECORD) line += (b->bandFlags & BNF_HEADER) ? ", Kopf" : ", Fu\xDF";
  if (b->partner && b->partner != b)
    line += ", Partner \"" + std::string(Rs2GetObjectName(b->partner)) + "\"";
  line += ", Beschriftung \"" + std::string(RMbandLabel(b)) + "\"";
  host.outAnsi(line.c_str());
  if (b->kind == BAND_KIND_GROUP) host.outAnsi((pad + "Gruppe: " + grouping(b)).c_str());
  if (b->kind == BAND_KIND_RECORD && b->sortList) {
    std::string sort = pad + "Sortierung:";
    for (uint16_t i = 0; i < b->sortList->count; ++i) {
      const FIELDREF &f = b->sortList->entries[i];
      sort += std::string(i ? ", " : " ") + (f.sortDescending ? "- " : "+ ") + fieldOf(f.link, f.field);
    }
    host.outAnsi(sort.c_str());
  }
}

namespace {

// Demo: a report on KUNDEN grouped by Ort, rendered in design mode with
// its band labels into docs/report-design.png.
int demoReportDesign(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/kunden-report.rsl", png = dir + "/report-design.png";
  std::vector<std::vector<std::string>> steps = {
      {"form", "new", file, "--kind", "report", "--table", "KUNDEN", "--group", "Ort"},
      {"form", "show", file},
      {"form", "render", file, "--png", png},
  };
  return cvRunCommands(host, steps);
}

} // namespace

CV_DEMO_STEP(850, "Reports: ein Report auf KUNDEN mit einer Gruppe nach Ort im Entwurf als Bild",
             demoReportDesign);
