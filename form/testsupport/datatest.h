// datatest.h - a document in data mode on real engine tables, for the tests
// of the record layer: tablestest's KUNDEN (Kundennr key, Name, Ort) and
// AUFTRAG (Kundennr, Auftragsnr key, Artikel), native or dBASE, in a
// working directory of their own, a data model of KUNDEN alone or with
// AUFTRAG as its one-to-many detail on Kundennr, the document in edit mode,
// the errors it posts, direct engine reads of what the tables hold, and a
// second engine session that edits KUNDEN through a coedit layer of its own.
#pragma once

#include "cvcoedit.h"
#include "tablestest.h"
#include "fmrecord.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace datatest {

using Rows = std::vector<std::pair<int32_t, std::string>>;

// Three customers, as most tests of a running form have them.
inline const Rows kThree = {{10, "Abel"}, {20, "Berg"}, {30, "Cornelius"}};

// n customers numbered step, 2 * step, ..., each named "K<number>".
inline Rows customers(int n, int step = 10) {
  Rows r;
  for (int i = 1; i <= n; ++i) r.emplace_back(i * step, "K" + std::to_string(i * step));
  return r;
}

// Another user of a table (KUNDEN unless told): a second engine session
// with a coedit layer. Each call selects that session and returns to the
// first. Records are found by field 1 (and field 2 when a second key is
// given).
class OtherSession {
 public:
  explicit OtherSession(ENGDB db, const char *table = "KUNDEN") {
    EngGetCurrSession(&home_);
    EXPECT_EQ(EngStartSession(&session_), 0);
    Select s(this);
    EXPECT_EQ(engtest::openTable(db, table, &cursor_), 0);
    EXPECT_EQ(KVIBEGINCOED(&cursor_), 0);
  }
  ~OtherSession() {
    {
      Select s(this);
      KVIUNDOCOED(cursor_);
      KVIENDCOED(&cursor_);
      EngCloseCursor(&cursor_);
    }
    EngCloseSession(session_);
  }
  // Locks the record with the key and changes its name; posts unless hold.
  uint16_t rename(int32_t key, const std::string &name, bool hold = false) {
    Select s(this);
    engtest::Record r(cursor_);
    if (!seek(key, r)) return ENGERR_RECNOTFOUND;
    if (uint16_t e = KVIEDITCOEDRECORD(cursor_, r.data())) return e;
    if (uint16_t e = EngPutFieldValue(cursor_, 2, r.data(), name.c_str())) return e;
    return hold ? 0 : commit();
  }
  uint16_t post() {
    Select s(this);
    return commit();
  }
  uint16_t remove(int32_t key, int32_t second = -1) {
    Select s(this);
    engtest::Record r(cursor_);
    if (!seek(key, r, second)) return ENGERR_RECNOTFOUND;
    return EngDeleteRecord(cursor_, nullptr);
  }
  // AUFTRAG: a new order of a customer.
  uint16_t addOrder(int32_t customer, int32_t order, const std::string &article) {
    Select s(this);
    engtest::Record r(cursor_);
    r.put<int32_t>(1, customer);
    r.put<int32_t>(2, order);
    r.putText(3, article.c_str());
    if (uint16_t e = EngInsertRecord(cursor_, 0, r.data())) return e;
    return commit();
  }
  uint16_t add(int32_t key, const std::string &name) {
    Select s(this);
    engtest::Record r(cursor_);
    r.put<int32_t>(1, key);
    r.putText(2, name.c_str());
    if (uint16_t e = EngInsertRecord(cursor_, 0, r.data())) return e;
    return commit();
  }

 private:
  struct Select {
    explicit Select(OtherSession *o) : o_(o) { EngSelectSession(o->session_); }
    ~Select() { EngSelectSession(o_->home_); }
    OtherSession *o_;
  };
  bool seek(int32_t key, engtest::Record &r, int32_t second = -1) {
    EngMoveToStart(cursor_);
    while (EngNextRecord(cursor_, 0, r.data(), nullptr) == 0)
      if (r.get<int32_t>(1) == key && (second < 0 || r.get<int32_t>(2) == second)) return true;
    return false;
  }
  uint16_t commit() {
    uint16_t out = 0;
    return KVICOMMITCOEDRECORD(cursor_, 0, 0, &out);
  }
  ENGSESSION home_ = 0, session_ = 0;
  ENGCUR cursor_ = nullptr;
};

class DataFixture : public tablestest::TablesFixture {
 protected:
  DataFixture() : TablesFixture("records") {}
  void SetUp() override {
    TablesFixture::SetUp();
    createTables({}, {});
    errors_ = std::make_unique<formtest::PostedErrors>();
    makeDataDoc();
    doc_->runFlags |= RF_EDITMODE;
  }
  void TearDown() override {
    freeModel();
    errors_.reset();
    TablesFixture::TearDown();
  }
  // (Re)creates both tables, native or ("dbase") dBASE; extra validity
  // checks go with KUNDEN.
  void createTables(std::vector<VCHKDESC> kundenChecks, std::string kind) {
    const char *driver = kind == "dbase" ? ENG_DRV_DBASE : ENG_DRV_NATIVE;
    engtest::TableDef kunden = tablestest::kundenTable(driver), auftrag = tablestest::auftragTable(driver);
    if (kind == "dbase") {
      // dBASE numbers have a width: eleven digits hold any long integer.
      for (auto *t : {&kunden, &auftrag})
        for (auto &f : t->fields)
          if (f.type == ENG_FLD_INT32) f.size = 11;
      kunden.indexes.clear(), auftrag.indexes.clear();
      kunden.name = kunden_ = "KUNDEN.DBF";
      auftrag.name = auftrag_ = "AUFTRAG.DBF";
    }
    ASSERT_EQ(create(kunden, kundenChecks), 0);
    ASSERT_EQ(create(auftrag, {}), 0);
  }
  ENGRESULT create(const engtest::TableDef &t, const std::vector<VCHKDESC> &checks) {
    if (checks.empty()) return engtest::createTable(db_, t);
    std::vector<FLDDESC> descs = engtest::fieldDescs(t.fields);
    ENGTABLEDESC d{};
    std::snprintf(d.tableName, sizeof d.tableName, "%s", t.name.c_str());
    std::snprintf(d.driverType, sizeof d.driverType, "%s", t.driver.c_str());
    d.fieldCount = static_cast<uint16_t>(descs.size());
    d.fields = descs.data();
    d.indexCount = static_cast<uint16_t>(t.indexes.size());
    d.indexes = t.indexes.data();
    d.vchkCount = static_cast<uint16_t>(checks.size());
    d.vchks = checks.data();
    return EngCreateTable(db_, 1, &d);
  }
  void addCustomers(const Rows &rows) {
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, kunden_, &c), 0);
    for (auto &[key, name] : rows) {
      engtest::Record r(c);
      r.blank();
      if (kunden_ == "KUNDEN")
        r.put<int32_t>(1, key);
      else
        r.put<double>(1, key); // a dBASE number field holds a double
      r.putText(2, name.c_str());
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    EngCloseCursor(&c);
  }
  void addOrders(std::initializer_list<std::pair<int32_t, int32_t>> rows) {
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, auftrag_, &c), 0);
    engtest::Record r(c);
    for (auto [customer, order] : rows) {
      r.blank();
      r.put<int32_t>(1, customer);
      r.put<int32_t>(2, order);
      r.putText(3, ("A" + std::to_string(order)).c_str());
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    EngCloseCursor(&c);
  }
  // The data model: KUNDEN, with AUFTRAG tied to it on Kundennr.
  TABLELINK *model(bool withDetail, const char *master = nullptr) {
    const char *kunden = master ? master : kunden_.c_str();
    return tablestest::setModel(doc_, withDetail
                                          ? tablestest::masterDetail(session_, kunden, auftrag_.c_str())
                                          : tablestest::primaryLink(session_, kunden));
  }
  TABLELINK *open(bool withDetail = false) {
    TABLELINK *m = model(withDetail);
    EXPECT_EQ(FMOPENALLTABLES(doc_), 0);
    return m;
  }
  // Field values of the link's current record ("" when blank or none).
  static std::string text(TABLELINK *l, uint16_t n) {
    char v[256] = {0};
    uint16_t flags = 0;
    EXPECT_EQ(FMFIELDGET(l, n, nullptr, v, &flags), 0);
    return (flags & FR_BLANK) ? std::string() : std::string(v);
  }
  static int32_t number(TABLELINK *l, uint16_t n) {
    int32_t v = 0;
    uint16_t flags = 0;
    EXPECT_EQ(FMFIELDGET(l, n, nullptr, &v, &flags), 0);
    return (flags & FR_BLANK) ? -1 : v;
  }
  // What a table holds, read through a cursor of its own: key and text of
  // field 2 (KUNDEN: Name) or the order number (AUFTRAG) per record.
  Rows stored(const std::string &table) {
    Rows rows;
    ENGCUR c = nullptr;
    EXPECT_EQ(engtest::openTable(db_,
                                 table == "KUNDEN"    ? kunden_
                                 : table == "AUFTRAG" ? auftrag_
                                                      : table,
                                 &c),
              0);
    if (!c) return rows;
    engtest::Record r(c);
    while (EngNextRecord(c, 0, r.data(), nullptr) == 0) {
      bool orders = table == "AUFTRAG";
      rows.emplace_back(r.get<int32_t>(1), orders ? std::to_string(r.get<int32_t>(2)) : r.text(2));
    }
    EngCloseCursor(&c);
    return rows;
  }
  std::vector<uint16_t> &posted() { return errors_->codes; }

  std::string kunden_ = "KUNDEN", auftrag_ = "AUFTRAG"; // the tables' names (dBASE: with extension)
  std::unique_ptr<formtest::PostedErrors> errors_;
};

} // namespace datatest
