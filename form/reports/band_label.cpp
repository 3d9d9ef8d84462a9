// The label texts of bands and the records per section of the record
// band. A label is built from string resources (each at most 79
// characters) into a buffer of BAND_LABEL_MAX bytes: every format is
// filled with snprintf into the buffer's size, so a long table or field
// name is cut, never written past the end. The group band's table name
// is abbreviated to 22 characters.
//
// Records per section: the regions in the record band tell the band how
// many records each section shows (notification 17, band_notify.cpp);
// without one the section shows one record.
#include "fmreport.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "tablelink.h"

#include <srv.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum : int { kStringMax = 80, kTableAbbrev = 22 };

std::string str(uint16_t id) {
  char buf[kStringMax] = {0};
  if (FMloadString(id, buf, sizeof buf) <= 0) return std::string();
  return buf;
}

std::string tableName(TABLELINK *link) {
  if (!link || !link->tableName) return std::string();
  std::string name = link->tableName;
  size_t slash = name.find_last_of("/\\:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  if (name.size() > kTableAbbrev) name = name.substr(0, kTableAbbrev);
  return name;
}

std::string fieldName(TABLELINK *link, uint16_t field) {
  char name[64] = {0};
  if (link && field) FMFIELDNAME(link, field, name);
  name[sizeof name - 1] = 0;
  return name;
}

std::string rangeText(double range) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", range);
  return buf;
}

void recordLabel(char *out, size_t size, int32_t n) {
  if (n == 0)
    std::snprintf(out, size, "%s", str(RMS_RECORD_ALL).c_str());
  else if (n == 1)
    std::snprintf(out, size, "%s", str(RMS_RECORD_ONE).c_str());
  else
    std::snprintf(out, size, str(RMS_RECORD_N).c_str(), static_cast<int>(n));
}

void groupLabel(char *out, size_t size, TABLELINK *link, uint16_t field, uint8_t groupKind, BANDVALUE v) {
  std::string t = tableName(link), f = fieldName(link, field);
  const char *tc = t.c_str(), *fc = f.c_str();
  switch (groupKind) {
  case GK_VALUE: std::snprintf(out, size, str(RMS_GROUP_VALUE).c_str(), tc, fc); break;
  case GK_RANGE:
    std::snprintf(out, size, str(RMS_GROUP_RANGE).c_str(), rangeText(v.range).c_str(), tc, fc);
    break;
  case GK_DATE: {
    std::string interval = v.count >= RM_INTERVAL_DAY && v.count <= RM_INTERVAL_YEAR
                               ? str(static_cast<uint16_t>(RMS_INTERVAL_FIRST + v.count))
                               : std::string();
    std::snprintf(out, size, str(RMS_GROUP_DATE).c_str(), interval.c_str(), tc, fc);
    break;
  }
  case GK_SHORT: std::snprintf(out, size, str(RMS_GROUP_SHORT).c_str(), int(v.count), tc, fc); break;
  case GK_CHARS: std::snprintf(out, size, str(RMS_GROUP_CHARS).c_str(), int(v.count), tc, fc); break;
  case GK_RECORDS: std::snprintf(out, size, str(RMS_GROUP_COUNT).c_str(), int(v.records)); break;
  case GK_LONG: std::snprintf(out, size, str(RMS_GROUP_LONG).c_str(), long(v.records), tc, fc); break;
  default: std::snprintf(out, size, "%s", str(RMS_GROUP).c_str()); break;
  }
}

} // namespace

void RMbandLabelText(char *out, size_t size, TABLELINK *link, uint16_t field, uint8_t kind, uint8_t groupKind,
                     BANDVALUE value) {
  if (!out || !size) return;
  out[0] = 0;
  switch (kind) {
  case BAND_KIND_RECORD: recordLabel(out, size, value.records); break;
  case BAND_KIND_PAGE: std::snprintf(out, size, "%s", str(RMS_PAGE).c_str()); break;
  case BAND_KIND_REPORT: std::snprintf(out, size, "%s", str(RMS_REPORT).c_str()); break;
  default: groupLabel(out, size, link, field, groupKind, value); break;
  }
  out[size - 1] = 0;
}

const char *RMbandLabel(FMBAND *band) {
  if (!band) return "";
  if (!band->label) {
    char text[BAND_LABEL_MAX];
    RMbandLabelText(text, sizeof text, band->groupLink, band->groupField, band->kind, band->groupKind,
                    band->value);
    size_t n = std::strlen(text) + 1;
    band->label = static_cast<char *>(SrvAlloc(n));
    if (!band->label) return "";
    std::memcpy(band->label, text, n);
  }
  return band->label;
}

void RMdropLabel(FMBAND *band) {
  if (!band) return;
  SrvFree(band->label);
  band->label = nullptr;
}

int32_t RMrecordsPerSection(FMBAND *recordBand, void *) {
  return recordBand && recordBand->value.records > 0 ? recordBand->value.records : 1;
}

int32_t RMtopStrip(const FMBAND *b) {
  FORMMGR *d = FOdocumentOf(b);
  if (!d || !(d->docFlags & DF_BANDLABELS) || (b->bandFlags & BNF_RUNBAND)) return 0;
  return (b->bandFlags & BNF_HEADER) || b->kind == BAND_KIND_RECORD ? BAND_LABEL_STRIP : 0;
}

int32_t RMbottomStrip(const FMBAND *b) {
  FORMMGR *d = FOdocumentOf(b);
  if (!d || !(d->docFlags & DF_BANDLABELS) || (b->bandFlags & BNF_RUNBAND)) return 0;
  return !(b->bandFlags & BNF_HEADER) || b->kind == BAND_KIND_RECORD ? BAND_LABEL_STRIP : 0;
}
