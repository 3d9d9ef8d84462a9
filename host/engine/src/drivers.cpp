/*
 * drivers.cpp - the registry of table drivers and the default forms of the
 * optional TableFile operations.
 */
#include "engine.h"

#include <cctype>

namespace kavro {

namespace {
// The list is built on the first call, so registerDriver also works while other static objects are
// still being initialised. Drivers keep their registration order, which is the order both searches
// below follow.
std::vector<std::unique_ptr<TableDriver>> &registry() {
  static std::vector<std::unique_ptr<TableDriver>> r;
  return r;
}
// Comparing the sizes first keeps both indexes in range. The casts to unsigned char are needed
// because toupper is undefined for negative char values.
bool equalNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
} // namespace

void registerDriver(std::unique_ptr<TableDriver> driver) { registry().push_back(std::move(driver)); }

// The first registered driver that accepts the type wins. The registry keeps ownership, and the
// pointer stays good when the vector grows because only the unique_ptr moves.
TableDriver *findDriverByName(const std::string &driverType) {
  for (auto &d : registry())
    if (d->accepts(driverType)) return d.get();
  return nullptr;
}

TableDriver *findDriverByExtension(const std::string &extension) {
  for (auto &d : registry())
    if (equalNoCase(extension, d->extension())) return d.get();
  return nullptr;
}

bool TableDriver::accepts(const std::string &driverType) const {
  std::string n = name();
  // The type must begin with the driver's name in any case. Trailing text is tolerated only for
  // ENG_DRV_ASCII, so its options may follow the name.
  return driverType.size() >= n.size() && equalNoCase(driverType.substr(0, n.size()), n) &&
         (driverType.size() == n.size() || n == ENG_DRV_ASCII);
}

ENGRESULT TableFile::records(std::vector<uint32_t> &out) {
  uint32_t n = recordCount();
  out.clear();
  out.reserve(n);
  for (uint32_t i = 1; i <= n; ++i) out.push_back(i);
  return ENGERR_NONE;
}

// Every record reaches fn with ENGERR_NONE. A record that read refuses ends the scan with that
// error instead of being handed over.
ENGRESULT TableFile::scanEntries(const EntryFn &fn) {
  return scan(
      [&](uint32_t recNo, const Row &row, bool deleted) { return fn(recNo, row, deleted, ENGERR_NONE); });
}

ENGRESULT TableFile::scan(const std::function<ENGRESULT(uint32_t, const Row &, bool)> &fn) {
  std::vector<uint32_t> ids;
  ENGRESULT r = records(ids);
  if (r) return r;
  Row row;
  for (uint32_t id : ids) {
    bool deleted = false;
    r = read(id, row, deleted);
    // Records deleted or gone since the numbers were collected are skipped; other errors end the
    // scan, as does a nonzero result from fn.
    if (r == ENGERR_RECDELETED || r == ENGERR_RECNOTFOUND) continue;
    if (r) return r;
    r = fn(id, row, deleted);
    if (r) return r;
  }
  return ENGERR_NONE;
}

ENGRESULT TableFile::readBlob(uint32_t recNo, uint16_t field, std::string &out) {
  Row row;
  bool deleted = false;
  ENGRESULT r = read(recNo, row, deleted);
  if (r) return r;
  // Field numbers start at 1: a four-field row accepts 1 to 4, and field 1 is row[0]. On failure
  // out is left untouched.
  if (field < 1 || field > row.size()) return ENGERR_INVALIDPARAM;
  out = row[field - 1].data;
  return ENGERR_NONE;
}

} // namespace kavro
