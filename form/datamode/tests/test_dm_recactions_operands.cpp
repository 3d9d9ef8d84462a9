// The operand values of a running document (FormData's slot 42) and the
// property inspection in data mode: constants, typed constants, fields of
// the current record, the special values (record number unknown, page
// numbers from the first print value, a table named by its alias in
// capitals), and an inspection whose object goes during its phases.
#include "datatest.h"
#include "fmclasses.h"
#include "fmrecactions.h"

#include <rs2value.h>

#include <cstring>
#include <string>

using datatest::DataFixture;

namespace {

// Each test asks for one operand at a time and reads the answer from value_ and blank_, which the
// fixture owns. A text answer is therefore valid only until the next ask or the end of the test.
class Operands : public DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    Rs2InitValue(&value_);
  }
  // Data mode is left only if the document is out of design mode, since a test may never have
  // called runForm. It happens before the base class takes its own fixture down.
  void TearDown() override {
    Rs2FreeValue(&value_);
    if (!(doc_->docFlags & DF_DESIGNMODE)) FDMEXITDATAMODE(doc_, 1);
    DataFixture::TearDown();
  }
  // The form runs on KUNDEN.
  TABLELINK *runForm() {
    // The table model is built while the document is in design mode, and only then does data mode
    // start. A failure is reported with EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    doc_->docFlags |= DF_DESIGNMODE;
    TABLELINK *l = model(false);
    EXPECT_EQ(FDMDATAMODE(doc_), 0);
    return l;
  }
  // Calls through FormData's slot table, not a named function, so the entry itself is tested too.
  // Emptying value_ first lets RS2VT_NONE afterwards prove that nothing was written, and
  // presetting blank_ to 0xFFFF means a 0 there must come from the call.
  uint16_t ask(const FMOPERAND &op, void *object = nullptr) {
    Rs2FreeValue(&value_);
    Rs2InitValue(&value_);
    blank_ = 0xFFFF;
    auto slot = Rs2Slot<FM_OPERANDVALUE>(&FormDataClass, SLOT_Form_getOperandValue);
    EXPECT_NE(slot, nullptr);
    return slot ? slot(doc_, object, &op, &value_, 0, &blank_) : 0;
  }
  static FMOPERAND special(uint16_t code, TABLELINK *link = nullptr) {
    FMOPERAND op{};
    op.kind = OPK_SPECIAL;
    op.special = code;
    op.link = link;
    return op;
  }
  VALUEREC value_{};
  uint16_t blank_ = 0;
};

TEST_F(Operands, ConstantsAndFieldsOfTheCurrentRecord) {
  addCustomers({{10, "Abel"}, {20, "Berg"}});
  TABLELINK *l = runForm();
  FMOPERAND field{};
  field.kind = OPK_FIELD;
  field.link = l;
  field.field = 2;
  EXPECT_EQ(ask(field), 0);
  EXPECT_EQ(blank_, 0);
  ASSERT_EQ(value_.type, RS2VT_TEXT);
  EXPECT_STREQ(value_.data.text, "Abel");
  // The previous answer was the text "Abel", so only the reset in ask can make the type RS2VT_NONE
  // here.
  field.link = nullptr;
  EXPECT_EQ(ask(field), 0) << "no link: nothing written";
  EXPECT_EQ(value_.type, RS2VT_NONE);

  FMOPERAND constant{};
  constant.kind = OPK_CONSTANT;
  constant.value.type = RS2VT_LONG;
  constant.value.data.i32 = 42;
  EXPECT_EQ(ask(constant), 0);
  EXPECT_EQ(value_.type, RS2VT_LONG);
  EXPECT_EQ(value_.data.i32, 42);
  // The data still holds 42; only the flag makes the constant blank.
  constant.value.flags = RS2VF_BLANK;
  EXPECT_EQ(ask(constant), 0);
  EXPECT_EQ(blank_, RS2VF_BLANK) << "a blank constant gives its blank bits";
  constant.kind = OPK_TYPED;
  constant.value.flags = 0;
  EXPECT_EQ(ask(constant), 0);
  EXPECT_EQ(value_.data.i32, 42);
}

TEST_F(Operands, SpecialValues) {
  addCustomers({{10, "Abel"}, {20, "Berg"}, {30, "Cornelius"}});
  TABLELINK *l = runForm();
  // Stepping to Berg makes the expected record number 2, which a form left on its first record
  // would not give.
  ASSERT_EQ(FDMDOACTION(doc_, doc_, ACT_NEXT_RECORD), 0);
  struct Case {
    uint16_t code;
    uint8_t type;
    int32_t number; // long or short values
  } cases[] = {
      {OPS_RECNO, RS2VT_LONG, 2},
      {OPS_RECCOUNT, RS2VT_LONG, 3},
      {OPS_FIELDCOUNT, RS2VT_SHORT, 3},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ask(special(c.code, l)), 0) << c.code;
    EXPECT_EQ(value_.type, c.type) << c.code;
    EXPECT_EQ(blank_, 0) << c.code;
    // The number is read from the union member that matches the type: i32 for a long, i16 for a
    // short.
    EXPECT_EQ(c.type == RS2VT_LONG ? value_.data.i32 : value_.data.i16, c.number) << c.code;
  }
  // A table without sequence numbers cannot tell the record number.
  l->flags3 |= TL3_NOSEQNOS;
  EXPECT_EQ(ask(special(OPS_RECNO, l)), 0);
  EXPECT_EQ(blank_, OPB_UNKNOWN);
  l->flags3 &= uint16_t(~TL3_NOSEQNOS);
  // Today and the time are kept as the print date and time.
  EXPECT_EQ(ask(special(OPS_TODAY)), 0);
  EXPECT_EQ(value_.type, RS2VT_DATE);
  EXPECT_EQ(doc_->printDate, value_.data.i32);
  EXPECT_GT(doc_->printDate, 0);
  EXPECT_EQ(ask(special(OPS_DATETIME)), 0);
  ASSERT_EQ(value_.type, RS2VT_TEXT);
  // The text depends on the clock, so only its length is checked.
  EXPECT_EQ(std::strlen(value_.data.text) > 10, true) << value_.data.text;
  EXPECT_EQ(ask(special(OPS_RECNO)), 0) << "no link: nothing written";
  EXPECT_EQ(value_.type, RS2VT_NONE);
  // The link is passed here, so the empty answer is due to the code and not to a missing table.
  EXPECT_EQ(ask(special(99, l)), 0) << "an unknown code writes nothing";
  EXPECT_EQ(value_.type, RS2VT_NONE);
}

TEST_F(Operands, TheTableNameOfAnAliasIsInCapitals) {
  // This link is never added to a document's model, so the test frees it itself. Besides the
  // capitals, the name loses its .db extension.
  TABLELINK *l = FMCREATETABLELINK(session_, ":arbeit:kunden.db");
  EXPECT_EQ(ask(special(OPS_TABLENAME, l)), 0);
  ASSERT_EQ(value_.type, RS2VT_TEXT);
  EXPECT_STREQ(value_.data.text, ":ARBEIT:KUNDEN");
  FMFREETABLELINK(l);
}

// Three Pages; the object lies on the third. The page number counts from
// the document's first print value.
TEST_F(Operands, PageNumbersCountFromTheFirstPrintValue) {
  FORMOBJ *pages[3];
  for (int i = 0; i < 3; ++i) pages[i] = add(doc_, &PageClass, 0, i * 1440, 1440, 1440);
  FORMOBJ *box = add(pages[2], &BoxClass, 10, 10, 100, 100);
  // The pages cover 0 to 4320, so this box lies below them all and belongs to none; it is expected
  // to count as on the last page.
  FORMOBJ *loose = add(doc_, &BoxClass, 0, 5000, 100, 100);
  doc_->pageCount = 3;
  // The expected page is the first print value plus the page's index from 0: for the box on the
  // third page, 1 + 2 = 3 and 10 + 2 = 12.
  struct Case {
    int32_t first;
    void *object;
    int16_t page;
  } cases[] = {{1, box, 3}, {10, box, 12}, {1, pages[0], 1}, {1, loose, 3}};
  for (const Case &c : cases) {
    doc_->printValue = c.first;
    EXPECT_EQ(ask(special(OPS_PAGE), c.object), 0);
    EXPECT_EQ(value_.type, RS2VT_SHORT);
    EXPECT_EQ(value_.data.i16, c.page) << "first print value " << c.first;
  }
  EXPECT_EQ(ask(special(OPS_PAGECOUNT)), 0);
  EXPECT_EQ(value_.data.i16, 3);
}

// ---- property inspection ---------------------------------------------------------------

struct Phase {
  // Kept for comparing addresses only: the object may have been destroyed since it was recorded.
  void *object;
  uint16_t phase;
};
std::vector<Phase> g_phases;
bool g_destroyInRun = false;
uint16_t g_showAnswer = 0;

// Stands in for the property menu method of both classes, so self tells which object was asked.
// The call is recorded before anything is destroyed, so phase 4 is listed even when it removes its
// object. The document itself is never destroyed here, and only phase 5 answers 0x55, which makes
// its answer recognisable.
uint16_t recordPhase(void *self, uint16_t, uint16_t, uint16_t phase, void *) {
  g_phases.push_back({self, phase});
  if (phase == 1) return g_showAnswer;
  if (phase == 4 && g_destroyInRun && self != FOdocumentOf(self)) Rs2DestroyObject(self);
  return phase == 5 ? uint16_t(0x55) : uint16_t(0);
}

// The slots belong to the classes, not to one object, so they are saved and put back; otherwise
// later tests in the same program would still call recordPhase.
class Inspection : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    saved_[0] = BoxClass.slots[FO_filterPropertyMenu];
    saved_[1] = FormDataClass.slots[FO_filterPropertyMenu];
    BoxClass.slots[FO_filterPropertyMenu] = formtest::slotOf(recordPhase);
    FormDataClass.slots[FO_filterPropertyMenu] = formtest::slotOf(recordPhase);
    doc_ = makeDoc(&FormDataClass);
    g_phases.clear();
    g_destroyInRun = false;
    g_showAnswer = 0;
  }
  void TearDown() override {
    BoxClass.slots[FO_filterPropertyMenu] = saved_[0];
    FormDataClass.slots[FO_filterPropertyMenu] = saved_[1];
    FormFixture::TearDown();
  }
  FORMMGR *doc_ = nullptr;
  RS2PROC saved_[2] = {};
};

TEST_F(Inspection, ThePhasesRunOnTheObjectWhileItIsInspected) {
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 1440, 720);
  EXPECT_EQ(FDMinspectObject(doc_, box, nullptr), 0x55) << "the answer of the last phase";
  ASSERT_EQ(g_phases.size(), 4u);
  // With 0 as the answer to phase 1, the run goes on to 4 and 5; phases 2 and 3 do not occur.
  const uint16_t order[] = {0, 1, 4, 5};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_phases[i].object, box);
    EXPECT_EQ(g_phases[i].phase, order[i]);
  }
  EXPECT_EQ(doc_->inspectedObject, nullptr);
  EXPECT_FALSE(doc_->captureFlags & CF_INSPECTING);
}

TEST_F(Inspection, AnObjectDestroyedByItsInspectionEndsOnTheDocument) {
  FORMOBJ *box = add(doc_, &BoxClass, 0, 0, 1440, 720);
  g_destroyInRun = true;
  // The box is gone once this returns, so the pointer must not be followed any more. The 0x55
  // shows that the last phase still ran after the destruction in phase 4.
  EXPECT_EQ(FDMinspectObject(doc_, box, nullptr), 0x55);
  ASSERT_EQ(g_phases.size(), 4u);
  EXPECT_EQ(g_phases[3].object, doc_) << "phase 5 goes to the document";
  EXPECT_EQ(g_phases[3].phase, 5);
  EXPECT_EQ(doc_->inspectedObject, nullptr);
}

} // namespace
