// The stored forms of the Crosstab (one 19-byte block, 17 bytes before
// version 4) and of the Cell (records 39, 40, 41): round trips through a
// document file, old versions, the legacy values kept as values, and
// refused corrupt data that leaves nothing half read.
#include "cttest.h"

#include "formfile.h"
#include "formloadsave.h"

#include <cstring>

using namespace cttest;
using formtest::Bytes;
using formtest::cat;
using formtest::record;
using formtest::words;

namespace {

// Low byte first, whatever the machine's own order: 0x00FFEEDD becomes DD EE FF 00.
Bytes le32(uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// Closes a Cell's records. One refused case below leaves it out to get a truncated stream.
const Bytes kEnd = {0, 0, 4, 0};

// Separates an object's own bytes from the FormObj records in front of them. Tests can then
// compare what a class saves by itself, or load hand-made bytes for it behind a valid base part
// and under a chosen version.
class Stored : public CrosstabFixture {
 protected:
  // The FormObj records of an object of the class (what precedes its own).
  Bytes formObjPart(OBJCLASS *cls) {
    void *o = FMCREATEOBJECTOFCLASS(doc_, cls);
    // Calls the parent's save on a new object of the class, so what is written ends exactly where
    // the class's own part begins.
    Bytes all = formtest::written([&](SRVSTREAM *st) { Rs2ParentSlot<RS2_SAVE>(cls, FO_save)(o, st, 1); });
    Rs2DestroyObject(o);
    return all;
  }
  uint16_t load(OBJCLASS *cls, void *into, const Bytes &own, uint16_t version) {
    FMLOADVERSIONS v{};
    // Both classes are marked as met, but only the tested one gets the wanted version. FormObj
    // stays at its current version, so the base part remains readable while an old version of the
    // class is tried.
    for (uint16_t id : {uint16_t(CID_FORMOBJ), cls->id}) {
      v.met[id] = true;
      v.stored[id] = id == cls->id ? version : FormObjClass.curVersion;
      v.current[id] = id == cls->id ? cls->curVersion : FormObjClass.curVersion;
    }
    // The versions apply while this scope object lives, which includes the load below.
    FmLoadVersionScope scope(&v);
    Bytes bytes = cat({formObjPart(cls), own});
    SRVSTREAM *st = nullptr;
    EXPECT_EQ(SrvStreamOpenMemory(&st, bytes.data(), bytes.size(), SRVSTREAM_READ), 0);
    uint16_t e = Rs2Slot<RS2_LOAD>(cls, FO_load)(into, st, 1);
    SrvStreamClose(st);
    return e;
  }
  // The object's own part of what its save writes.
  Bytes own(OBJCLASS *cls, void *o) {
    Bytes all = formtest::written([&](SRVSTREAM *st) { Rs2Slot<RS2_SAVE>(cls, FO_save)(o, st, 1); });
    // Cuts off as many bytes as a new object's base part takes. This holds only while the base
    // part of the given object has the same length.
    return Bytes(all.begin() + long(formObjPart(cls).size()), all.end());
  }
  // Puts the block together in stored order: three indices (6 bytes), colour (4), grid style (2),
  // grid colour (4), grid extra (2) and link number (1), 19 in all. Note the order of the indices:
  // category, summary, column.
  static Bytes block(uint16_t cat, uint16_t sum, uint16_t col, uint16_t style, uint8_t link) {
    return cat_(
        {words({cat, sum, col}), le32(0x00FFEEDD), words({style}), le32(0x80), words({7}), Bytes{link}});
  }
  // Another name for formtest::cat, needed because the parameter cat hides that function inside
  // block.
  static Bytes cat_(std::initializer_list<Bytes> parts) { return formtest::cat(parts); }
};

TEST_F(Stored, ADocumentWithACrosstabComesBackWhole) {
  formtest::TempDir dir;
  ct_->colour = 0x00E0E0FF;
  ct_->gridStyle = CTG_DOUBLE, ct_->gridColour = 0x00800000, ct_->gridExtra = 3;
  summary()->colour = 0x0000FF00;
  std::string path = dir.file("Kreuz.fsv");
  ASSERT_EQ(SAVEFORM(doc_, path.c_str(), 0), 1);
  auto *back = FMdoc(LOADFORM(0, path.c_str(), FMKIND_UNKNOWN, DT_FORM, nullptr));
  ASSERT_NE(back, nullptr);
  // Listed before the assertions that follow, since any of them may leave the test early.
  docs_.push_back(back);
  auto *t = CTcrosstab(back->head.firstChild);
  ASSERT_TRUE(t && Rs2Head(t)->cls == &CrosstabClass);
  ASSERT_NE(t->columnCell, nullptr);
  ASSERT_NE(t->categoryCell, nullptr);
  ASSERT_NE(t->summaryCell, nullptr);
  EXPECT_EQ(t->columnCell->kind, CELL_COLUMN);
  EXPECT_EQ(t->categoryCell->kind, CELL_CATEGORY);
  EXPECT_EQ(t->summaryCell->kind, CELL_SUMMARY);
  // The cell must be a child of the loaded Crosstab, not merely an object of the right kind.
  EXPECT_EQ(Rs2Head(t->summaryCell)->container, &t->obj.head);
  EXPECT_EQ(t->summaryCell->colour, 0x0000FF00u);
  EXPECT_EQ(t->columnCell->colour, FM_TRANSPARENT);
  EXPECT_EQ(text(rectOf(t->summaryCell)), "1740,540,3330,930");
  EXPECT_EQ(t->colour, 0x00E0E0FFu);
  EXPECT_EQ(t->gridStyle, CTG_DOUBLE);
  EXPECT_EQ(t->gridColour, 0x00800000u);
  EXPECT_EQ(t->gridExtra, 3);
  EXPECT_EQ(t->link, nullptr) << "saved without a link, loaded without one";
  EXPECT_NE(CTfirstField(t->summaryCell, true), nullptr);
}

TEST_F(Stored, TheBlockHoldsTheCellIndicesAndTheLinkNumber) {
  Bytes b = own(&CrosstabClass, ct_);
  ASSERT_EQ(b.size(), 19u);
  // Three indices and the colour take bytes 0 to 9, so the grid style starts at 10. The link
  // number is the last byte, 18.
  EXPECT_EQ(b[10], CTG_MARGIN);
  EXPECT_EQ(b[18], 0) << "no link";
  // Cells that are gone are written as index 0.
  Rs2DestroyObject(ct_->columnCell);
  ct_->columnCell = nullptr;
  b = own(&CrosstabClass, ct_);
  // Bytes 4 and 5 are the column's index, the third word. Their OR is 0 only if both are 0.
  EXPECT_EQ(b[4] | b[5], 0);
}

TEST_F(Stored, AVersion3BlockHasNoGridExtraAndSetsTheOldLayoutBits) {
  FORMCROSSTAB *t = CTcrosstab(FMCREATEOBJECTOFCLASS(doc_, &CrosstabClass));
  // Built by hand because block writes the grid extra: 6 + 4 + 2 + 4 + 1 = 17 bytes, with the link
  // number straight after the grid colour.
  Bytes b = cat_({words({1, 2, 3}), le32(0x00FFEEDD), words({CTG_3D}), le32(0x80), Bytes{0}});
  ASSERT_EQ(b.size(), 17u);
  ASSERT_EQ(load(&CrosstabClass, t, b, 3), 0);
  EXPECT_EQ(t->gridStyle, CTG_3D);
  EXPECT_EQ(t->gridColour, 0x80u);
  // This value is not in the stored bytes, so the load has to supply it.
  EXPECT_EQ(t->gridExtra, 1);
  EXPECT_EQ(t->colour, 0x00FFEEDDu);
  // All four bits of 0x3600 have to be set, not just some of them.
  EXPECT_EQ(t->obj.head.classLayoutFlags & 0x3600, 0x3600);
  EXPECT_FALSE(t->obj.head.classLayoutFlags & 0x0080);
  t->columnCell = t->categoryCell = t->summaryCell = nullptr; // indices, not objects, until fix-up
  Rs2DestroyObject(t);
}

TEST_F(Stored, CorruptBlocksAndIndicesAreRefused) {
  FORMCROSSTAB *t = CTcrosstab(FMCREATEOBJECTOFCLASS(doc_, &CrosstabClass));
  // Ten bytes end in the middle of the block, right before the grid style.
  EXPECT_EQ(load(&CrosstabClass, t, Bytes(10, 0), 6), SRVERR_TRUNCATED) << "a short block is never read past";
  EXPECT_EQ(load(&CrosstabClass, t, block(0, 0, 0, 9, 0), 6), FMERR_READ) << "no grid style 9";
  EXPECT_EQ(load(&CrosstabClass, t, block(1, 2, 3, 0, 0), 0), SRVERR_OLDVERSION);
  // Fix-up: each index names a Cell of the area's kind in the load's table.
  void *objects[3] = {category(), summary(), column()};
  // Indices count from 1, so 1 means objects[0], the category cell. 0 means no cell, and 9 lies
  // beyond the three entries.
  FOFIXUPTABLE table{objects, 3};
  struct Case {
    uint16_t cat, sum, col;
    uint16_t expected;
  } cases[] = {
      {1, 2, 3, 0},          // category, summary, column
      {2, 1, 3, FMERR_READ}, // kinds swapped
      {1, 2, 9, FMERR_READ}, // past the table
      {0, 0, 0, 0},          // none stored
  };
  for (const Case &c : cases) {
    // A new load is needed for each case, because it puts the stored indices in place of the cell
    // pointers and fix-up then turns them into objects.
    ASSERT_EQ(load(&CrosstabClass, t, block(c.cat, c.sum, c.col, 0, 0), 6), 0);
    EXPECT_EQ(Rs2Slot<RS2_FIXUP>(&CrosstabClass, FO_fixup)(t, &table), c.expected)
        << c.cat << " " << c.sum << " " << c.col;
    if (!c.expected && c.cat) {
      EXPECT_EQ(t->categoryCell, category());
      EXPECT_EQ(t->columnCell, column());
    }
    if (c.expected) {
      // After a refusal the pointer may be null or a real column cell. An index left in it, or a
      // cell of another kind, would later be used as a column.
      EXPECT_TRUE(!t->columnCell || t->columnCell->kind == CELL_COLUMN) << "never a wrong object";
    }
  }
  // These cells belong to ct_, so the test object lets go of them before it is destroyed.
  t->columnCell = t->categoryCell = t->summaryCell = nullptr;
  Rs2DestroyObject(t);
}

TEST_F(Stored, CellRecordsRoundTripAndLegacyValuesStayValues) {
  FORMCELL *c = CTcell(FMCREATEOBJECTOFCLASS(doc_, &CellClass));
  summary()->colour = 0x00123456;
  Bytes saved = own(&CellClass, summary());
  // A cell without a header text writes just record 39, with two bytes of kind and four of colour,
  // and then the end.
  EXPECT_EQ(saved, cat_({record(39, cat_({words({CELL_SUMMARY}), le32(0x00123456)})), kEnd}));
  ASSERT_EQ(load(&CellClass, c, own(&CellClass, column()), 4), 0);
  EXPECT_EQ(c->kind, CELL_COLUMN);
  // Version 3: records 40 and 41 give numbers, never an object.
  Bytes v3 = cat_({record(39, cat_({words({CELL_CATEGORY}), le32(0x00FF00FF)})),
                   record(40, Bytes{0x7F, 0x34, 0x12, 0x78, 0x56}), kEnd});
  // Record 40 is one byte and two words, low byte first: 7F goes to legacyA, 34 12 becomes 0x1234
  // in legacyB and 78 56 becomes 0x5678 in legacyC.
  ASSERT_EQ(load(&CellClass, c, v3, 3), 0);
  EXPECT_EQ(c->kind, CELL_CATEGORY);
  EXPECT_EQ(c->legacyA, 0x7Fu);
  EXPECT_EQ(c->legacyB, 0x1234);
  EXPECT_EQ(c->legacyC, 0x5678u);
  EXPECT_EQ(c->headerText, nullptr) << "the legacy value is no header text";
  // Record 41 holds a single word, which takes the place of the legacyC left by the load before.
  Bytes only41 = cat_({record(41, words({0x4321})), kEnd});
  ASSERT_EQ(load(&CellClass, c, only41, 3), 0);
  EXPECT_EQ(c->legacyC, 0x4321u);
  EXPECT_EQ(c->headerText, nullptr);
  Rs2DestroyObject(c);
}

TEST_F(Stored, ARefusedCellLoadLeavesNoHalfReadCell) {
  FORMCELL *c = CTcell(FMCREATEOBJECTOFCLASS(doc_, &CellClass));
  struct Case {
    const char *what;
    Bytes own;
    uint16_t version, expected;
  } cases[] = {
      {"a kind outside 0..2", cat_({record(39, cat_({words({7}), le32(1)})), kEnd}), 4, FMERR_READ},
      {"a short kind record", cat_({record(39, words({2})), kEnd}), 4, FMERR_READ},
      {"a short legacy record after a good kind",
       cat_({record(39, cat_({words({2}), le32(0x00AABBCC)})), record(40, Bytes{1, 2}), kEnd}), 3,
       FMERR_READ},
      {"no end record", record(39, cat_({words({2}), le32(0x00AABBCC)})), 4, SRVERR_TRUNCATED},
      {"version 2", cat_({record(39, cat_({words({2}), le32(1)})), kEnd}), 2, SRVERR_OLDVERSION},
  };
  for (const Case &k : cases) {
    // Sets the low eight bits, so that the check below can tell whether the load cleared those of
    // 0x0053. From version 3 on they are cleared even if the load then fails.
    c->obj.head.layoutFlags = 0x00FF;
    EXPECT_EQ(load(&CellClass, c, k.own, k.version), k.expected) << k.what;
    EXPECT_EQ(c->kind, CELL_SUMMARY) << k.what;
    // The colour is the telling check. The short legacy record comes after a good record with
    // 0x00AABBCC, and that value must not stay behind when the load is refused.
    EXPECT_EQ(c->colour, FM_TRANSPARENT) << k.what;
    if (k.version >= 3) { EXPECT_EQ(c->obj.head.layoutFlags & 0x0053, 0) << k.what; }
  }
  Rs2DestroyObject(c);
}

TEST_F(Stored, AFailedBaseSaveFailsTheCellsAndTheCrosstabs) {
  // A stream open for reading refuses FormObj's first record.
  uint8_t none[4] = {};
  for (auto [cls, o] : {std::pair<OBJCLASS *, void *>{&CellClass, summary()}, {&CrosstabClass, ct_}}) {
    SRVSTREAM *st = nullptr;
    ASSERT_EQ(SrvStreamOpenMemory(&st, none, sizeof none, SRVSTREAM_READ), 0);
    // The error comes from the base class's part, so each save has to pass its parent's result on.
    // The stream is opened anew for each class.
    EXPECT_NE(Rs2Slot<RS2_SAVE>(cls, FO_save)(o, st, 1), 0) << cls->name;
    SrvStreamClose(st);
  }
}

} // namespace
