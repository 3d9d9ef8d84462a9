// The restructure version a cursor reports: the same for every open of an
// unchanged table, another once the table is built anew with other fields
// or keys (callers keep descriptors by it).
#include "engtest.h"

using namespace engtest;

namespace {

class Structure : public EngineTest {
 protected:
  uint16_t versionOf(const TableDef &t) {
    EXPECT_EQ(createTable(db_, t), 0);
    ENGCUR c = nullptr;
    EXPECT_EQ(openTable(db_, t.name, &c), 0);
    CURPROPS p{};
    EXPECT_EQ(EngGetCurProps(c, &p), 0);
    EngCloseCursor(&c);
    return p.restructVersion;
  }
};

TEST_F(Structure, VersionFollowsTheStructure) {
  TableDef base{
      "POSTEN", ENG_DRV_NATIVE, {{"Nr", ENG_FLD_INT32}, {"Text", ENG_FLD_ZSTRING, 20}}, {primaryKey(1)}};
  uint16_t v = versionOf(base);
  EXPECT_NE(v, 0);
  EXPECT_EQ(versionOf(base), v) << "built again alike";
  TableDef wider = base;
  wider.fields[1].size = 30;
  TableDef renamed = base;
  renamed.fields[1].name = "Titel";
  TableDef unkeyed = base;
  unkeyed.indexes.clear();
  TableDef moved = base;
  std::swap(moved.fields[0], moved.fields[1]);
  moved.indexes = {primaryKey(1)};
  for (const TableDef *t : {&wider, &renamed, &unkeyed, &moved}) EXPECT_NE(versionOf(*t), v);
}

} // namespace
