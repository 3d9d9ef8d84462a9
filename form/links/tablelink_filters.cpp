// The field filters a link keeps as stored texts (records 55 of the data
// model, datamodel.h) until the filter layer compiles them: one text per
// field, with the field count of the filter it was written for.
//
// The block (TABLELINK filterRecords, filterRecordsSize bytes) holds one
// entry per filtered field in ascending field order: a 16-bit entry length
// (the record's size + 2), then the record as written: size (text length
// + 7), field count, field number, text with terminator. It never passes
// 65,535 bytes.
//
// Errors: FMERR_READ for a field number of 0 or above the field count (a
// record that names no field of its filter), FMERR_NOMEM, and FMERR_NOTHING
// for a null link or text or a block that would grow too large.
#include "datamodel.h"

#include "srv.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <win/le.h>

namespace {

struct StoredFilter {
  uint16_t fieldCount;
  std::string text;
};
using FilterMap = std::map<uint16_t, StoredFilter>;

FilterMap parse(const TABLELINK *l) {
  FilterMap m;
  for (const uint8_t *p = l->filterRecords, *end = p + l->filterRecordsSize; p && p + 8 <= end;) {
    uint16_t entry = CvGetLe16(p);
    if (entry < 9 || p + entry > end) break;
    const char *text = reinterpret_cast<const char *>(p + 8);
    m[CvGetLe16(p + 6)] = StoredFilter{CvGetLe16(p + 4), std::string(text, strnlen(text, entry - 8))};
    p += entry;
  }
  return m;
}

uint16_t store(TABLELINK *l, const FilterMap &m) {
  std::string b;
  for (const auto &[field, f] : m) {
    uint16_t size = static_cast<uint16_t>(f.text.size() + 7);
    CvAppendLe16(b, static_cast<uint16_t>(size + 2));
    CvAppendLe16(b, size);
    CvAppendLe16(b, f.fieldCount);
    CvAppendLe16(b, field);
    b.append(f.text.c_str(), f.text.size() + 1);
  }
  if (b.size() > 0xFFFF) return FMERR_NOTHING;
  uint8_t *copy = nullptr;
  if (!b.empty()) {
    copy = static_cast<uint8_t *>(SrvAlloc(b.size()));
    if (!copy) return FMERR_NOMEM;
    std::memcpy(copy, b.data(), b.size());
  }
  SrvFree(l->filterRecords);
  l->filterRecords = copy;
  l->filterRecordsSize = static_cast<uint16_t>(b.size());
  return 0;
}

} // namespace

extern "C" {

uint16_t FMsetStoredFilterText(TABLELINK *link, uint16_t fieldCount, uint16_t field, const char *text) {
  if (!link || !text) return FMERR_NOTHING;
  if (field < 1 || field > fieldCount) return FMERR_READ;
  FilterMap m = parse(link);
  if (*text)
    m[field] = StoredFilter{fieldCount, text};
  else
    m.erase(field);
  return store(link, m);
}

const char *FMstoredFilterText(const TABLELINK *link, uint16_t field) {
  if (!link) return nullptr;
  for (const uint8_t *p = link->filterRecords, *end = p + link->filterRecordsSize; p && p + 8 <= end;) {
    uint16_t entry = CvGetLe16(p);
    if (entry < 9 || p + entry > end) break;
    if (CvGetLe16(p + 6) == field) return reinterpret_cast<const char *>(p + 8);
    p += entry;
  }
  return nullptr;
}

int FMenumStoredFilters(const TABLELINK *link, FMFILTERTEXTPROC callback, void *data) {
  if (!link || !callback) return 0;
  for (const auto &[field, f] : parse(link))
    if (int r = callback(data, f.fieldCount, field, f.text.c_str())) return r;
  return 0;
}

} // extern "C"
