// Damaged native tables and record layouts the engine cannot hold: a file
// whose descriptors or values were changed behind the engine's back is
// refused at open or read as no value, never followed into a crash, a
// wrapped record layout or a float-to-integer overflow.
#include "engine.h"
#include "engtest.h"

#include <sqlite3.h>

#include <cmath>

using namespace engtest;

namespace {

class Damaged : public EngineTest {
 protected:
  // KUNDEN.DB: a key, a name, a memo and a timestamp, one record.
  void makeTable() {
    TableDef t;
    t.name = "KUNDEN.DB";
    t.fields = {{"Nr", ENG_FLD_INT32},
                {"Name", ENG_FLD_ZSTRING, 20},
                {"Notiz", ENG_FLD_BLOB, 10, ENG_SUB_MEMO},
                {"Stand", ENG_FLD_TIMESTAMP}};
    t.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, t), 0);
    ENGCUR c = nullptr;
    ASSERT_EQ(openTable(db_, "KUNDEN.DB", &c), 0);
    Record r(c);
    r.put<int32_t>(1, 7);
    r.putText(2, "Müller");
    r.put<double>(4, 63'000'000'000'000.0);
    ASSERT_EQ(EngInsertRecord(c, ENG_NOLOCK, r.data()), 0);
    ASSERT_EQ(EngCloseCursor(&c), 0);
  }
  // Changes the file with SQL, as another program could.
  void damage(const std::string &sql) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path("KUNDEN.DB").c_str(), &db), SQLITE_OK);
    char *msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
  }
};

// Every descriptor the engine reads back at open is checked; a broken one
// refuses the file as not a table (0x2717).
TEST_F(Damaged, BrokenDescriptorsRefuseTheTable) {
  struct Case {
    const char *what;
    const char *sql;
  } cases[] = {
      {"format value NULL", "UPDATE kv_meta SET value=NULL WHERE key='format'"},
      {"meta row with NULL key", "INSERT INTO kv_meta VALUES(NULL, 'x')"},
      {"level not a level", "UPDATE kv_meta SET value='x' WHERE key='level'"},
      {"text field of 65535 bytes", "UPDATE kv_fields SET size=65535 WHERE num=2"},
      {"text field of 65534 bytes", "UPDATE kv_fields SET size=65534 WHERE num=2"},
      {"memo of size -1", "UPDATE kv_fields SET size=-1 WHERE num=3"},
      {"field size as text", "UPDATE kv_fields SET size='zehn' WHERE num=2"},
      {"field type NULL", "UPDATE kv_fields SET type=NULL WHERE num=1"},
      {"field name NULL", "UPDATE kv_fields SET name=NULL WHERE num=2"},
      {"field numbers with a gap", "UPDATE kv_fields SET num=9 WHERE num=4"},
      {"type and physical type disagree", "UPDATE kv_fields SET phys=1 WHERE num=1"},
      {"index fields NULL", "UPDATE kv_indexes SET fields=NULL"},
      {"index on a field that is not there", "UPDATE kv_indexes SET fields='1,9'"},
      {"index field list not numbers", "UPDATE kv_indexes SET fields='1,,x'"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    makeTable();
    damage(k.sql);
    ENGCUR c = nullptr;
    EXPECT_EQ(openTable(db_, "KUNDEN.DB", &c), ENGERR_INVALIDRECSTRUCT);
    EXPECT_EQ(c, nullptr);
  }
}

// Values of records are the file's own business: a stamp of 1e300, a NaN
// or a negative one reads as a value, but decodes as no date; a text longer
// than its field is cut to the field.
TEST_F(Damaged, OutOfRangeValuesReadWithoutOverflow) {
  makeTable();
  damage("UPDATE kv_records SET c4=1e300, c2=CAST(printf('%.300c', 'x') AS BLOB)");
  ENGCUR c = nullptr;
  ASSERT_EQ(openTable(db_, "KUNDEN.DB", &c), 0);
  Record r(c);
  ASSERT_EQ(EngNextRecord(c, ENG_NOLOCK, r.data(), nullptr), 0);
  EXPECT_EQ(r.text(2), std::string(20, 'x'));
  ENGDATE d = 0;
  ENGTIME t = 0;
  for (double ts : {1e300, -1.0, std::nan(""), double(INFINITY), 1e20})
    EXPECT_EQ(EngDecodeTimestamp(ts, &d, &t), ENGERR_INVALIDPARAM) << ts;
  EXPECT_EQ(EngDecodeTimestamp(r.get<double>(4), &d, &t), ENGERR_INVALIDPARAM);
  ASSERT_EQ(EngDecodeTimestamp(63'000'000'000'000.0, &d, &t), 0);
  EXPECT_EQ(d, 729166);
  EXPECT_EQ(t, 57'600'000u);
  ASSERT_EQ(EngCloseCursor(&c), 0);
}

// The record buffer is addressed with 16-bit offsets: a layout whose buffer
// exceeds 65535 bytes is refused with 0x2505, never laid out wrapped.  256
// texts of 255 characters (a valid-looking dBASE III file) need 65792.
TEST(RecordLayout, BufferBeyond64KIsRefused) {
  using namespace kavro;
  struct Case {
    size_t count;
    uint16_t size;
    bool list;
    ENGRESULT want;
  } cases[] = {
      {255, 255, false, ENGERR_NONE},          // 255 * 256 + 255 flags = 65535
      {256, 255, false, ENGERR_TOOMANYFIELDS}, // 65792
      {1, 65535, false, ENGERR_TOOMANYFIELDS}, // 65536 + flag: wrapped to 1 before
      {1, 65534, true, ENGERR_NONE},           // raw record: 65535
      {1, 65535, true, ENGERR_TOOMANYFIELDS},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.count << " x " << k.size << (k.list ? " raw" : ""));
    Cursor c;
    c.isList = k.list;
    FieldSpec f;
    f.name = "F";
    f.type = ENG_FLD_ZSTRING;
    f.size = k.size;
    c.fields.assign(k.count, f);
    ASSERT_EQ(computeLayout(&c), k.want);
    if (k.want) {
      EXPECT_TRUE(c.slots.empty());
      continue;
    }
    const FieldSlot &last = c.slots.back();
    uint32_t end = k.list ? last.offset + last.length : last.nullOffset + 1u;
    EXPECT_EQ(end, c.recordSize);
    EXPECT_EQ(uint32_t{c.recordSize}, recordBytes(c.fields, k.list));
  }
}

} // namespace
