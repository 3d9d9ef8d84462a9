// Typed values: conversions between value types in the German display
// formats, and the typed-value entries of the record layer on a table with
// a field of every kind (put a text in a format, read the field back, show
// it in a format), blank puts, refused (lossy) puts that leave the field
// alone, puts into other record buffers, the checks of a typed value and
// the ditto of a field.
#include "valuetest.h"

#include <cmath>
#include <cstring>

namespace {

using valuetest::ValueFixture;
using namespace valuetest;

// ---- conversions without a table -------------------------------------------------------------------

VALUEREC inlineValue(uint8_t type, double number) {
  VALUEREC v;
  Rs2InitValue(&v);
  v.type = type;
  v.flags = 0;
  switch (type) {
  case RS2VT_LOGICAL:
  case RS2VT_SHORT: v.data.i16 = int16_t(number); break;
  case RS2VT_USHORT: v.data.u16 = uint16_t(number); break;
  case RS2VT_LONG:
  case RS2VT_DATE: v.data.i32 = int32_t(number); break;
  case RS2VT_ULONG:
  case RS2VT_TIME: v.data.u32 = uint32_t(number); break;
  default: v.data.number = number; break;
  }
  return v;
}

struct Conversion {
  uint8_t from;
  double value;
  uint8_t to;
  uint16_t format; // of the text the value is shown in afterwards
  uint16_t error;
  const char *shown;
};

TEST(ValueConversions, BetweenTypesInGermanFormats) {
  const int32_t xmas92 = SrvDayFromDate(1992, 12, 24);
  const Conversion cases[] = {
      {RS2VT_NUMBER, 1234.5, RS2VT_TEXT, SRVFMT_NUMBER, 0, "1.234,5"},
      {RS2VT_NUMBER, 1234.5, RS2VT_TEXT, SRVFMT_MONEY, 0, "1.234,50 DM"},
      {RS2VT_MONEY, 0.5, RS2VT_TEXT, 0, 0, "0,50 DM"}, // money shows as money by default
      {RS2VT_NUMBER, 2.0, RS2VT_SHORT, SRVFMT_INTEGER, 0, "2"},
      {RS2VT_NUMBER, 2.5, RS2VT_SHORT, 0, SRVERR_RANGE, ""}, // a fraction is not cut off
      {RS2VT_LONG, 70000, RS2VT_SHORT, 0, SRVERR_RANGE, ""},
      {RS2VT_LONG, 70000, RS2VT_USHORT, 0, SRVERR_RANGE, ""},
      {RS2VT_SHORT, -1, RS2VT_ULONG, 0, SRVERR_RANGE, ""},
      {RS2VT_ULONG, 4000000000.0, RS2VT_NUMBER, SRVFMT_NUMBER, 0, "4.000.000.000"},
      {RS2VT_LOGICAL, 1, RS2VT_TEXT, SRVFMT_LOGICAL, 0, "Wahr"},
      {RS2VT_LOGICAL, 0, RS2VT_TEXT, SRVFMT_YESNO, 0, "Nein"},
      {RS2VT_LOGICAL, 1, RS2VT_LONG, SRVFMT_INTEGER, 0, "1"},
      {RS2VT_DATE, double(xmas92), RS2VT_TEXT, SRVFMT_DATE, 0, "24.12.1992"},
      {RS2VT_DATE, double(xmas92), RS2VT_TIMESTAMP, SRVFMT_TIMESTAMP, 0, "24.12.1992 00:00:00"},
      {RS2VT_TIMESTAMP, xmas92 * SRV_MS_PER_DAY + 3600000.0, RS2VT_DATE, 0, 0, "24.12.1992"},
      {RS2VT_TIMESTAMP, xmas92 * SRV_MS_PER_DAY + 3600000.0, RS2VT_TIME, 0, 0, "01:00:00"},
      {RS2VT_TIME, 45296000, RS2VT_TEXT, SRVFMT_TIME, 0, "12:34:56"},
      {RS2VT_DATE, double(xmas92), RS2VT_NUMBER, 0, SRVERR_BADNUMBER, ""}, // "24.12.1992" is no number
      {RS2VT_NUMBER, 1, RS2VT_GRAPHIC, 0, RS2ERR_NOCONVERT, ""},
  };
  for (const Conversion &c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " " + c.shown);
    VALUEREC in = inlineValue(c.from, c.value), out;
    EXPECT_EQ(Rs2ConvertValue(&in, &out, c.to, c.to == RS2VT_TEXT ? c.format : uint16_t{0}, nullptr),
              c.error);
    EXPECT_EQ(out.type, c.to);
    if (c.error) {
      EXPECT_TRUE(out.flags & RS2VF_BLANK);
      continue;
    }
    char text[RS2_VALUE_TEXTMAX];
    EXPECT_EQ(Rs2ValueToText(&out, c.format, text, sizeof text), 0);
    EXPECT_STREQ(text, c.shown);
    Rs2FreeValue(&out);
  }
}

TEST(ValueConversions, TextIsReadOnlyWhenWhollyAValue) {
  struct Case {
    const char *text;
    uint8_t to;
    uint16_t error;
    double value;
  } cases[] = {
      {"1.234,5", RS2VT_NUMBER, 0, 1234.5},
      {"1.23", RS2VT_NUMBER, SRVERR_BADNUMBER, 0},
      {" 17 ", RS2VT_SHORT, 0, 17},
      {"1,5", RS2VT_LONG, SRVERR_BADNUMBER, 0},
      {"12,50 DM", RS2VT_MONEY, 0, 12.5},
      {"ja", RS2VT_LOGICAL, 0, 1},
      {"FALSCH", RS2VT_LOGICAL, 0, 0},
      {"jein", RS2VT_LOGICAL, SRVERR_BADLOGICAL, 0},
      {"29.02.1993", RS2VT_DATE, SRVERR_BADDATE, 0},
      {"7:05", RS2VT_TIME, 0, 25500000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    VALUEREC in = textValue(c.text), out;
    EXPECT_EQ(Rs2ConvertValue(&in, &out, c.to, 0, nullptr), c.error);
    if (!c.error) {
      double got = c.to == RS2VT_LOGICAL || c.to == RS2VT_SHORT ? out.data.i16
                   : c.to == RS2VT_LONG                         ? out.data.i32
                   : c.to == RS2VT_TIME                         ? double(out.data.u32)
                                                                : out.data.number;
      EXPECT_DOUBLE_EQ(got, c.value);
    }
    Rs2FreeValue(&in);
    Rs2FreeValue(&out);
  }
}

TEST(ValueConversions, BlankOwnershipAndBounds) {
  // A blank value converts to a blank value of any type.
  VALUEREC blank, out;
  Rs2InitValue(&blank);
  blank.type = RS2VT_NUMBER;
  EXPECT_EQ(Rs2ConvertValue(&blank, &out, RS2VT_DATE, 0, nullptr), 0);
  EXPECT_TRUE(out.flags & RS2VF_BLANK);
  EXPECT_EQ(out.type, RS2VT_DATE);
  // Converting a value into itself frees what it owned exactly once.
  size_t before = SrvAllocatedBlocks();
  VALUEREC v = textValue("42");
  EXPECT_EQ(Rs2ConvertValue(&v, &v, RS2VT_LONG, 0, nullptr), 0);
  EXPECT_EQ(v.data.i32, 42);
  EXPECT_EQ(SrvAllocatedBlocks(), before);
  // A long text shown as text is cut to the buffer, never written past it.
  std::string longText(1000, 'x');
  VALUEREC t = textValue(longText.c_str());
  char small[8];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(Rs2ValueToText(&t, 0, small, 5), 0);
  EXPECT_STREQ(small, "xxxx");
  EXPECT_EQ(small[5], '#');
  // A copy owns its own text.
  VALUEREC copy;
  EXPECT_EQ(Rs2CopyValue(&copy, &t), 0);
  EXPECT_NE(copy.data.text, t.data.text);
  Rs2FreeValue(&t);
  EXPECT_EQ(std::string(copy.data.text), longText);
  Rs2FreeValue(&copy);
  EXPECT_EQ(SrvAllocatedBlocks(), before);
  // A copy that cannot get its memory is a blank value owning nothing.
  VALUEREC src = textValue("abc");
  SrvTestFailAllocations(1);
  EXPECT_EQ(Rs2CopyValue(&copy, &src), SRVERR_NOMEM);
  SrvTestFailAllocations(0);
  EXPECT_TRUE(copy.flags & RS2VF_BLANK);
  EXPECT_FALSE(copy.flags & RS2VF_OWNED);
  Rs2FreeValue(&copy);
  Rs2FreeValue(&src);
  EXPECT_EQ(SrvAllocatedBlocks(), before);
}

TEST(ValueConversions, ListsCompareAsTheyDisplay) {
  VALUEREC a = inlineValue(RS2VT_NUMBER, 2), b = textValue("2"), c = inlineValue(RS2VT_NUMBER, 3);
  VALUEREC blank1, blank2;
  Rs2InitValue(&blank1);
  Rs2InitValue(&blank2);
  EXPECT_TRUE(Rs2ValueListContains(&a, &b, SRVFMT_NUMBER));
  EXPECT_FALSE(Rs2ValueListContains(&a, &c, SRVFMT_NUMBER));
  EXPECT_TRUE(Rs2ValueListContains(&blank1, &blank2, 0));
  EXPECT_FALSE(Rs2ValueListContains(&blank1, &b, 0));
  VALUELIST list, copy;
  Rs2InitValueList(&list);
  list.values = static_cast<VALUEREC *>(SrvAlloc(2 * sizeof(VALUEREC)));
  list.values[0] = textValue("eins");
  list.values[1] = textValue("zwei");
  list.count = 2;
  ASSERT_EQ(Rs2CopyValueList(&copy, &list), 0);
  Rs2FreeValueList(&list);
  ASSERT_EQ(copy.count, 2);
  EXPECT_STREQ(copy.values[1].data.text, "zwei");
  Rs2FreeValueList(&copy);
  Rs2FreeValue(&b);
}

// ---- the record layer's typed values ----------------------------------------------------------------

struct FieldCase {
  uint16_t field;
  uint16_t inFormat; // the formats of the text put
  const char *text;
  uint16_t error;
  uint8_t type;       // value type read back
  uint16_t outFormat; // the format it is shown in
  const char *shown;
};

TEST_F(ValueFixture, PutAndReadEveryFieldKind) {
  TABLELINK *l = openWerte();
  ASSERT_TRUE(l && l->cursor);
  const FieldCase cases[] = {
      {W_TEXT, 0, "M\xFCller & S\xF6hne", 0, RS2VT_TEXT, 0, "M\xFCller & S\xF6hne"},
      {W_TEXT, 0, "viel zu langer Text fuer das Feld", FMERR_TEXTTOOLONG, 0, 0, ""},
      {W_DATE, SRVFMT_DATE, "24.12.1992", 0, RS2VT_DATE, SRVFMT_DATE, "24.12.1992"},
      {W_DATE, SRVFMT_DATE, "1.2.92", 0, RS2VT_DATE, 0, "01.02.1992"},
      {W_DATE, SRVFMT_DATE, "31.02.1992", SRVERR_BADDATE, 0, 0, ""},
      {W_DATE, 0, "1992-12-24", SRVERR_BADDATE, 0, 0, ""},
      {W_LOGICAL, SRVFMT_LOGICAL, "Wahr", 0, RS2VT_LOGICAL, SRVFMT_LOGICAL, "Wahr"},
      {W_LOGICAL, SRVFMT_YESNO, "nein", 0, RS2VT_LOGICAL, SRVFMT_YESNO, "Nein"},
      {W_LOGICAL, 0, "vielleicht", SRVERR_BADLOGICAL, 0, 0, ""},
      {W_SHORT, SRVFMT_INTEGER, "1234", 0, RS2VT_SHORT, SRVFMT_NUMBER, "1.234"},
      {W_SHORT, 0, "40000", SRVERR_RANGE, 0, 0, ""},
      {W_SHORT, 0, "1,5", SRVERR_BADNUMBER, 0, 0, ""},
      {W_LONG, SRVFMT_NUMBER, "-2.000.000", 0, RS2VT_LONG, SRVFMT_INTEGER, "-2000000"},
      {W_NUMBER, SRVFMT_NUMBER, "1.234,5", 0, RS2VT_NUMBER, SRVFMT_NUMBER, "1.234,5"},
      {W_NUMBER, 0, "1.23", SRVERR_BADNUMBER, 0, 0, ""},
      {W_NUMBER, 0, "12,5", 0, RS2VT_NUMBER, SRVFMT_MONEY, "12,50 DM"},
      {W_MONEY, SRVFMT_MONEY, "1.234,5 DM", 0, RS2VT_MONEY, 0, "1.234,50 DM"},
      {W_BCD, 0, "12,25", 0, RS2VT_BCD, SRVFMT_NUMBER, "12,25"},
      {W_TIME, SRVFMT_TIME, "13:45:10", 0, RS2VT_TIME, 0, "13:45:10"},
      {W_TIME, 0, "25:00", SRVERR_BADTIME, 0, 0, ""},
      {W_STAMP, SRVFMT_TIMESTAMP, "24.12.1992 18:30:00", 0, RS2VT_TIMESTAMP, 0, "24.12.1992 18:30:00"},
      {W_MEMO, 0, "Ein langer Text", 0, RS2VT_TEXT, 0, "Ein langer Text"},
  };
  for (const FieldCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
    VALUEREC blank;
    Rs2InitValue(&blank);
    ASSERT_EQ(FMFIELDPUTVALUEPROP(l, c.field, &blank), 0);
    VALUEREC in = textValue(c.text, c.inFormat);
    EXPECT_EQ(FMFIELDPUTVALUEPROP(l, c.field, &in), c.error);
    Rs2FreeValue(&in);
    VALUEREC out;
    EXPECT_EQ(FMFIELDGETVALUEPROP(l, c.field, &out), 0);
    if (c.error) {
      // A refused put leaves the field as it was: blank.
      EXPECT_TRUE(out.flags & RS2VF_BLANK);
      Rs2FreeValue(&out);
      continue;
    }
    EXPECT_EQ(out.type, c.type);
    EXPECT_FALSE(out.flags & RS2VF_BLANK);
    EXPECT_EQ(shown(out, c.outFormat), c.shown);
  }
  EXPECT_EQ(FMcancelRecordEdit(doc_, l, 0), 0);
}

TEST_F(ValueFixture, BytesBlankPutsAndFieldsWithoutValueType) {
  TABLELINK *l = openWerte();
  ASSERT_TRUE(l && l->cursor);
  // Bytes fields take no puts of the user; into a record buffer a shorter
  // block is filled with zeros to the field's length.
  VALUEREC bytes;
  Rs2InitValue(&bytes);
  ASSERT_EQ(Rs2SetBlobValue(&bytes, RS2VT_BYTES, "AB", 2), 0);
  EXPECT_EQ(FMFIELDPUTVALUEPROP(l, W_BYTES, &bytes), FMERR_FIELDREADONLY);
  std::vector<uint8_t> record(l->props.recordSize, 0);
  ASSERT_EQ(EngBlankRecord(l->cursor, record.data()), 0);
  EXPECT_EQ(FMputTextValue(l, record.data(), W_BYTES, &bytes), 0);
  Rs2FreeValue(&bytes);
  VALUEREC out;
  ASSERT_EQ(FMRECBUFGETVALUEPROPRPONLY(l, record.data(), W_BYTES, &out), 0);
  ASSERT_EQ(out.type, RS2VT_BYTES);
  ASSERT_EQ(out.data.blob->size, 4u);
  EXPECT_EQ(std::memcmp(out.data.blob->bytes, "AB\0\0", 4), 0);
  Rs2FreeValue(&out);
  // Every blank bit puts a blank.
  for (uint8_t bit : {RS2VF_BLANK, RS2VF_ERROR, RS2VF_STATE04}) {
    VALUEREC n = textValue("5");
    ASSERT_EQ(FMFIELDPUTVALUEPROP(l, W_LONG, &n), 0);
    n.flags |= bit;
    EXPECT_EQ(FMFIELDPUTVALUEPROP(l, W_LONG, &n), 0);
    Rs2FreeValue(&n);
    EXPECT_EQ(FMFIELDGETVALUEPROP(l, W_LONG, &out), 0);
    EXPECT_TRUE(out.flags & RS2VF_BLANK) << int(bit);
  }
  // A graphic field without picture reads as a blank picture; a field
  // number past the table has no value at all.
  EXPECT_EQ(FMFIELDGETVALUEPROP(l, W_GRAPHIC, &out), 0);
  EXPECT_EQ(out.type, RS2VT_GRAPHIC);
  EXPECT_TRUE(out.flags & RS2VF_BLANK);
  Rs2FreeValue(&out);
  VALUEREC t = textValue("x");
  EXPECT_EQ(FMFIELDPUTVALUEPROP(l, 99, &t), FMERR_BADVALUETYPE);
  Rs2FreeValue(&t);
  EXPECT_EQ(FMcancelRecordEdit(doc_, l, 0), 0);
}

TEST_F(ValueFixture, RecordBuffersAndTheLinkWithoutDocument) {
  TABLELINK *l = openWerte();
  ASSERT_TRUE(l && l->cursor);
  // FMputTextValue fills any record buffer without touching the link's.
  std::vector<uint8_t> record(l->props.recordSize, 0);
  EXPECT_EQ(EngBlankRecord(l->cursor, record.data()), 0);
  VALUEREC v = textValue("24.12.1992", SRVFMT_DATE);
  EXPECT_EQ(FMputTextValue(l, record.data(), W_DATE, &v), 0);
  Rs2FreeValue(&v);
  VALUEREC out;
  EXPECT_EQ(FMRECBUFGETVALUEPROPRPONLY(l, record.data(), W_DATE, &out), 0);
  EXPECT_EQ(shown(out), "24.12.1992");
  EXPECT_FALSE(l->state & RS_CHANGED);
  v = textValue("keine Zahl");
  EXPECT_EQ(FMputTextValue(l, record.data(), W_NUMBER, &v), SRVERR_BADNUMBER);
  EXPECT_EQ(FMputTextValue(l, record.data(), W_GRAPHIC, &v), RS2ERR_NOCONVERT);
  Rs2FreeValue(&v);
  // Without a document the record-buffer read answers a marked blank value.
  FORMMGR *d = l->document;
  l->document = nullptr;
  EXPECT_EQ(FMRECBUFGETVALUEPROPRPONLY(l, record.data(), W_DATE, &out), FMERR_NOTHING);
  EXPECT_EQ(out.flags, RS2VF_BLANK | RS2VF_ERROR);
  l->document = d;
}

TEST_F(ValueFixture, ValidityOfTypedValuesAndDitto) {
  VCHKDESC check{};
  check.fieldNum = 2;
  std::strcpy(check.picture, "&*?");
  createTables({check}, "");
  addCustomers({{1, "Albers"}, {2, "Berg"}});
  TABLELINK *l = open();
  ASSERT_TRUE(l && l->cursor);
  struct Case {
    const char *text;
    uint16_t error;
  } cases[] = {{"Meyer", 0}, {"meyer", 0}, {"Mey3r", FMERR_PICTURECHAR}, {"", 0}};
  for (const Case &c : cases) {
    VALUEREC v = textValue(c.text);
    EXPECT_EQ(FMFIELDVALIDVALUEPROP(l, 2, &v), c.error) << c.text;
    Rs2FreeValue(&v);
  }
  VALUEREC number = textValue("zw\xF6lf");
  EXPECT_EQ(FMFIELDVALIDVALUEPROP(l, 1, &number), FMERR_NOTHING); // no long number
  Rs2FreeValue(&number);
  // Ditto on the second record takes the first record's name.
  ASSERT_EQ(FMFIRSTRECORD(l), 0);
  int16_t moved = 0;
  ASSERT_EQ(FMMOVERECORD(l, 1, &moved), 0);
  ASSERT_EQ(text(l, 2), "Berg");
  EXPECT_EQ(FMdittoFieldValue(nullptr, l, 2), 0);
  EXPECT_EQ(text(l, 2), "Albers");
  EXPECT_EQ(FMcancelRecordEdit(doc_, l, 0), 0);
  // On the first record there is nothing before it: nothing changes.
  ASSERT_EQ(FMFIRSTRECORD(l), 0);
  EXPECT_EQ(FMdittoFieldValue(nullptr, l, 2), 0);
  EXPECT_EQ(text(l, 2), "Albers");
  EXPECT_FALSE(l->state & RS_CHANGED);
}

} // namespace
