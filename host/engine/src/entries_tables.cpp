/*
 * entries_tables.cpp - creating, deleting and describing tables: table
 * descriptors turned into what each driver builds, temporary tables, dBASE index
 * files, index numbers and the drivers' field descriptors.
 *
 * Entries are kv_<entry> in namespace kavro (entries_internal.h declares
 * them all); helpers of this file only are file-local.
 */
#include "entries_internal.h"
#include "native_security.h"

namespace kavro {

namespace {

// Looks at the cursors of all sessions and compares paths as exact strings, so callers pass a path
// from the table path resolvers. Layer records are skipped because they are not Cursor objects and
// the cast would be invalid.
bool tableOpenHere(const std::string &path) {
  for (ENGLAYERHEAD *h : st().live) {
    if (h->kind != ENG_LAYER_BASE) continue;
    Cursor *c = static_cast<Cursor *>(h);
    if (c->table && c->table->path == path) return true;
  }
  return false;
}

// Copies the caller's descriptor into a TableSpec. The fixed-size names may fill their arrays
// without a terminator, hence strnlen throughout. On an error spec may be partly filled and is not
// to be used.
ENGRESULT specFromDesc(const ENGTABLEDESC *desc, TableSpec &spec) {
  /* No fields at all is checked against the driver by createTable. */
  if (!desc || (desc->fieldCount != 0 && !desc->fields)) return ENGERR_INVALIDPARAM;
  for (uint16_t i = 0; i < desc->fieldCount; ++i) {
    // Without a fieldOps array all fields are taken; with one, only the values 0 and 1 are
    // accepted.
    if (desc->fieldOps && desc->fieldOps[i] != 1 && desc->fieldOps[i] != 0) return ENGERR_INVALIDPARAM;
    const FLDDESC &d = desc->fields[i];
    FieldSpec f;
    f.name.assign(d.name, strnlen(d.name, sizeof d.name));
    f.type = d.type;
    f.subType = d.subType;
    f.size = d.units1;
    f.decimals = d.units2;
    // A BCD field given without a size gets 32.
    if (f.type == ENG_FLD_BCD && f.size == 0) f.size = 32;
    spec.fields.push_back(f);
  }
  for (uint16_t i = 0; desc->indexes && i < desc->indexCount; ++i) {
    const INDEXINFO &x = desc->indexes[i];
    IndexSpec ix;
    ix.name.assign(x.name, strnlen(x.name, sizeof x.name));
    ix.tag.assign(x.tagName, strnlen(x.tagName, sizeof x.tagName));
    ix.id = x.indexId;
    ix.primary = x.primary != 0;
    ix.unique = x.unique != 0;
    ix.descending = x.descending != 0;
    ix.caseInsensitive = x.caseInsensitive != 0;
    // keyFields is read up to 16 entries whatever the count says: with fldsInKey at 20, the first
    // 16 are used.
    for (uint16_t k = 0; k < x.fldsInKey && k < 16; ++k) ix.fields.push_back(x.keyFields[k]);
    ix.expression.assign(x.keyExp, strnlen(x.keyExp, sizeof x.keyExp));
    // An index needs key fields or an expression, as otherwise it would have nothing to sort by.
    if (ix.fields.empty() && ix.expression.empty()) return ENGERR_INVALIDPARAM;
    spec.indexes.push_back(ix);
  }
  const char *values = static_cast<const char *>(desc->optParamValues);
  for (uint16_t i = 0; desc->optParamDescs && i < desc->optParamCount; ++i) {
    const FLDDESC &o = desc->optParamDescs[i];
    std::string name(o.name, strnlen(o.name, sizeof o.name));
    // Option values share one block, each at its descriptor's offset. The value ends at a zero
    // byte or at the given length, with 32 standing in for length 0: offset 64 and length 0 reads
    // at most bytes 64 to 95.
    std::string value =
        values ? std::string(values + o.offset, strnlen(values + o.offset, o.length ? o.length : 32))
               : std::string();
    std::string up;
    for (unsigned char ch : name) up += static_cast<char>(upper1252(ch));
    if (up == ENG_OPT_LEVEL)
      spec.level = static_cast<uint16_t>(std::atoi(value.c_str()));
    else if (up == ENG_OPT_LANGDRIVER)
      spec.ldName = value;
    else
      return ENGERR_INVALIDOPTION;
  }
  // An unknown language driver is refused here, before any file is touched.
  if (!spec.ldName.empty() && !ldByName(spec.ldName)) return ENGERR_INVALIDOPTION;
  spec.password.assign(desc->password, strnlen(desc->password, sizeof desc->password));
  if (desc->vchks) spec.checks.assign(desc->vchks, desc->vchks + desc->vchkCount);
  return ENGERR_NONE;
}

// Settles the path and driver, makes every check and only then lets the driver write. db is only
// checked; the table goes into dir, which lets temporary tables live outside the database. pathOut
// and driverOut are set on success alone.
ENGRESULT createTable(ENGDB db, bool overwrite, const ENGTABLEDESC *desc, const std::string &dir,
                      std::string &pathOut, TableDriver *&driverOut) {
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  TableSpec spec;
  ENGRESULT r = specFromDesc(desc, spec);
  if (r) return r;
  std::string name(desc->tableName, strnlen(desc->tableName, sizeof desc->tableName));
  std::string dtype(desc->driverType, strnlen(desc->driverType, sizeof desc->driverType));
  if (name.empty()) return ENGERR_INVALIDPARAM;
  TableDriver *driver = nullptr;
  std::string path = resolveTablePath(dir, name, dtype, &driver);
  if (!driver) return ENGERR_INVALIDPARAM;
  /* A text file may start without fields: its layout is set on a cursor. */
  if (spec.fields.empty() && std::string(driver->name()) != ENG_DRV_ASCII) return ENGERR_INVALIDPARAM;
  if (ENGRESULT sr = checkSecuritySpec(spec, *driver)) return sr;
  // Refused even when overwriting, since a live cursor still works on the file.
  if (tableOpenHere(path)) return ENGERR_FILELOCKED;
  spec.path = path;
  spec.driverType = dtype.empty() ? driver->name() : dtype;
  r = driver->create(spec, overwrite);
  if (r) return r;
  if (std::string(driver->name()) == ENG_DRV_DBASE) {
    std::error_code ec;
    // Removes an index file left by an earlier table of this name. With the error code form, a
    // missing file raises no exception.
    fs::remove(productionIndexPath(path), ec);
    r = createProductionIndex(path, spec.fields, spec.indexes);
    if (r) {
      // Takes the new table away again, so that a failed call does not leave a table without its
      // indexes.
      driver->remove(path);
      return r;
    }
  }
  pathOut = path;
  driverOut = driver;
  return ENGERR_NONE;
}

} // namespace

ENGRESULT kv_EngOpenIndexFile(ENGCUR c, const char *name, uint16_t) {
  CURSOR_ENTRY(EngOpenIndexFile, c);
  Cursor *b = baseOf(c);
  if (!b || !b->table) return ENGERR_INVALIDHNDL;
  if (!name || !*name) return ENGERR_INVALIDPARAM;
  if (!isDbase(*b->table)) return ENGERR_NOTSUPPORTED;
  return openIndexFile(*b->table, name);
}

ENGRESULT kv_EngCloseIndexFile(ENGCUR c, const char *name, uint16_t) {
  CURSOR_ENTRY(EngCloseIndexFile, c);
  Cursor *b = baseOf(c);
  if (!b || !b->table) return ENGERR_INVALIDHNDL;
  if (!name || !*name) return ENGERR_INVALIDPARAM;
  Table &t = *b->table;
  /* An index file in use by a cursor stays open. */
  for (ENGLAYERHEAD *h : st().live) {
    if (h->kind != ENG_LAYER_BASE) continue;
    Cursor *x = static_cast<Cursor *>(h);
    if (x->table.get() != &t || x->indexNo < 0) continue;
    for (size_t i = static_cast<size_t>(x->indexNo); i < t.indexes.size(); ++i)
      if (sameIndexName(t.indexes[i].name, name)) return ENGERR_NOTINSTATE;
  }
  return closeIndexFile(t, name);
}

// The path and driver that createTable reports are needed only for temporary tables and are
// dropped here.
ENGRESULT kv_EngCreateTable(ENGDB db, uint16_t overwrite, const ENGTABLEDESC *desc) {
  ENTRY(EngCreateTable);
  std::string path;
  TableDriver *driver = nullptr;
  return createTable(db, overwrite != 0, desc, databaseDir(db), path, driver);
}

// A table open in any session is refused. For dBASE the production index and the lock file go only
// after the table itself is removed; failures there are ignored, and the result is the driver's.
ENGRESULT kv_EngDeleteTable(ENGDB db, const char *table, const char *driverType) {
  ENTRY(EngDeleteTable);
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  if (!table || !*table) return ENGERR_INVALIDPARAM;
  TableDriver *driver = nullptr;
  std::string path = resolveExistingTablePath(databaseDir(db), table, str(driverType), &driver);
  if (!driver) return ENGERR_NOSUCHTABLE;
  if (tableOpenHere(path)) return ENGERR_FILELOCKED;
  ENGRESULT r = driver->remove(path);
  if (r == ENGERR_NONE && std::string(driver->name()) == ENG_DRV_DBASE) {
    std::error_code ec;
    fs::remove(productionIndexPath(path), ec);
    fs::remove(path + ".LCK", ec);
  }
  return r;
}

ENGRESULT kv_EngReplaceTable(ENGDB db, const char *table, const char *source, const char *driverType) {
  ENTRY(EngReplaceTable);
  if (!knownDb(db)) return ENGERR_INVALIDHNDL;
  if (!table || !*table || !source || !*source) return ENGERR_INVALIDPARAM;
  TableDriver *driver = nullptr, *sourceDriver = nullptr;
  std::string path = resolveTablePath(databaseDir(db), table, str(driverType), &driver);
  std::string from = resolveTablePath(databaseDir(db), source, str(driverType), &sourceDriver);
  // Both names must resolve to the same driver, as one driver carries out the replacement.
  if (!driver || driver != sourceDriver) return ENGERR_NOSUCHTABLE;
  if (tableOpenHere(from)) return ENGERR_FILELOCKED;
  // The source must be closed, but the target may be open: replaceTable is told so by the last
  // argument.
  return replaceTable(*driver, path, from, st().current, tableOpenHere(path));
}

// Works on a copy of the descriptor, so the caller's table name stays unchanged.
ENGRESULT kv_EngCreateTempTable(ENGDB db, const ENGTABLEDESC *desc, ENGCUR *cur) {
  ENTRY(EngCreateTempTable);
  if (!desc || !cur) return ENGERR_INVALIDPARAM;
  ENGTABLEDESC d = *desc;
  std::string dir = temporaryDir();
  std::string base(desc->tableName, strnlen(desc->tableName, sizeof desc->tableName));
  // Keeps only the bare name, so a folder in the caller's name cannot move the table out of the
  // temporary folder.
  base = fs::path(base.empty() ? "TEMP" : base).stem().string();
  // Process id and counter keep names apart: process 412 making its third table from ORDERS.DB
  // gets kv412_3_ORDERS.
  std::string name = "kv" + std::to_string(getpid()) + "_" + std::to_string(++st().tempCounter) + "_" + base;
  std::memset(d.tableName, 0, sizeof d.tableName);
  // A long name loses its end, not the unique front, and the zeroed last byte keeps it terminated.
  std::strncpy(d.tableName, name.c_str(), sizeof d.tableName - 1);
  std::string path;
  TableDriver *driver = nullptr;
  ENGRESULT r = createTable(db, true, &d, dir, path, driver);
  if (r) return r;
  return openTemporaryCursor(path, driver->name(), driver, cur);
}

// Finds the first index that fits and answers its place in the table's list counted from 1, so the
// first index is 1.
ENGRESULT kv_EngIndexNumber(ENGCUR c, const char *name, const char *tag, uint16_t id, uint16_t *number) {
  CURSOR_ENTRY(EngIndexNumber, c);
  Cursor *b = baseOf(c);
  if (!b || !number) return ENGERR_INVALIDPARAM;
  const auto &ix = b->table->indexes;
  std::string n = str(name), g = str(tag);
  for (size_t i = 0; i < ix.size(); ++i) {
    auto eq = [](const std::string &a, const std::string &x) {
      if (a.size() != x.size()) return false;
      for (size_t k = 0; k < a.size(); ++k)
        if (upper1252(static_cast<unsigned char>(a[k])) != upper1252(static_cast<unsigned char>(x[k])))
          return false;
      return true;
    };
    // A tag decides first, narrowed by the name if one is given. Without a tag the name decides,
    // and id counts only when both are empty. With tag BYNAME and no name, the tag alone selects
    // and id is ignored.
    bool match = !g.empty()   ? eq(ix[i].tag, g) && (n.empty() || sameIndexName(ix[i].name, n))
                 : !n.empty() ? eq(ix[i].name, n) || (ix[i].tag.empty() && sameIndexName(ix[i].name, n))
                              : (ix[i].id == id);
    if (match) {
      *number = static_cast<uint16_t>(i + 1);
      return ENGERR_NONE;
    }
  }
  return ENGERR_NOSUCHINDEX;
}

ENGRESULT kv_EngLogicalFieldDesc(FLDDESC *desc, const char *driverType) {
  ENTRY(EngLogicalFieldDesc);
  if (!desc) return ENGERR_INVALIDPARAM;
  TableDriver *d = findDriverByName(str(driverType).empty() ? ENG_DRV_NATIVE : str(driverType));
  if (!d) return ENGERR_INVALIDPARAM;
  // Converts into a separate descriptor, so the caller's stays as it was if the driver refuses.
  FLDDESC out;
  ENGRESULT r = d->toLogical(*desc, out);
  if (r) return r;
  *desc = out;
  return ENGERR_NONE;
}

// Converts by way of the logical form. An empty driver name means that side is already logical, so
// two empty names give a plain copy. On a failure the descriptors already converted remain in the
// output.
ENGRESULT kv_EngConvertFieldDescs(const char *fromDriver, const char *toDriver, uint16_t count,
                                  const FLDDESC *from, FLDDESC *to) {
  ENTRY(EngConvertFieldDescs);
  if (count && (!from || !to)) return ENGERR_INVALIDPARAM;
  TableDriver *fd = str(fromDriver).empty() ? nullptr : findDriverByName(str(fromDriver));
  TableDriver *td = str(toDriver).empty() ? nullptr : findDriverByName(str(toDriver));
  if ((!str(fromDriver).empty() && !fd) || (!str(toDriver).empty() && !td)) return ENGERR_INVALIDPARAM;
  /* Into a text layout the offset is the field's column in the line: the
   * fields follow one another, each as wide as its text. */
  const bool textColumns = td && std::string(td->name()) == ENG_DRV_ASCII;
  uint32_t column = 0;
  for (uint16_t i = 0; i < count; ++i) {
    FLDDESC logical = from[i];
    if (fd) {
      ENGRESULT r = fd->toLogical(from[i], logical);
      if (r) return r;
    }
    FLDDESC out = logical;
    if (td) {
      ENGRESULT r = td->toPhysical(logical, out);
      if (r) return r;
    }
    if (textColumns) {
      // Widths 10, 8 and 5 give offsets 0, 10 and 18. The running column has 32 bits, so an offset
      // past 65535 stays at that limit instead of wrapping round.
      out.offset = static_cast<uint16_t>(std::min<uint32_t>(column, 0xFFFF));
      column += out.length;
    }
    to[i] = out;
  }
  return ENGERR_NONE;
}

} // namespace kavro
