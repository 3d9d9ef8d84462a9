// The "DBASE" table driver; see dbf_driver.h.
#include "dbf_driver.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../engine.h"
#include <cvcalendar.h>
#include "dbf_replace.h"
#include "dbt_file.h"

namespace kavro::dbf {

ENGRESULT to_engine(const DbfStatus &st) {
  switch (st.code) {
  case DbfCode::ok: return ENGERR_NONE;
  case DbfCode::not_found: return ENGERR_NOSUCHTABLE;
  case DbfCode::io_error: return ENGERR_ACCESSREFUSED;
  case DbfCode::corrupt:
  case DbfCode::unsupported:
  case DbfCode::bad_memo: return ENGERR_INVALIDRECSTRUCT;
  case DbfCode::bad_name: return ENGERR_INVALIDFIELDNAME;
  case DbfCode::bad_field: return ENGERR_INVALIDFIELDTYPE;
  case DbfCode::bad_value: return ENGERR_INVALIDPARAM;
  case DbfCode::no_record: return ENGERR_RECNOTFOUND;
  case DbfCode::read_only: return ENGERR_NOTSUFFRIGHTS;
  case DbfCode::too_large: return ENGERR_TOOMANYFIELDS;
  case DbfCode::disk_full: return ENGERR_DISKFULL;
  case DbfCode::no_memo: return ENGERR_NOMEMOFILE;
  case DbfCode::foxpro: return ENGERR_FOXPROTABLE;
  case DbfCode::dbase7: return ENGERR_DBASE7TABLE;
  }
  return ENGERR_INVALIDPARAM;
}

namespace {

uint64_t get_le(const std::string &d, size_t n) {
  uint64_t u = 0;
  for (size_t i = 0; i < n && i < d.size(); ++i) u |= uint64_t(static_cast<unsigned char>(d[i])) << (8 * i);
  return u;
}

void put_le(std::string *d, uint64_t v, size_t n) {
  d->assign(n, '\0');
  for (size_t i = 0; i < n; ++i) (*d)[i] = char((v >> (8 * i)) & 0xFF);
}

double get_double(const std::string &d) {
  double v = 0;
  if (d.size() >= 8) std::memcpy(&v, d.data(), 8);
  return v;
}

// Physical type letter of a create request: the letter itself or the
// numbered dBASE types 0x0201.. (C, N, M, L, D, F).
char letter_of(uint16_t phys) {
  switch (phys) {
  case 'C':
  case 'N':
  case 'F':
  case 'D':
  case 'L':
  case 'M': return char(phys);
  case 0x0201: return 'C';
  case 0x0202: return 'N';
  case 0x0203: return 'M';
  case 0x0204: return 'L';
  case 0x0205: return 'D';
  case 0x0206: return 'F';
  default: return 0;
  }
}

FieldSpec spec_of(const DbfField &f) {
  FieldSpec s;
  s.name = f.name;
  s.physType = uint16_t(static_cast<unsigned char>(f.type));
  s.physSize = f.length;
  s.size = f.length;
  switch (f.type) {
  case 'C': s.type = ENG_FLD_ZSTRING; break;
  case 'N':
  case 'F':
    s.type = ENG_FLD_FLOAT;
    s.decimals = f.decimals;
    break;
  case 'D': s.type = ENG_FLD_DATE; break;
  case 'L': s.type = ENG_FLD_BOOL; break;
  case 'M':
    s.type = ENG_FLD_BLOB;
    s.subType = ENG_SUB_MEMO;
    break;
  }
  return s;
}

// Language driver ids of the header byte and the engine's language-driver
// names they stand for. A table's text is in its driver's primary code page,
// which the id names: 0x01 code page 437, 0x02 code page 850, 0x03 and 0x57
// Windows ANSI (1252), as other programs read the byte.
struct LdId {
  uint8_t id;
  const char *name;
};
constexpr LdId kLdIds[] = {
    {0x01, "ascii"}, {0x02, "intl"}, {0x03, "ANSI_INTL"}, {0x03, "ANSIINTL"}, {0x57, "ANSI_INTL"}};

// A table whose header names no known id (many programs write 0) reads in
// code page 850, the usual DOS page of such files. A new table without a
// named driver is written in the engine's default driver, ANSI: the text
// the system puts into it then needs no conversion and loses no character.
constexpr uint8_t kUnknownLdId = 0x02;
constexpr uint8_t kNewTableLdId = 0x03;

std::string ld_name_of(uint8_t id) {
  for (const LdId &l : kLdIds)
    if (l.id == id) return l.name;
  return ld_name_of(kUnknownLdId);
}

uint8_t ld_id_of(const std::string &name) {
  for (const LdId &l : kLdIds)
    if (strcasecmp(l.name, name.c_str()) == 0) return l.id;
  return kNewTableLdId;
}

// Whether the engine's record buffer of these fields (each field in its
// buffer width, then a blank flag per field) stays within its 16-bit size.
// The sum is taken in 32 bits: a table of 256 text fields of 255 bytes
// is a valid file whose buffer would need 65,792 bytes.
bool fits_record_buffer(const std::vector<FieldSpec> &fields) {
  uint32_t size = 0;
  for (const FieldSpec &f : fields) size += uint32_t(bufferLength(f)) + 1;
  return size <= 0xFFFF;
}

class DbfTable : public TableFile {
 public:
  DbfStatus open(const std::string &path, bool writable) {
    if (DbfStatus st = file_.open(path, writable); !st) return st;
    if (file_.has_memo_fields()) {
      if (DbfStatus st = memo_.open(memo_path(path), file_.memo_form(), writable); !st) {
        file_.close();
        if (st.code == DbfCode::not_found)
          return DbfStatus::fail(DbfCode::no_memo, path + ": the table has memo fields but no memo file");
        return st;
      }
    }
    for (const DbfField &f : file_.fields()) specs_.push_back(spec_of(f));
    if (!fits_record_buffer(specs_)) {
      close();
      return DbfStatus::fail(DbfCode::too_large, path + ": the record is too long for the engine");
    }
    return {};
  }

  void close() {
    specs_.clear();
    memo_.close();
    file_.close();
  }

  const std::vector<FieldSpec> &fields() const override { return specs_; }
  bool softDeletes() const override { return true; }
  uint16_t level() const override { return file_.header().version == kVersionIVMemo ? 4 : 3; }
  std::string ldName() const override { return ld_name_of(file_.header().language_id); }

  uint32_t recordCount() override {
    file_.refresh();
    return file_.record_count();
  }

  ENGRESULT read(uint32_t recNo, Row &row, bool &deleted) override {
    std::string raw;
    if (recNo > file_.record_count()) file_.refresh();
    if (DbfStatus st = file_.read_record(recNo, &raw); !st) return to_engine(st);
    deleted = raw[0] == kDeletedFlag;
    row.assign(file_.fields().size(), Value{});
    for (size_t i = 0; i < file_.fields().size(); ++i)
      if (ENGRESULT r = decode(raw, i, &row[i]); r != ENGERR_NONE) return r;
    return ENGERR_NONE;
  }

  ENGRESULT append(const Row &row, uint32_t &recNo) override {
    std::string raw = file_.blank_record();
    if (ENGRESULT r = encode(row, nullptr, &raw); r != ENGERR_NONE) return r;
    return to_engine(file_.append_record(raw, &recNo));
  }

  ENGRESULT write(uint32_t recNo, const Row &row) override {
    std::string old;
    if (recNo > file_.record_count()) file_.refresh();
    if (DbfStatus st = file_.read_record(recNo, &old); !st) return to_engine(st);
    std::string raw = old;
    if (ENGRESULT r = encode(row, &old, &raw); r != ENGERR_NONE) return r;
    return to_engine(file_.write_record(recNo, raw));
  }

  ENGRESULT remove(uint32_t recNo) override {
    if (recNo > file_.record_count()) file_.refresh();
    return to_engine(file_.set_deleted(recNo, true));
  }

  ENGRESULT undelete(uint32_t recNo) override {
    if (recNo > file_.record_count()) file_.refresh();
    return to_engine(file_.set_deleted(recNo, false));
  }

  uint64_t changeStamp() override {
    struct stat st;
    uint64_t h = 0;
    if (::stat(file_.path().c_str(), &st) == 0)
      h = uint64_t(st.st_mtim.tv_sec) * 1000000007ull + uint64_t(st.st_mtim.tv_nsec) +
          uint64_t(st.st_size) * 31;
    file_.refresh();
    return h ^ (uint64_t(file_.record_count()) << 40);
  }

  // A record copy appends in one batch: the header's count rises once,
  // after the records and memos are synced.
  ENGRESULT beginBatch() override { return to_engine(file_.begin_batch()); }
  ENGRESULT endBatch(bool commit) override {
    return to_engine(file_.end_batch(commit, memo_.is_open() ? memo_.fd() : -1));
  }

  ENGRESULT readBlob(uint32_t recNo, uint16_t field, std::string &out) override {
    out.clear();
    if (field < 1 || field > file_.fields().size()) return ENGERR_INVALIDPARAM;
    std::string raw;
    if (recNo > file_.record_count()) file_.refresh();
    if (DbfStatus st = file_.read_record(recNo, &raw); !st) return to_engine(st);
    Value v;
    if (ENGRESULT r = decode(raw, field - 1, &v); r != ENGERR_NONE) return r;
    out = std::move(v.data);
    return ENGERR_NONE;
  }

 private:
  ENGRESULT decode(const std::string &raw, size_t i, Value *v) {
    const DbfField &f = file_.fields()[i];
    v->blank = true;
    v->data.clear();
    switch (f.type) {
    case 'C': {
      std::string s = get_char(raw, f);
      if (!s.empty()) {
        v->blank = false;
        v->data = std::move(s);
      }
      return ENGERR_NONE;
    }
    case 'N':
    case 'F': {
      std::optional<double> d;
      if (DbfStatus st = get_number(raw, f, &d); !st) return to_engine(st);
      if (d) {
        v->blank = false;
        v->data.assign(8, '\0');
        std::memcpy(v->data.data(), &*d, 8);
      }
      return ENGERR_NONE;
    }
    case 'D': {
      std::optional<DbfDate> d;
      // A date field holding no valid date (some writers leave garbage
      // there) reads as blank rather than failing the whole record.
      if (DbfStatus st = get_date(raw, f, &d); st && d) {
        v->blank = false;
        put_le(&v->data, uint32_t(cvcal::toDays(d->year, d->month, d->day)), 4);
      }
      return ENGERR_NONE;
    }
    case 'L': {
      std::optional<bool> b = get_logical(raw, f);
      if (b) {
        v->blank = false;
        put_le(&v->data, *b ? 1 : 0, 2);
      }
      return ENGERR_NONE;
    }
    case 'M': {
      std::optional<uint32_t> block;
      if (DbfStatus st = get_memo_block(raw, f, &block); !st) return to_engine(st);
      if (!block) return ENGERR_NONE;
      if (DbfStatus st = memo_.read(*block, &v->data); !st) return to_engine(st);
      v->blank = v->data.empty();
      return ENGERR_NONE;
    }
    }
    return ENGERR_INVALIDFIELDTYPE;
  }

  // Fills raw from row; old (when rewriting) lets an unchanged memo keep
  // its blocks.
  ENGRESULT encode(const Row &row, const std::string *old, std::string *raw) {
    const auto &fields = file_.fields();
    (*raw)[0] = kLiveFlag;
    if (old) (*raw)[0] = (*old)[0];
    // Values are checked and placed first; memos are written only when
    // every other value fits, so a refused record leaves no memo behind.
    std::vector<size_t> memos;
    for (size_t i = 0; i < fields.size(); ++i) {
      const DbfField &f = fields[i];
      const Value &v = i < row.size() ? row[i] : Value{};
      if (f.type == 'M') {
        memos.push_back(i);
        continue;
      }
      if (v.blank) {
        blank_field(raw, f);
        continue;
      }
      switch (f.type) {
      case 'C': {
        // Text longer than the field is cut to its width, as in every
        // copy into a narrower field.
        std::string_view t(v.data);
        if (t.size() > f.length) t = t.substr(0, f.length);
        if (DbfStatus st = put_char(raw, f, t); !st) return to_engine(st);
        break;
      }
      case 'N':
      case 'F':
        if (v.data.size() < 8) return ENGERR_INVALIDPARAM;
        if (DbfStatus st = put_number(raw, f, get_double(v.data)); !st) return to_engine(st);
        break;
      case 'D': {
        int y, m, d;
        if (v.data.size() < 4 || !cvcal::fromDays(int32_t(get_le(v.data, 4)), y, m, d))
          return ENGERR_INVALIDPARAM;
        if (DbfStatus st = put_date(raw, f, DbfDate{y, m, d}); !st) return to_engine(st);
        break;
      }
      case 'L': put_logical(raw, f, get_le(v.data, 2) != 0); break;
      }
    }
    for (size_t i : memos) {
      const DbfField &f = fields[i];
      const Value &v = i < row.size() ? row[i] : Value{};
      if (v.blank || v.data.empty()) {
        put_memo_block(raw, f, std::nullopt);
        continue;
      }
      if (old) {
        std::optional<uint32_t> block;
        std::string text;
        if (get_memo_block(*old, f, &block) && block && memo_.read(*block, &text) && text == v.data) {
          put_memo_block(raw, f, block);
          continue;
        }
      }
      uint32_t block = 0;
      if (DbfStatus st = memo_.append(v.data, &block); !st) return to_engine(st);
      put_memo_block(raw, f, block);
    }
    return ENGERR_NONE;
  }

  DbfFile file_;
  DbtFile memo_;
  std::vector<FieldSpec> specs_;
};

} // namespace

ENGRESULT dbf_field_for(const FieldSpec &in, DbfField *out) {
  DbfField f;
  f.name = in.name;
  // A physical type may also come in the type word itself (descriptors
  // written for a dBASE table carry the letter or the numbered type there).
  char letter = letter_of(in.physType ? in.physType : in.type);
  uint16_t width = in.physSize ? in.physSize : in.size;
  if (letter) {
    f.type = letter;
    f.length = uint8_t(width > 255 ? 255 : width);
    f.decimals = uint8_t(in.decimals > 255 ? 255 : in.decimals);
    if (letter == 'N' || letter == 'F') {
      if (f.length == 0) f.length = 20;
    }
  } else {
    switch (in.type) {
    case ENG_FLD_ZSTRING:
      f.type = 'C';
      f.length = uint8_t(in.size > 255 ? 255 : in.size);
      break;
    case ENG_FLD_INT16:
    case ENG_FLD_UINT16:
      f.type = 'N';
      f.length = 6;
      break;
    case ENG_FLD_INT32:
    case ENG_FLD_UINT32:
      f.type = 'N';
      f.length = 11;
      break;
    case ENG_FLD_FLOAT:
    case ENG_FLD_FLOATIEEE:
      f.type = 'N';
      f.length = 20;
      f.decimals = in.subType == ENG_SUB_MONEY ? 2 : 4;
      break;
    case ENG_FLD_BCD: {
      unsigned places = in.decimals > 15 ? 15 : in.decimals;
      unsigned w = in.size + (places ? 2 : 1);
      f.type = 'N';
      f.length = uint8_t(w > kMaxNumLength ? kMaxNumLength : w);
      f.decimals = uint8_t(places + 2 > f.length ? 0 : places);
      break;
    }
    case ENG_FLD_DATE:
      f.type = 'D';
      f.length = 8;
      break;
    case ENG_FLD_BOOL:
      f.type = 'L';
      f.length = 1;
      break;
    case ENG_FLD_BLOB:
      if (in.subType != ENG_SUB_MEMO && in.subType != ENG_SUB_FMTMEMO && in.subType != 0)
        return ENGERR_INVALIDFIELDTYPE;
      f.type = 'M';
      f.length = 10;
      break;
    default: return ENGERR_INVALIDFIELDTYPE;
    }
  }
  *out = f;
  return ENGERR_NONE;
}

ENGRESULT DbfDriver::create(const TableSpec &spec, bool overwrite) {
  if (!overwrite && fileio::file_exists(spec.path)) return ENGERR_FILEEXISTS;
  DbfCreateSpec cs;
  cs.memo_form = spec.level >= 4 ? MemoForm::dbase4 : MemoForm::dbase3;
  cs.language_id = ld_id_of(spec.ldName);
  for (const FieldSpec &in : spec.fields) {
    DbfField f;
    if (ENGRESULT r = dbf_field_for(in, &f); r != ENGERR_NONE) return r;
    cs.fields.push_back(f);
  }
  if (cs.fields.empty()) return ENGERR_INVALIDRECSTRUCT;
  // A new table without a memo field leaves no stale memo file beside it.
  bool memo = false;
  for (const DbfField &f : cs.fields) memo = memo || f.type == 'M';
  DbfStatus st = DbfFile::create(spec.path, cs);
  if (!st) return to_engine(st);
  if (!memo) ::unlink(memo_path(spec.path).c_str());
  return ENGERR_NONE;
}

ENGRESULT DbfDriver::open(const std::string &path, const OpenOptions &options,
                          std::unique_ptr<TableFile> &out) {
  finish_replace(path);
  auto t = std::make_unique<DbfTable>();
  DbfStatus st = t->open(path, !options.readOnly);
  if (!st) {
    if (st.code == DbfCode::io_error && (errno == EACCES || errno == EROFS)) return ENGERR_ACCESSREFUSED;
    return to_engine(st);
  }
  out = std::move(t);
  return ENGERR_NONE;
}

ENGRESULT DbfDriver::remove(const std::string &path) {
  finish_replace(path);
  if (::unlink(path.c_str()) != 0) return errno == ENOENT ? ENGERR_NOSUCHTABLE : ENGERR_ACCESSREFUSED;
  ::unlink(memo_path(path).c_str());
  return ENGERR_NONE;
}

ENGRESULT DbfDriver::replace(const std::string &target, const std::string &source) {
  finish_replace(target);
  std::vector<FileMove> moves = {{memo_path(source), memo_path(target)},
                                 {productionIndexPath(source), productionIndexPath(target)},
                                 {source, target}};
  if (DbfStatus st = replace_files(target, moves); !st) return to_engine(st);
  ::unlink((source + ".LCK").c_str());
  return ENGERR_NONE;
}

bool DbfDriver::fieldNameOk(const std::string &name) const { return check_field_name(name, nullptr).ok(); }

ENGRESULT DbfDriver::toPhysical(const FLDDESC &logical, FLDDESC &physical) const {
  if (char letter = letter_of(logical.type); letter) {
    physical = logical; // already a dBASE descriptor
    return ENGERR_NONE;
  }
  FieldSpec in;
  in.type = logical.type;
  in.subType = logical.subType;
  in.size = logical.units1;
  in.decimals = logical.units2;
  DbfField f;
  if (ENGRESULT r = dbf_field_for(in, &f); r != ENGERR_NONE) return r;
  physical = logical;
  physical.type = uint16_t(static_cast<unsigned char>(f.type));
  physical.subType = 0;
  physical.units1 = f.length;
  physical.units2 = f.decimals;
  physical.length = f.length;
  return ENGERR_NONE;
}

ENGRESULT DbfDriver::toLogical(const FLDDESC &physical, FLDDESC &logical) const {
  char letter = letter_of(physical.type);
  if (!letter) {
    // Descriptors read in the engine's logical types (translation mode 2)
    // are logical already; those of a type dBASE has pass unchanged.
    FieldSpec in;
    in.type = physical.type;
    in.subType = physical.subType;
    in.size = physical.units1;
    in.decimals = physical.units2;
    DbfField f;
    if (physical.type == 0 || physical.type > ENG_FLD_LOCKINFO || dbf_field_for(in, &f) != ENGERR_NONE)
      return ENGERR_INVALIDFIELDTYPE;
    logical = physical;
    return ENGERR_NONE;
  }
  DbfField f;
  f.type = letter;
  f.length = uint8_t(physical.units1);
  f.decimals = uint8_t(physical.units2);
  FieldSpec s = spec_of(f);
  logical = physical;
  logical.type = s.type;
  logical.subType = s.subType;
  logical.units1 = s.size;
  logical.units2 = s.decimals;
  return ENGERR_NONE;
}

ENG_REGISTER_DRIVER(DbfDriver);

} // namespace kavro::dbf
