// A Field's value: read in design mode (the binding's display text), in
// data mode from the table, as its own value (unbound) or a special field;
// converted to another type or text; committed through the picture (the
// completed text is what is stored), converted with the field's display
// format before the put, refused without changing the record or the kept
// value; the effective display type of fields that hold graphic values.
#include "valuetest.h"

#include "formfield.h"

namespace {

using namespace valuetest;

class FieldValues : public ValueFixture {
 protected:
  FORMFIELD *field(uint8_t kind, TABLELINK *link = nullptr, uint16_t n = 0) {
    auto *f = FFfield(add(doc_, &FieldClass, 0, 0, 1440, 360));
    f->binding.kind = kind;
    f->binding.link = link;
    f->binding.field = n;
    f->binding.row = 0;
    FFvalidateFormatId(&f->obj);
    return f;
  }
  std::string valueText(FORMFIELD *f) {
    char out[FF_VALUETEXT_MAX];
    EXPECT_EQ(FFgetValueText(&f->obj, out, sizeof out), 0);
    return out;
  }
};

TEST_F(FieldValues, TableFieldCommitConvertsWithTheFieldsFormat) {
  TABLELINK *l = openWerte();
  ASSERT_TRUE(l && l->cursor);
  struct Case {
    uint16_t field;
    uint16_t numberFormat; // the field's number format, 0 its default
    const char *typed;
    uint16_t error;
    const char *shown; // as the field shows it afterwards
  } cases[] = {
      {W_LONG, SRVFMT_INTEGER, "1.234", 0, "1234"},
      {W_LONG, SRVFMT_NUMBER, "12,5", SRVERR_BADNUMBER, "1.234"}, // refused: the record keeps 1234
      {W_MONEY, SRVFMT_MONEY, "99,5", 0, "99,50 DM"},
      {W_MONEY, SRVFMT_INTEGER, "99 DM", 0, "99"},        // a format chosen for the field
      {W_MONEY, SRVFMT_NUMBER, "99,5 DM", 0, "99,50 DM"}, // the user's number format, as every field starts
      {W_DATE, 0, "3.10.90", 0, "03.10.1990"},
      {W_LOGICAL, 0, "ja", 0, "Wahr"},
      {W_TIME, 0, "8:15", 0, "08:15:00"},
      {W_TEXT, 0, "Hallo", 0, "Hallo"},
      {W_STAMP, 0, "kein Datum", SRVERR_BADTIMESTAMP, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    FORMFIELD *f = field(FR_FIELD, l, c.field);
    if (c.numberFormat) f->formats[1] = c.numberFormat;
    posted().clear();
    VALUEREC v = textValue(c.typed);
    EXPECT_EQ(FFcommitValue(&f->obj, &v), c.error);
    Rs2FreeValue(&v);
    EXPECT_EQ(valueText(f), c.shown);
    if (c.error) {
      EXPECT_EQ(posted(), std::vector<uint16_t>{c.error}); // reported once
    }
  }
  // A blank value writes no data: the field is blank again.
  FORMFIELD *f = field(FR_FIELD, l, W_TEXT);
  VALUEREC blank;
  Rs2InitValue(&blank);
  EXPECT_EQ(FFcommitValue(&f->obj, &blank), 0);
  EXPECT_EQ(valueText(f), "");
  EXPECT_EQ(FMcancelRecordEdit(doc_, l, 0), 0);
}

TEST_F(FieldValues, PictureCompletesOrRefuses) {
  struct Case {
    const char *picture;
    const char *typed;
    uint16_t error;
    const char *kept;
  } cases[] = {
      {"&*?", "m\xFCller", 0, "M\xFCller"}, // the completed text is stored, not the typed one
      {"##/##", "1231", 0, "12/31"},
      {"###", "12a", FMERR_PICTURECHAR, "alt"},
      {"###", "12", FMERR_PICTUREINCOMPLETE, "alt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    FORMFIELD *f = field(FR_UNBOUND);
    ASSERT_EQ(Rs2SetTextValue(&f->value, "alt"), 0);
    FFsetPicture(f, c.picture);
    posted().clear();
    VALUEREC v = textValue(c.typed);
    EXPECT_EQ(FFcommitValue(&f->obj, &v), c.error);
    Rs2FreeValue(&v);
    EXPECT_EQ(valueText(f), c.kept);
    if (c.error) { EXPECT_EQ(posted(), std::vector<uint16_t>{c.error}); }
  }
}

TEST_F(FieldValues, UnboundKeepsItsTypeAndRefusalsKeepTheOldValue) {
  FORMFIELD *f = field(FR_UNBOUND);
  f->value.type = RS2VT_NUMBER;
  f->value.flags = 0;
  f->value.data.number = 7;
  VALUEREC v = textValue("8,25");
  EXPECT_EQ(FFcommitValue(&f->obj, &v), 0); // a text value is kept as text
  Rs2FreeValue(&v);
  EXPECT_EQ(f->value.type, RS2VT_TEXT);
  VALUEREC out;
  // Read as a number: the text converts; as text: unconverted.
  EXPECT_EQ(FFgetValueAs(&f->obj, &out, RS2VT_NUMBER), 0);
  EXPECT_EQ(out.type, RS2VT_NUMBER);
  EXPECT_DOUBLE_EQ(out.data.number, 8.25);
  EXPECT_EQ(FFgetValueAs(&f->obj, &out, RS2VT_DATE), SRVERR_BADDATE);
  EXPECT_EQ(out.type, RS2VT_DATE);
  EXPECT_TRUE(out.flags & RS2VF_BLANK);
  EXPECT_EQ(FFgetValueAs(&f->obj, &out, RS2VT_TEXT), 0);
  EXPECT_STREQ(out.data.text, "8,25");
  Rs2FreeValue(&out);
  // An unbound field with a graphic value edits as a graphic.
  ASSERT_EQ(Rs2SetBlobValue(&f->value, RS2VT_GRAPHIC, "BM", 2), 0);
  for (uint16_t t : {FDT_PLAIN, FDT_LABELED}) {
    f->displayType = t;
    EXPECT_EQ(FFREALDISPLAYTYPE(&f->obj), FDT_GRAPHIC);
  }
}

TEST_F(FieldValues, ValuePropertyCommitsWithAndWithoutTheDocumentsCode) {
  for (bool code : {false, true}) {
    SCOPED_TRACE(code);
    if (code) doc_->runFlags |= RF_CODEATTACHED;
    FORMFIELD *f = field(FR_UNBOUND);
    VALUEREC v = textValue("neu");
    auto set = Rs2Slot<RS2_SETPROP>(f->obj.head.cls, FO_setProperty);
    ASSERT_TRUE(set);
    EXPECT_EQ(set(f, FFP_VALUE, 0, &v), 0);
    Rs2FreeValue(&v);
    EXPECT_EQ(valueText(f), "neu");
    EXPECT_FALSE(f->eventGuard & FEG_VALUEEVENT);
  }
}

TEST_F(FieldValues, DesignModeReadsTheBindingsDisplayText) {
  TABLELINK *l = openWerte();
  FORMFIELD *f = field(FR_FIELD, l, W_TEXT);
  doc_->docFlags |= DF_DESIGNMODE;
  VALUEREC v;
  EXPECT_EQ(FFgetValue(&f->obj, &v), 0);
  EXPECT_EQ(v.type, RS2VT_TEXT);
  char name[256] = {0};
  FMfieldRefDisplayName(&f->binding, name, sizeof name, 0);
  EXPECT_STREQ(v.data.text, name);
  EXPECT_NE(std::string(name), "");
  Rs2FreeValue(&v);
  doc_->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
}

TEST_F(FieldValues, SpecialFields) {
  addCustomers({{1, "Albers"}, {2, "Berg"}, {3, "Claus"}});
  TABLELINK *l = open();
  ASSERT_EQ(FMFIRSTRECORD(l), 0);
  struct Case {
    uint16_t id;
    uint16_t type;
    const char *shown; // null: only not blank
  } cases[] = {
      {SPF_RECCOUNT, FT_LONG, "3"},  {SPF_FIELDCOUNT, FT_LONG, "3"}, {SPF_TABLENAME, FT_TEXT, "KUNDEN"},
      {SPF_TODAY, FT_DATE, nullptr}, {SPF_TIME, FT_TIME, nullptr},   {SPF_DATETIME, FT_TIMESTAMP, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    FORMFIELD *f = field(FR_SPECIAL, l);
    f->binding.special = c.id;
    f->binding.valueType = c.type;
    VALUEREC v;
    EXPECT_EQ(FFgetValue(&f->obj, &v), 0);
    EXPECT_FALSE(v.flags & RS2VF_BLANK);
    std::string text = shown(v);
    if (c.shown)
      EXPECT_EQ(text, c.shown);
    else
      EXPECT_FALSE(text.empty());
  }
}

} // namespace
