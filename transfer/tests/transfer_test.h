// Test fixture of the transfer library: a scratch working directory with
// its own WIN.INI, a request made by INITIALIZESTRUCTURE, the codes and
// texts posted during a transfer, and readers of tables and files.
#pragma once

#include <cvtest/files.h>
#include <cvtest/programs.h>
#include <cvnrtran.h>
#include <engbind.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace trtest {

namespace fs = std::filesystem;

struct Posted {
  uint16_t code;
  std::string text;
};

inline std::vector<Posted> *g_posted = nullptr;

inline uint16_t recordDisplay(void *, SRVERRCTX *, uint16_t code, uint16_t, const char *text, uint16_t) {
  if (g_posted) g_posted->push_back({code, text ? text : ""});
  return IDOK;
}

using cvtest::slurp;
using cvtest::spit;

// A table as text: field descriptors and every record's values.
struct TableDump {
  uint16_t status = 0;
  std::vector<FLDDESC> fields;
  std::vector<std::vector<std::string>> rows;
};

// The type of a field as a short signature: A<width>, S, I, N, $, D, T, @, L.
inline std::string sig(const FLDDESC &f) {
  switch (f.type) {
  case ENG_FLD_ZSTRING: return "A" + std::to_string(f.units1);
  case ENG_FLD_INT16: return "S";
  case ENG_FLD_INT32: return "I";
  case ENG_FLD_FLOAT: return f.subType == ENG_SUB_MONEY ? "$" : "N";
  case ENG_FLD_DATE: return "D";
  case ENG_FLD_TIME: return "T";
  case ENG_FLD_TIMESTAMP: return "@";
  case ENG_FLD_BOOL: return "L";
  default: return "?" + std::to_string(f.type);
  }
}

// The signatures of a table's fields, comma-separated.
inline std::string sigs(const TableDump &d) {
  std::string s;
  for (const FLDDESC &f : d.fields) s += (s.empty() ? "" : ",") + sig(f);
  return s;
}

// The field names, comma-separated.
inline std::string names(const TableDump &d) {
  std::string s;
  for (const FLDDESC &f : d.fields) s += (s.empty() ? "" : ",") + std::string(f.name);
  return s;
}

// The records, a line each, values separated by '|'.
inline std::string rowsText(const TableDump &d) {
  std::string s;
  for (const auto &row : d.rows) {
    for (size_t i = 0; i < row.size(); ++i) s += (i ? "|" : "") + row[i];
    s += "\n";
  }
  return s;
}

inline std::string valueText(ENGCUR c, const FLDDESC &f, const std::vector<uint8_t> &buf) {
  std::vector<uint8_t> v(f.length + 64 > 512 ? f.length + 64 : 512);
  uint16_t blank = 0;
  if (EngGetFieldValue(c, f.fieldNum, buf.data(), v.data(), &blank) || blank) return "";
  char out[128];
  switch (f.type) {
  case ENG_FLD_ZSTRING: return std::string(reinterpret_cast<const char *>(v.data()));
  case ENG_FLD_INT16: {
    int16_t x;
    std::memcpy(&x, v.data(), 2);
    return std::to_string(x);
  }
  case ENG_FLD_INT32: {
    int32_t x;
    std::memcpy(&x, v.data(), 4);
    return std::to_string(x);
  }
  case ENG_FLD_BOOL: {
    int16_t x;
    std::memcpy(&x, v.data(), 2);
    return x ? "T" : "F";
  }
  case ENG_FLD_FLOAT: {
    double x;
    std::memcpy(&x, v.data(), 8);
    std::snprintf(out, sizeof out, "%.15g", x);
    return out;
  }
  case ENG_FLD_DATE: {
    ENGDATE d;
    std::memcpy(&d, v.data(), 4);
    uint16_t m, day;
    int16_t y;
    EngDecodeDate(d, &m, &day, &y);
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", y, m, day);
    return out;
  }
  case ENG_FLD_TIME: {
    ENGTIME t;
    std::memcpy(&t, v.data(), 4);
    std::snprintf(out, sizeof out, "%02u:%02u:%02u", t / 3600000, t / 60000 % 60, t / 1000 % 60);
    return out;
  }
  case ENG_FLD_TIMESTAMP: {
    ENGTIMESTAMP ts;
    std::memcpy(&ts, v.data(), 8);
    ENGDATE d;
    ENGTIME t;
    EngDecodeTimestamp(ts, &d, &t);
    uint16_t m, day;
    int16_t y;
    EngDecodeDate(d, &m, &day, &y);
    std::snprintf(out, sizeof out, "%04d-%02u-%02u %02u:%02u:%02u", y, m, day, t / 3600000, t / 60000 % 60,
                  t / 1000 % 60);
    return out;
  }
  default: return "?";
  }
}

inline TableDump dumpTable(const std::string &path, const char *driver = nullptr) {
  TableDump d;
  ENGDB db = 0;
  ENGCUR c = nullptr;
  if ((d.status = EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db))) return d;
  d.status = EngOpenTable(db, path.c_str(), driver, nullptr, nullptr, 0, ENG_OPEN_READONLY, ENG_SHARE_SHARED,
                          ENG_XLT_FIELD, 0, nullptr, &c);
  if (d.status) {
    EngCloseDatabase(&db);
    return d;
  }
  CURPROPS p{};
  EngGetCurProps(c, &p);
  d.fields.resize(p.fieldCount + 1);
  EngGetFieldDescs(c, d.fields.data());
  d.fields.resize(p.fieldCount);
  std::vector<uint8_t> buf(p.recordSize + 16);
  EngMoveToStart(c);
  while (EngNextRecord(c, 0, buf.data(), nullptr) == 0) {
    std::vector<std::string> row;
    for (const FLDDESC &f : d.fields) row.push_back(valueText(c, f, buf));
    d.rows.push_back(row);
  }
  EngCloseCursor(&c);
  EngCloseDatabase(&db);
  return d;
}

// One record of a fixed-length layout table.
struct SpecRow {
  std::string name;
  std::string type; // import only
  int16_t column;
  int16_t width;
};

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
    setenv("CV_WINDIR", dir_.c_str(), 1);
    // The host's dialog classes (thermometer, button), as the host registers them.
    CvRegisterHostClasses(GetModuleHandle(nullptr));
    spit(dir_ + "/WIN.INI", winIni());
    SrvSetWorkingDirectory(SrvDefaultSession(), dir_.c_str());
    g_posted = &posted_;
    old_ = SrvSetErrorDisplay(recordDisplay, nullptr);
    ASSERT_EQ(INITIALIZESTRUCTURE(0, &req_, 0), 1);
    req_->silent = 1;
    req_->ansi = 1;
  }

  void TearDown() override {
    SrvFree(req_);
    SrvSetErrorDisplay(old_.display, old_.user);
    g_posted = nullptr;
  }

  virtual std::string winIni() const { return "[intl]\nsList=;\nsDecimal=,\nsThousand=.\nsCurrency=\x80\n"; }

  std::string path(const std::string &name) const { return dir_ + "/" + name; }

  // Runs an import or export inside an error frame; the posted codes are
  // in posted_ afterwards.
  uint16_t run(bool import) {
    posted_.clear();
    SRVERRCTX *ctx = SrvErrorContextOf(nullptr);
    SrvErrorBegin(ctx);
    uint16_t rc = import ? DOIMPORTENGINE(req_) : DOEXPORTENGINE(req_);
    SrvErrorEnd(ctx);
    return rc;
  }

  uint16_t importText(const std::string &text, const std::string &table = "T.DB",
                      const std::string &file = "IN.TXT") {
    spit(path(file), text);
    setNames(file, table);
    req_->fileType = TFT_DELIMITED;
    return run(true);
  }

  // The block of cells a sheet import reads (both "": the whole sheet).
  void setCells(const char *from, const char *to) {
    std::snprintf(req_->firstCell, sizeof req_->firstCell, "%s", from);
    std::snprintf(req_->lastCell, sizeof req_->lastCell, "%s", to);
  }

  // Imports the bytes, written as the file, of that file type into the
  // table; the list a scan leaves is freed afterwards, as the host frees it.
  uint16_t importFile(const std::vector<uint8_t> &bytes, const std::string &file, uint16_t fileType,
                      const std::string &table = "T.DB") {
    spit(path(file), std::string(bytes.begin(), bytes.end()));
    setNames(file, table);
    req_->fileType = fileType;
    uint16_t rc = run(true);
    CLEANUPLINKEDLIST(nullptr, req_);
    return rc;
  }

  void setNames(const std::string &file, const std::string &table) {
    std::snprintf(req_->fileName, sizeof req_->fileName, "%s", path(file).c_str());
    std::snprintf(req_->tableName, sizeof req_->tableName, "%s", path(table).c_str());
  }

  // Writes a layout table: import (name, type, column, width) or
  // export (name, column, width).
  void makeSpec(const std::string &table, const std::vector<SpecRow> &rows, bool exportSpec) {
    ENGDB db = 0;
    ASSERT_EQ(EngOpenDatabase(nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db), 0);
    std::vector<FLDDESC> f;
    auto add = [&](const char *name, uint16_t type, uint16_t size) {
      FLDDESC d{};
      d.fieldNum = uint16_t(f.size() + 1);
      std::snprintf(d.name, sizeof d.name, "%s", name);
      d.type = type;
      d.units1 = size;
      f.push_back(d);
    };
    add("Feldname", ENG_FLD_ZSTRING, 25);
    if (!exportSpec) add("Typ", ENG_FLD_ZSTRING, 5);
    add("Starten", ENG_FLD_INT16, 0);
    add("L\xE4nge", ENG_FLD_INT16, 0);
    ENGTABLEDESC desc{};
    std::snprintf(desc.tableName, sizeof desc.tableName, "%s", path(table).c_str());
    std::snprintf(desc.driverType, sizeof desc.driverType, "%s", ENG_DRV_NATIVE);
    desc.fieldCount = uint16_t(f.size());
    desc.fields = f.data();
    ASSERT_EQ(EngCreateTable(db, 1, &desc), 0);
    ENGCUR c = nullptr;
    ASSERT_EQ(EngOpenTable(db, path(table).c_str(), nullptr, nullptr, nullptr, 0, 0, 0, ENG_XLT_FIELD, 0,
                           nullptr, &c),
              0);
    CURPROPS p{};
    EngGetCurProps(c, &p);
    std::vector<uint8_t> buf(p.recordSize + 8);
    for (const SpecRow &r : rows) {
      EngBlankRecord(c, buf.data());
      uint16_t n = 1;
      EngPutFieldValue(c, n++, buf.data(), r.name.c_str());
      if (!exportSpec) EngPutFieldValue(c, n++, buf.data(), r.type.c_str());
      EngPutFieldValue(c, n++, buf.data(), &r.column);
      EngPutFieldValue(c, n++, buf.data(), &r.width);
      ASSERT_EQ(EngInsertRecord(c, 0, buf.data()), 0);
    }
    EngCloseCursor(&c);
    EngCloseDatabase(&db);
    std::snprintf(req_->specTable, sizeof req_->specTable, "%s", path(table).c_str());
  }

  std::vector<uint16_t> codes() const {
    std::vector<uint16_t> c;
    for (const Posted &p : posted_) c.push_back(p.code);
    return c;
  }

  // Files of the directory (to see that nothing is left behind).
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir_)) {
      std::string n = e.path().filename().string();
      // The engine's lock files of native tables are its own business.
      if (n != "WIN.INI" && !(n.size() > 4 && n.compare(n.size() - 4, 4, ".LCK") == 0)) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  cvtest::TempDir tmp_{"cvtran"}; // removed after TearDown
  std::string dir_;
  TransferRequest *req_ = nullptr;
  std::vector<Posted> posted_;
  SRVERRDISPLAYHOOK old_{};
};

// The fixture of the command-line tests: cvhost run in the scratch
// directory.
class CliTest : public TransferTest {
 protected:
  // The exit code (-1 when cvhost is not built), the output in out_.
  int cvhost(const std::string &args) {
    const std::string program = cvtest::cvhostPath();
    if (!fs::exists(program)) return -1;
    cvtest::RunResult r = cvtest::run("cd '" + dir_ + "' && CV_WINDIR='" + dir_ + "' '" + program +
                                      "' --workdir '" + dir_ + "' " + args);
    out_ = r.out;
    return r.exitCode;
  }
  std::string out_;
};

} // namespace trtest
