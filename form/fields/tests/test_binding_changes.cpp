// Binding changes of Fields as a table of old and new binding kinds, each
// run with one failing allocation at every step in turn: a refused or
// failed rebinding leaves the old binding whole (kind, picture text, kept
// value), a successful one installs the new binding; nothing is freed
// twice or left behind (run under ASan). Record copies that share their
// source's picture text keep it or take their own copy without freeing the
// shared one. The small services: summary operators per type, clock
// dependence, read-only and memo bits, text style.
#include "datatest.h"
#include "ffvalue.h"

#include <cstring>
#include <string>

namespace {

enum OldKind { OLD_UNBOUND, OLD_FIELD, OLD_SPECIAL, OLD_FORMULA };
enum NewKind { NEW_UNBOUND, NEW_FIELD_PICTURE, NEW_FIELD_SAMEPICTURE, NEW_SPECIAL, NEW_FIELD_NOLINK };

class BindingChanges : public datatest::DataFixture {
 protected:
  FORMFIELD *make(OldKind kind, TABLELINK *l) {
    auto *f = FFfield(add(doc_, &FieldClass, 0, 0, 1440, 360));
    FFclearBinding(f);
    switch (kind) {
    case OLD_UNBOUND:
      EXPECT_EQ(Rs2SetTextValue(&f->value, "eigener Wert"), 0);
      FFsetPicture(f, "@*@");
      break;
    case OLD_FIELD:
      f->binding.kind = FR_FIELD;
      f->binding.link = l;
      f->binding.field = 2;
      f->binding.valueType = FT_TEXT;
      FFsetPicture(f, "&*?");
      break;
    case OLD_SPECIAL:
      f->binding.kind = FR_SPECIAL;
      f->binding.special = SPF_RECNO;
      f->binding.link = l;
      f->binding.valueType = FT_LONG;
      break;
    case OLD_FORMULA: f->binding.kind = FR_FORMULA; break;
    }
    return f;
  }
  FIELDREF next(NewKind kind, FORMFIELD *f, TABLELINK *l) {
    FIELDREF r{};
    r.row = -1;
    switch (kind) {
    case NEW_UNBOUND: break;
    case NEW_FIELD_PICTURE:
      r.kind = FR_FIELD, r.link = l, r.field = 1, r.valueType = FT_LONG;
      r.picture = "###";
      break;
    case NEW_FIELD_SAMEPICTURE:
      r = f->binding; // as the property handlers build it: the field's own record changed
      r.kind = FR_FIELD, r.link = l, r.field = 3, r.valueType = FT_TEXT;
      break;
    case NEW_SPECIAL: r.kind = FR_SPECIAL, r.special = SPF_TODAY, r.valueType = FT_DATE; break;
    case NEW_FIELD_NOLINK: r.kind = FR_FIELD, r.field = 1; break;
    }
    return r;
  }
  struct Snapshot {
    uint8_t kind;
    uint16_t field, special;
    const char *picture;
    std::string pictureText, value;
  };
  static Snapshot snap(const FORMFIELD *f) {
    return {f->binding.kind,
            f->binding.field,
            f->binding.special,
            f->binding.picture,
            f->binding.picture ? f->binding.picture : "",
            (f->value.type == RS2VT_TEXT && f->value.data.text) ? f->value.data.text : ""};
  }
};

TEST_F(BindingChanges, FailedOrRefusedRebindingKeepsTheOldBindingWhole) {
  addCustomers({{1, "Albers"}});
  TABLELINK *l = open();
  doc_->docFlags |= DF_DESIGNMODE; // rebinding as in design
  for (OldKind o : {OLD_UNBOUND, OLD_FIELD, OLD_SPECIAL, OLD_FORMULA}) {
    for (NewKind n : {NEW_UNBOUND, NEW_FIELD_PICTURE, NEW_FIELD_SAMEPICTURE, NEW_SPECIAL, NEW_FIELD_NOLINK}) {
      for (unsigned step = 0;; ++step) {
        SCOPED_TRACE(std::to_string(o) + " -> " + std::to_string(n) + " failing allocation " +
                     std::to_string(step));
        FORMFIELD *f = make(o, l);
        FIELDREF ref = next(n, f, l);
        Snapshot before = snap(f);
        SrvTestFailAllocationAfter(step);
        uint16_t e = FFsetBinding(&f->obj, &ref);
        bool ranThrough = SrvTestAllocationFailPending();
        SrvTestFailAllocations(0);
        Snapshot after = snap(f);
        if (n == NEW_FIELD_NOLINK) {
          EXPECT_EQ(e, FMERR_NOACCESS);
        } else if (e) {
          EXPECT_EQ(e, SRVERR_NOMEM);
        }
        if (e) {
          EXPECT_EQ(after.kind, before.kind);
          EXPECT_EQ(after.field, before.field);
          EXPECT_EQ(after.picture, before.picture);
          EXPECT_EQ(after.pictureText, before.pictureText);
          EXPECT_EQ(after.value, before.value);
        } else {
          EXPECT_EQ(after.kind, ref.kind);
          if (n == NEW_FIELD_PICTURE) { EXPECT_EQ(after.pictureText, "###"); }
          if (n == NEW_FIELD_SAMEPICTURE) {
            EXPECT_EQ(after.picture, before.picture); // kept, not freed
          }
          if (o == OLD_UNBOUND) { EXPECT_EQ(after.value, ""); }
        }
        Rs2DestroyObject(f);
        if (ranThrough || n == NEW_FIELD_NOLINK) break;
        ASSERT_LT(step, 400u);
      }
    }
  }
}

TEST_F(BindingChanges, RecordCopiesSharingAPictureNeverFreeIt) {
  addCustomers({{1, "Albers"}});
  TABLELINK *l = open();
  doc_->docFlags |= DF_DESIGNMODE;
  FORMFIELD *master = make(OLD_FIELD, l);
  for (bool ownPicture : {false, true}) {
    SCOPED_TRACE(ownPicture);
    auto *copy = FFfield(add(doc_, &FieldClass, 0, 400, 1440, 360));
    copy->binding = master->binding; // shares the master's picture text
    copy->obj.head.objFlags |= OF_SHARESDATA;
    FIELDREF ref = copy->binding;
    ref.field = 3;
    if (ownPicture) ref.picture = "!!";
    ASSERT_EQ(FFsetBinding(&copy->obj, &ref), 0);
    EXPECT_STREQ(master->binding.picture, "&*?"); // the master's text is still there
    if (ownPicture) {
      EXPECT_NE(copy->binding.picture, master->binding.picture);
      EXPECT_STREQ(copy->binding.picture, "!!");
      EXPECT_FALSE(copy->obj.head.objFlags & OF_SHARESDATA);
    } else {
      EXPECT_EQ(copy->binding.picture, master->binding.picture);
      EXPECT_TRUE(copy->obj.head.objFlags & OF_SHARESDATA);
    }
    Rs2DestroyObject(copy);
  }
  EXPECT_STREQ(master->binding.picture, "&*?");
}

TEST_F(BindingChanges, SameSpecialAndUnboundAgainChangeNothingElse) {
  addCustomers({{1, "Albers"}});
  TABLELINK *l = open();
  doc_->docFlags |= DF_DESIGNMODE;
  FORMFIELD *f = make(OLD_SPECIAL, l);
  f->fieldFlags |= FFF_READONLY;
  FIELDREF same = f->binding;
  same.row = 5; // the same special field and link
  EXPECT_EQ(FFsetBinding(&f->obj, &same), 0);
  EXPECT_NE(f->binding.row, 5);
  FORMFIELD *u = make(OLD_UNBOUND, l);
  FIELDREF unbound{};
  unbound.row = -1;
  uint16_t formats[5];
  std::memcpy(formats, u->formats, sizeof formats);
  EXPECT_EQ(FFsetBinding(&u->obj, &unbound), 0);
  EXPECT_EQ(u->binding.picture, nullptr); // value and picture released
  EXPECT_TRUE(u->value.flags & RS2VF_BLANK);
  EXPECT_EQ(std::memcmp(formats, u->formats, sizeof formats), 0);
}

TEST_F(BindingChanges, ClockReadOnlyMemoAndTextStyle) {
  addCustomers({{1, "Albers"}});
  TABLELINK *l = open();
  FORMFIELD *f = make(OLD_UNBOUND, l);
  FIELDREF clock{};
  clock.kind = FR_SPECIAL, clock.special = SPF_TIME, clock.valueType = FT_TIME;
  doc_->runFlags &= static_cast<uint16_t>(~FF_RF_DEPENDSONCLOCK);
  ASSERT_EQ(FFsetBinding(&f->obj, &clock), 0);
  EXPECT_TRUE(doc_->runFlags & FF_RF_DEPENDSONCLOCK);
  EXPECT_TRUE(FFdependsOnClock(&f->obj));
  EXPECT_TRUE(f->fieldFlags & FFF_READONLY);
  // A plain table field: the forced read-only bit goes; a long number is shown as a number.
  FIELDREF number{};
  number.kind = FR_FIELD, number.link = l, number.field = 1, number.valueType = FT_LONG;
  number.summaryOp = SUMOP_SUM;
  ASSERT_EQ(FFsetBinding(&f->obj, &number), 0);
  number.summaryOp = 0;
  ASSERT_EQ(FFsetBinding(&f->obj, &number), 0);
  EXPECT_FALSE(f->fieldFlags & FFF_READONLY);
  EXPECT_EQ(f->textStyle, 2);
  FIELDREF name = number;
  name.field = 2;
  ASSERT_EQ(FFsetBinding(&f->obj, &name), 0);
  EXPECT_EQ(f->textStyle, 0);
}

TEST(BindingServices, SummaryOperatorsPerType) {
  struct Case {
    uint16_t type, op;
    int allowed;
  } cases[] = {
      {FT_TEXT, 0, 1},
      {0, 0, 1},
      {FT_LONG, SUMOP_SUM, 1},
      {FT_TEXT, SUMOP_SUM, 0},
      {FT_BCD, SUMOP_VAR, 1},
      {0, SUMOP_COUNT, 0},
      {FT_BLOB, SUMOP_COUNT, 1},
      {FT_TEXT, SUMOP_MIN, 1},
      {FT_BLOB, SUMOP_MAX, 0},
      {FT_TIMESTAMP, SUMOP_MAX, 1},
      {FT_BLOB, SUMOP_FIRST, 0},
      {FT_BYTES, SUMOP_LAST, 0},
      {FT_DATE, SUMOP_PREVIOUS, 1},
      {FT_LONG, 11, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(FFsummaryAllowed(c.type, c.op), c.allowed) << c.type << " " << c.op;
}

} // namespace
