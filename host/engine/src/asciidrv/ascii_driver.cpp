// The text driver "ASCIIDRV"; see ascii_driver.h.
#include "ascii_driver.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "../dbf/file_io.h"
#include "text_reader.h"
#include "text_values.h"
#include "text_writer.h"

namespace kavro::text {

namespace {

constexpr uint16_t kDerivedWidth = 255; // text fields of a file without layout

// The column a layout field asks for, when the driver interface carries one.
template <typename F> uint32_t layout_offset(const F &f) {
  if constexpr (requires { f.offset; })
    return uint32_t(f.offset);
  else
    return 0;
}

// The code of a failed write by its errno: a full disk or quota is
// ENGERR_DISKFULL, anything else ENGERR_ACCESSREFUSED.
ENGRESULT write_failure(int err) {
  return err == ENOSPC || err == EDQUOT ? ENGERR_DISKFULL : ENGERR_ACCESSREFUSED;
}

class AsciiTable : public TableFile {
 public:
  ~AsciiTable() override {
    std::string err;
    writer_.commit(&err);
  }

  ENGRESULT open(const std::string &path, const TextOptions &opt, bool read_only) {
    path_ = path;
    opt_ = opt;
    read_only_ = read_only;
    std::string err;
    if (!fileio::file_exists(path)) return ENGERR_NOSUCHTABLE;
    if (!reader_.open(path, opt_, &err)) return errno == EACCES ? ENGERR_ACCESSREFUSED : ENGERR_NOSUCHTABLE;
    if (!opt_.fixed) {
      // Without a layout a delimited file offers one text field per value
      // of its first record.
      std::vector<std::string> first;
      ReadResult r = reader_.next(&first, &err);
      if (r == ReadResult::io_error) return ENGERR_ACCESSREFUSED;
      for (size_t i = 0; r == ReadResult::record && i < first.size(); ++i) {
        FieldSpec f;
        char name[16];
        std::snprintf(name, sizeof name, "FELD%03u", unsigned(i + 1));
        f.name = name;
        f.type = ENG_FLD_ZSTRING;
        f.size = f.physSize = kDerivedWidth;
        f.physType = ENG_FLD_ZSTRING;
        fields_.push_back(f);
      }
      reader_.rewind();
    }
    return ENGERR_NONE;
  }

  void set_quote_all(bool on) {
    opt_.quote_all = on;
    // The property governs writing; reading keeps the file's own shape.
  }

  const std::vector<FieldSpec> &fields() const override { return fields_; }

  ENGRESULT setLayout(const std::vector<FieldSpec> &layout) override {
    fields_ = layout;
    columns_.clear();
    uint32_t next = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
      const FieldSpec &f = layout[i];
      TextColumn c;
      c.width = f.physSize ? f.physSize : default_text_width(f.type, f.subType, f.size);
      uint32_t off = layout_offset(f);
      c.offset = (off != 0 || i == 0) ? off : next;
      next = c.offset + c.width;
      columns_.push_back(c);
    }
    reader_.set_layout(columns_);
    writer_.set_layout(columns_);
    return ENGERR_NONE;
  }

  uint32_t recordCount() override {
    index_to(UINT32_MAX);
    return uint32_t(offsets_.size()) + pending_;
  }

  ENGRESULT read(uint32_t recNo, Row &row, bool &deleted) override {
    deleted = false;
    if (ENGRESULT r = settle(); r != ENGERR_NONE) return r;
    if (recNo < 1) return ENGERR_RECNOTFOUND;
    if (ENGRESULT r = index_to(recNo); r != ENGERR_NONE) return r;
    if (recNo > offsets_.size()) return ENGERR_RECNOTFOUND;
    reader_.seek(offsets_[recNo - 1].first, offsets_[recNo - 1].second);
    std::vector<std::string> texts;
    std::string err;
    ReadResult res = reader_.next(&texts, &err);
    if (res != ReadResult::record)
      return res == ReadResult::io_error ? ENGERR_ACCESSREFUSED : ENGERR_INVALIDRECSTRUCT;
    return to_row(texts, &row);
  }

  ENGRESULT scan(const std::function<ENGRESULT(uint32_t, const Row &, bool)> &fn) override {
    return scanEntries([&](uint32_t recNo, const Row &row, bool deleted, ENGRESULT refused) {
      return refused != ENGERR_NONE ? refused : fn(recNo, row, deleted);
    });
  }

  ENGRESULT scanEntries(const EntryFn &fn) override {
    if (ENGRESULT r = settle(); r != ENGERR_NONE) return r;
    reader_.rewind();
    std::vector<std::string> texts;
    std::string err;
    Row row;
    // One pass, one parse per record; the record starts are not kept (a
    // read by number after the walk indexes the file again), so the walk
    // holds one record whatever the size of the file.
    for (uint32_t recNo = 1;; ++recNo) {
      ReadResult res = reader_.next(&texts, &err);
      if (res == ReadResult::end) return ENGERR_NONE;
      if (res != ReadResult::record)
        return res == ReadResult::io_error ? ENGERR_ACCESSREFUSED : ENGERR_INVALIDRECSTRUCT;
      // The record stays in its place; only its refused values are blank.
      ENGRESULT refused = to_row(texts, &row);
      if (ENGRESULT r = fn(recNo, row, false, refused); r != ENGERR_NONE) return r;
    }
  }

  ENGRESULT append(const Row &row, uint32_t &recNo) override {
    if (read_only_) return ENGERR_NOTSUFFRIGHTS;
    std::string err;
    if (!writer_.is_open()) {
      index_to(UINT32_MAX);
      stamp_at_write_ = file_stamp();
      if (!writer_.open(path_, opt_, &err)) return write_failure(errno);
      writer_.set_layout(columns_);
    }
    static const Value kBlank;
    cells_.resize(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
      const Value &v = i < row.size() ? row[i] : kBlank;
      format_value(fields_[i], v, &cells_[i].text, &cells_[i].quote, &cells_[i].right_align);
    }
    if (!writer_.write(cells_, &err)) {
      int e = errno;
      writer_.discard();
      pending_ = 0;
      return write_failure(e);
    }
    ++pending_;
    recNo = uint32_t(offsets_.size()) + pending_;
    return ENGERR_NONE;
  }

  bool appendsAsGiven() const override { return true; }
  ENGRESULT write(uint32_t, const Row &) override { return ENGERR_NOTSUPPORTED; }
  ENGRESULT remove(uint32_t) override { return ENGERR_NOTSUPPORTED; }

  ENGRESULT flush() override { return settle(); }

  // The file's time and size, plus the records appended and not yet in the
  // file.  While appends are pending the file is read once, when the first
  // is written: the pending records replace the file as it was then, so a
  // change by another program meanwhile changes nothing for this table.
  uint64_t changeStamp() override {
    if (writer_.is_open()) return stamp_at_write_ + pending_;
    return file_stamp();
  }

  ENGRESULT readBlob(uint32_t recNo, uint16_t field, std::string &out) override {
    Row row;
    bool deleted;
    out.clear();
    if (ENGRESULT r = read(recNo, row, deleted); r != ENGERR_NONE) return r;
    if (field < 1 || field > row.size()) return ENGERR_INVALIDPARAM;
    out = row[field - 1].data;
    return ENGERR_NONE;
  }

 private:
  uint64_t file_stamp() const {
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) return 0;
    return uint64_t(st.st_mtim.tv_sec) * 1000000007ull + uint64_t(st.st_mtim.tv_nsec) +
           (uint64_t(st.st_size) << 20);
  }

  // Writes pending records into the file and reads from the new file.
  ENGRESULT settle() {
    if (!writer_.is_open()) return ENGERR_NONE;
    std::string err;
    bool ok = writer_.commit(&err);
    int e = errno;
    pending_ = 0;
    offsets_.clear();
    complete_ = false;
    if (!reader_.open(path_, opt_, &err)) return ok ? ENGRESULT(ENGERR_ACCESSREFUSED) : write_failure(e);
    reader_.set_layout(columns_);
    return ok ? ENGRESULT(ENGERR_NONE) : write_failure(e);
  }

  // Extends the index of record starts up to record recNo (or the end).
  ENGRESULT index_to(uint32_t recNo) {
    if (complete_ || offsets_.size() >= recNo) return ENGERR_NONE;
    std::vector<std::string> texts;
    std::string err;
    if (offsets_.empty()) {
      reader_.rewind();
    } else {
      reader_.seek(offsets_.back().first, offsets_.back().second);
      if (reader_.next(&texts, &err) != ReadResult::record) return ENGERR_INVALIDRECSTRUCT;
    }
    while (offsets_.size() < recNo) {
      uint64_t off = reader_.tell(), line = reader_.next_line();
      ReadResult res = reader_.next(&texts, &err);
      if (res == ReadResult::end) {
        complete_ = true;
        break;
      }
      if (res != ReadResult::record)
        return res == ReadResult::io_error ? ENGERR_ACCESSREFUSED : ENGERR_INVALIDRECSTRUCT;
      offsets_.emplace_back(off, line);
    }
    return ENGERR_NONE;
  }

  // The values of a record's texts, ENGERR_INVALIDPARAM when one is no
  // value of its field (that one is blank, the others are read). The row's
  // strings keep their storage from record to record.
  ENGRESULT to_row(const std::vector<std::string> &texts, Row *row) {
    row->resize(fields_.size());
    ENGRESULT refused = ENGERR_NONE;
    for (size_t i = 0; i < fields_.size(); ++i) {
      Value &v = (*row)[i];
      if (i < texts.size() && parse_value(fields_[i], texts[i], &v)) continue;
      if (i < texts.size()) refused = ENGERR_INVALIDPARAM;
      v.blank = true;
      v.data.clear();
    }
    return refused;
  }

  std::string path_;
  TextOptions opt_;
  bool read_only_ = false;
  std::vector<FieldSpec> fields_;
  std::vector<TextColumn> columns_;
  TextReader reader_;
  TextWriter writer_;
  std::vector<TextCell> cells_;                        // the record being appended, reused
  std::vector<std::pair<uint64_t, uint64_t>> offsets_; // start offset and line of each record
  bool complete_ = false;                              // offsets_ reaches the end of the file
  uint32_t pending_ = 0;                               // appended, not yet in the file
  uint64_t stamp_at_write_ = 0;                        // file stamp when the pending appends began
};

} // namespace

uint16_t default_text_width(uint16_t type, uint16_t sub_type, uint16_t size) {
  switch (type) {
  case ENG_FLD_ZSTRING: return size ? size : kDerivedWidth;
  case ENG_FLD_BLOB: return kDerivedWidth;
  case ENG_FLD_BOOL: return 6;
  case ENG_FLD_INT16: return 6;
  case ENG_FLD_UINT16: return 5;
  case ENG_FLD_INT32: return 11;
  case ENG_FLD_UINT32: return 10;
  case ENG_FLD_FLOAT:
  case ENG_FLD_FLOATIEEE: return 20;
  case ENG_FLD_BCD: return uint16_t(size + 2);
  case ENG_FLD_DATE: return 10;
  case ENG_FLD_TIME: return 12;
  case ENG_FLD_TIMESTAMP: return 23;
  default: return size;
  }
  (void)sub_type;
}

bool AsciiDriver::accepts(const std::string &driverType) const {
  return parse_driver_type(driverType, nullptr);
}

ENGRESULT AsciiDriver::create(const TableSpec &spec, bool overwrite) {
  if (!overwrite && fileio::file_exists(spec.path)) return ENGERR_FILEEXISTS;
  std::string err;
  // An empty text file: the records follow through a cursor on it.
  if (!fileio::replace_file(spec.path, std::string(), &err)) return ENGERR_ACCESSREFUSED;
  return ENGERR_NONE;
}

ENGRESULT AsciiDriver::open(const std::string &path, const OpenOptions &options,
                            std::unique_ptr<TableFile> &out) {
  TextOptions opt;
  if (!parse_driver_type(options.driverType, &opt)) {
    if (!options.driverType.empty()) return ENGERR_INVALIDPARAM;
    opt.fixed = true;
  }
  auto t = std::make_unique<AsciiTable>();
  if (ENGRESULT r = t->open(path, opt, options.readOnly); r != ENGERR_NONE) return r;
  out = std::move(t);
  return ENGERR_NONE;
}

ENGRESULT AsciiDriver::remove(const std::string &path) {
  if (::unlink(path.c_str()) != 0) return errno == ENOENT ? ENGERR_NOSUCHTABLE : ENGERR_ACCESSREFUSED;
  return ENGERR_NONE;
}

ENGRESULT AsciiDriver::toPhysical(const FLDDESC &logical, FLDDESC &physical) const {
  if (!type_supported(logical.type, logical.subType)) return ENGERR_INVALIDFIELDTYPE;
  // A text file keeps the engine's types; its width is the number of
  // characters a value takes.
  physical = logical;
  physical.length = default_text_width(logical.type, logical.subType, logical.units1);
  return ENGERR_NONE;
}

ENGRESULT AsciiDriver::toLogical(const FLDDESC &physical, FLDDESC &logical) const {
  if (!type_supported(physical.type, physical.subType)) return ENGERR_INVALIDFIELDTYPE;
  logical = physical;
  return ENGERR_NONE;
}

ENGRESULT set_text_property(TableFile *table, uint32_t prop, uint32_t value) {
  auto *t = dynamic_cast<AsciiTable *>(table);
  if (!t) return ENGERR_NOTSUPPORTED;
  if (prop == kPropQuoteAll) {
    t->set_quote_all(value != 0);
    return ENGERR_NONE;
  }
  return ENGERR_NOTSUPPORTED;
}

ENG_REGISTER_DRIVER(AsciiDriver);

} // namespace kavro::text
