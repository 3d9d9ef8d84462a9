// The "DBASE" table driver: dBASE III/IV .DBF tables with .DBT memos,
// seen through the engine's driver interface.
//
// Field types map to the engine's logical types as
//   C -> text (width), N and F -> number (width, decimals), D -> date,
//   L -> logical, M -> memo blob;
// and back from the engine's types when a table is created:
//   text -> C, short -> N 6, long -> N 11, number -> N 20.4 (money 20.2),
//   BCD -> N with its precision and places, date -> D, logical -> L,
//   memo and formatted memo -> M; other types are refused.
// Field names are at most 10 characters, a letter first, then letters,
// digits and '_', upper-cased on create; others are refused with
// ENGERR_INVALIDFIELDNAME. Text goes through unchanged, in the primary code
// page of the language driver the header's id names (850 when it names no
// known one); a new table without a named driver gets the engine's default
// driver, ANSI (1252). Deleting marks a record with '*'; undelete
// clears it.
#pragma once

#include <memory>
#include <string>

#include "../driver.h"
#include "dbf_file.h"

namespace kavro::dbf {

// Engine result code of a file-layer status.
ENGRESULT to_engine(const DbfStatus &st);

class DbfDriver : public TableDriver {
 public:
  const char *name() const override { return ENG_DRV_DBASE; }
  const char *extension() const override { return "DBF"; }
  ENGRESULT create(const TableSpec &spec, bool overwrite) override;
  ENGRESULT open(const std::string &path, const OpenOptions &options,
                 std::unique_ptr<TableFile> &out) override;
  ENGRESULT remove(const std::string &path) override;
  // The .DBF, its .DBT and its production index go together through a
  // journal (dbf_replace.h); open finishes a replacement a killed process
  // left.
  ENGRESULT replace(const std::string &target, const std::string &source) override;
  bool fieldNameOk(const std::string &name) const override;
  ENGRESULT toPhysical(const FLDDESC &logical, FLDDESC &physical) const override;
  ENGRESULT toLogical(const FLDDESC &physical, FLDDESC &logical) const override;
};

// The dBASE field a create gets for an engine field (physical type given
// as the type letter or as 0x0201.. C, N, M, L, D, F, in the physical or in
// the type word; else the logical type).
ENGRESULT dbf_field_for(const FieldSpec &in, DbfField *out);

} // namespace kavro::dbf
