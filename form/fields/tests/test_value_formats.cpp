// Value conversions of every field type in every display format that
// suits it, with the international settings of a test WIN.INI [intl]: the
// German settings and a second, different set (point and comma swapped,
// month first, 12 hours, the currency in front and negative money in
// parentheses). A stored value is read as the field's typed value, shown
// as text in the format, and that text taken back into the field: the
// field must hold the stored value again (round trip). Also: the
// settings' bounds (a refused separator keeps the default).
#include "valuetest.h"

#include <windows.h>

#include <cstring>
#include <string>

using namespace valuetest;

namespace {

struct Intl {
  const char *name;
  const char *ini; // the [intl] lines
};
const Intl kGerman{"german", "sDecimal=,\nsThousand=.\nsShortDate=dd.MM.yyyy\nsTime=:\niTime=1\niTLZero=1\n"
                             "sCurrency=DM\niCurrency=3\niCurrDigits=2\niNegCurr=8\niLzero=1\n"};
const Intl kOther{"other",
                  "sDecimal=.\nsThousand=,\nsShortDate=M/d/yy\nsTime=:\niTime=0\niTLZero=0\n"
                  "s1159=am\ns2359=pm\nsCurrency=$\niCurrency=0\niCurrDigits=2\niNegCurr=0\niLzero=0\n"};

class ValueFormats : public valuetest::ValueFixture {
 protected:
  TABLELINK *l_ = nullptr;
  void TearDown() override {
    SrvSetIntl(nullptr);
    ValueFixture::TearDown();
  }
  // The [intl] lines as WIN.INI's, read anew.
  void useIntl(const char *ini) {
    cvtest::spit(work_->path() + "/WIN.INI", std::string("[intl]\n") + ini);
    SrvReloadIntl();
  }
  // Puts text, read in the display format, into field n of the record (a
  // new one while the table is empty) and posts it.
  uint16_t store(uint16_t n, const char *text, uint16_t format = 0) {
    if (FMNUMBERRECORDS(l_) > 0)
      if (uint16_t e = FMFIRSTRECORD(l_)) return e;
    VALUEREC v = valuetest::textValue(text, format);
    uint16_t e = FMFIELDPUTVALUEPROP(l_, n, &v);
    Rs2FreeValue(&v);
    if (!e) e = FMendRecordEdit(doc_, l_, 0);
    return e;
  }
  // Field n of the record as text in the format (error: "E:code").
  std::string shown(uint16_t n, uint16_t format) {
    VALUEREC v;
    uint16_t e = FMFIELDGETVALUEPROP(l_, n, &v);
    char text[RS2_VALUE_TEXTMAX] = {0};
    if (!e) e = Rs2ValueToText(&v, format, text, sizeof text);
    Rs2FreeValue(&v);
    if (e) {
      char b[16];
      std::snprintf(b, sizeof b, "E:%04X", e);
      return b;
    }
    return text;
  }
};

struct Case {
  uint16_t field;
  uint16_t format;
  const char *stored; // in the German settings
  const char *german, *other;
};
const Case kCases[] = {
    {W_TEXT, 0, "Bonn", "Bonn", "Bonn"},
    {W_DATE, SRVFMT_DATE, "24.12.2026", "24.12.2026", "12/24/26"},
    {W_DATE, 0, "01.02.1999", "01.02.1999", "2/1/99"},
    {W_LOGICAL, SRVFMT_LOGICAL, "Wahr", "Wahr", "Wahr"},
    {W_LOGICAL, SRVFMT_YESNO, "Falsch", "Nein", "Nein"},
    {W_SHORT, SRVFMT_INTEGER, "-1234", "-1234", "-1234"},
    {W_SHORT, SRVFMT_NUMBER, "-1234", "-1.234", "-1,234"},
    {W_SHORT, SRVFMT_MONEY, "12", "12,00 DM", "$12.00"},
    {W_LONG, SRVFMT_NUMBER, "1234567", "1.234.567", "1,234,567"},
    {W_LONG, SRVFMT_INTEGER, "1234567", "1234567", "1234567"},
    {W_NUMBER, SRVFMT_NUMBER, "1234,5", "1.234,5", "1,234.5"},
    {W_NUMBER, SRVFMT_NUMBER, "0,25", "0,25", ".25"},
    {W_NUMBER, SRVFMT_INTEGER, "1234,7", "1235", "1235"}, // an integer shows the rounded value only
    {W_NUMBER, SRVFMT_MONEY, "-1234,5", "-1.234,50 DM", "($1,234.50)"},
    {W_MONEY, SRVFMT_MONEY, "99,99", "99,99 DM", "$99.99"},
    {W_MONEY, SRVFMT_NUMBER, "-0,5", "-0,5", "-.5"},
    {W_BCD, SRVFMT_NUMBER, "12,25", "12,25", "12.25"},
    {W_TIME, SRVFMT_TIME, "13:05:09", "13:05:09", "1:05:09 pm"},
    {W_TIME, SRVFMT_TIME, "00:30:00", "00:30:00", "12:30:00 am"},
    {W_STAMP, SRVFMT_TIMESTAMP, "24.12.2026 18:30:00", "24.12.2026 18:30:00", "12/24/26 6:30:00 pm"},
};

TEST_F(ValueFormats, EveryTypeInEveryFormatRoundTrips) {
  l_ = openWerte();
  for (const Intl *in : {&kGerman, &kOther}) {
    SCOPED_TRACE(in->name);
    for (const Case &c : kCases) {
      SCOPED_TRACE(std::string(c.stored) + " field " + std::to_string(c.field) + " format " +
                   std::to_string(c.format));
      SrvSetIntl(nullptr); // the stored texts are German
      ASSERT_EQ(store(c.field, c.stored), 0);
      useIntl(in->ini);
      std::string text = shown(c.field, c.format);
      EXPECT_EQ(text, in == &kGerman ? c.german : c.other);
      if (c.format == SRVFMT_INTEGER && c.field == W_NUMBER) continue; // rounded: no way back
      std::string before = shown(c.field, 0);
      ASSERT_EQ(store(c.field, text.c_str(), c.format), 0) << "the shown text goes back into the field";
      EXPECT_EQ(shown(c.field, 0), before) << "and gives the same value";
    }
  }
}

TEST_F(ValueFormats, TextsThatDoNotFitTheSettingsAreRefused) {
  useIntl(kOther.ini);
  struct Bad {
    const char *text;
    uint16_t type;
  } bad[] = {
      {"24.12.2026", RS2VT_DATE}, // German order and separator
      {"13/1/26", RS2VT_DATE},    // month 13
      {"1.234,5", RS2VT_NUMBER},  // German separators
      {"1,23", RS2VT_NUMBER},     // a group of two
      {"13:00:00 pm", RS2VT_TIME}, {"DM 5", RS2VT_MONEY},
  };
  for (const Bad &b : bad) {
    VALUEREC from, to;
    Rs2InitValue(&from);
    Rs2SetTextValue(&from, b.text);
    EXPECT_NE(Rs2ConvertValue(&from, &to, b.type, 0, nullptr), 0) << b.text;
    Rs2FreeValue(&from);
    Rs2FreeValue(&to);
  }
}

TEST_F(ValueFormats, RefusedSettingsKeepTheDefaults) {
  struct Case {
    const char *ini;
    char decimal, thousand, date;
  } cases[] = {
      {"sDecimal=5\nsThousand=x\n", ',', 'x', '.'}, // a digit is no separator
      {"sDecimal=.\nsThousand=.\n", '.', ',', '.'}, // never one character for both
      {"sShortDate=dd MM yyyy\nsDate=/\niDate=0\n", ',', '.', '/'},
      {"iCurrency=7\niNegCurr=99\n", ',', '.', '.'},
  };
  for (const Case &c : cases) {
    useIntl(c.ini);
    SRVINTL in;
    SrvGetIntl(&in);
    EXPECT_EQ(in.decimalSep, c.decimal) << c.ini;
    EXPECT_EQ(in.thousandSep, c.thousand) << c.ini;
    EXPECT_EQ(in.dateSep, c.date) << c.ini;
    EXPECT_EQ(in.currencyPos, 3) << c.ini;
    EXPECT_EQ(in.negCurrency, 8) << c.ini;
  }
}

} // namespace
