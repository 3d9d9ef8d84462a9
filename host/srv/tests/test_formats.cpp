// German display formats and their parsers: day numbers of the engine,
// edge dates, numbers with decimal comma and thousands dots, money, times
// and timestamps, and texts that must be refused.
#include <srv.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// EXPECT is used because gtest's fatal ASSERT macros need a function that returns void; a failed
// conversion is recorded and the caller's own comparison still runs.
std::string fmtDate(int32_t day) {
  char buf[64];
  EXPECT_EQ(SrvFormatDate(buf, 0, day, SRVFMT_DEFAULT), SRV_OK);
  return buf;
}

} // namespace

TEST(SrvFormats, DefaultFormatsOfTheKinds) {
  struct Case {
    uint16_t kind, format;
  } cases[] = {
      {0, SRVFMT_MONEY}, {4, SRVFMT_NUMBER}, {8, SRVFMT_DATE}, {11, SRVFMT_TIME}, {15, SRVFMT_TIMESTAMP}};
  for (const Case &c : cases) {
    // Declared inside the loop, so the format found for one kind cannot pass for the next.
    uint16_t f = 0xFFFF;
    EXPECT_EQ(SrvDefaultFormat(c.kind, &f), SRV_OK);
    EXPECT_EQ(f, c.format) << c.kind;
  }
  // A kind without a default format reports an error and leaves the caller's variable as it was,
  // here 77.
  uint16_t f = 77;
  EXPECT_EQ(SrvDefaultFormat(3, &f), SRVERR_BADFORMAT);
  EXPECT_EQ(f, 77);
}

// Day 1 is 01.01.0001 and the leap rule is the Gregorian one carried back to that year. The first
// year thus ends at day 365, and 29.02.2000 is 730179 with 01.03.2000 directly after it.
TEST(SrvFormats, DayNumbersCountFromTheFirstOfJanuaryOfYearOne) {
  struct Case {
    int y, m, d;
    int32_t day;
    const char *text;
  } cases[] = {
      {1, 1, 1, 1, "01.01.0001"},
      {1, 12, 31, 365, "31.12.0001"},
      {1899, 12, 30, 693594, "30.12.1899"}, // spreadsheet day 0
      {1900, 1, 1, 693596, "01.01.1900"},
      {1992, 1, 1, 727198, "01.01.1992"},
      {2000, 2, 29, 730179, "29.02.2000"},
      {2000, 3, 1, 730180, "01.03.2000"},
      {9999, 12, 31, SRV_MAXDAY, "31.12.9999"},
  };
  // Each row is checked four ways: date to day, day to date, day to text and text to day. An error
  // shared by one pair of conversions still shows against the literal day and text.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SrvDayFromDate(c.y, c.m, c.d), c.day);
    int y, m, d;
    // Fatal on failure, because y, m and d have no start values and are compared right below.
    ASSERT_EQ(SrvDateFromDay(c.day, &y, &m, &d), 1);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(fmtDate(c.day), c.text);
    int32_t parsed = 0;
    EXPECT_EQ(SrvParseDate(c.text, SRVFMT_DATE, &parsed), SRV_OK);
    EXPECT_EQ(parsed, c.day);
  }
}

// 1900 and 2100 divide by 100 but not by 400, so neither has a 29 February. The other texts cover
// day, month or year zero, a year of three or five digits, foreign separators, missing parts,
// blanks and trailing characters.
TEST(SrvFormats, InvalidDatesAreRefused) {
  const char *texts[] = {"29.02.1900", "29.02.2100", "31.04.2000",  "00.01.2000", "01.13.2000", "01.00.2000",
                         "01.01.0000", "1.1.10000",  "01/01/2000",  "2000-01-01", "01.01.",     "",
                         "  ",         "a.b.c",      "01.01.2000x", "1.1.200"};
  for (const char *t : texts) {
    int32_t day = 42;
    EXPECT_EQ(SrvParseDate(t, SRVFMT_DEFAULT, &day), SRVERR_BADDATE) << t;
    EXPECT_EQ(day, 42) << "a refused text leaves the value alone";
  }
  // Here 0 stands for "no date", which works because valid days start at 1. The reverse conversion
  // answers 0 for days outside the range, and accepts null outputs in that case.
  EXPECT_EQ(SrvDayFromDate(0, 1, 1), 0);
  EXPECT_EQ(SrvDateFromDay(0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(SrvDateFromDay(SRV_MAXDAY + 1, nullptr, nullptr, nullptr), 0);
  char buf[64];
  EXPECT_EQ(SrvFormatDate(buf, 0, SRV_MAXDAY + 1, 0), SRVERR_RANGE);
  EXPECT_EQ(SrvFormatDate(buf, 0, -5, 0), SRVERR_RANGE);
  // Day 0 is the blank date: it formats to an empty text with SRV_OK, while negative days and days
  // past SRV_MAXDAY are range errors.
  EXPECT_EQ(SrvFormatDate(buf, 0, 0, 0), SRV_OK);
  EXPECT_STREQ(buf, "") << "day 0 is blank";
}

// Single-digit days and months and surrounding blanks are read. A two-digit year 99 becomes 1999,
// but four digits are taken literally, so 0009 stays the year 9.
TEST(SrvFormats, ShortFormsOfDatesAreRead) {
  struct Case {
    const char *text;
    const char *back;
  } cases[] = {{"1.2.1999", "01.02.1999"}, {" 01.02.99 ", "01.02.1999"}, {"9.9.0009", "09.09.0009"}};
  for (const Case &c : cases) {
    int32_t day = 0;
    ASSERT_EQ(SrvParseDate(c.text, 0, &day), SRV_OK) << c.text;
    EXPECT_EQ(fmtDate(day), c.back);
  }
}

TEST(SrvFormats, NumbersRoundTripInGermanForm) {
  struct Case {
    double value;
    const char *text;
  } cases[] = {
      {0, "0"},
      {1234.5, "1.234,5"},
      {-1234567.25, "-1.234.567,25"},
      {0.5, "0,5"},
      {999, "999"},
      {1000, "1.000"},
      {0.1 + 0.2, "0,3"},
      {123456789012345.0, "123.456.789.012.345"},
      {-0.001, "-0,001"},
  };
  // The sum 0.1 + 0.2 is slightly above 0.3 in binary, yet must show as "0,3". Reading the text
  // back therefore need not give the identical double, and the tolerance scales with the value.
  // For 0 the tolerance is 0 as well, so that case must be exact.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    char buf[64];
    ASSERT_EQ(SrvFormatNumber(buf, 0, c.value, SRVFMT_NUMBER), SRV_OK);
    EXPECT_STREQ(buf, c.text);
    double back = 0;
    ASSERT_EQ(SrvParseNumber(c.text, SRVFMT_NUMBER, &back), SRV_OK);
    EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-14);
  }
}

// Once a dot appears, groups must be right: one to three digits first, then exactly three. So
// "1234.567" fails although "1234,5" without dots is fine. Digits may be missing on one side of
// the comma, but not on both.
TEST(SrvFormats, NumberTextsThatAreRefusedOrAccepted) {
  struct Case {
    const char *text;
    bool ok;
    double value;
  } cases[] = {
      {"1.23", false, 0},                           // '.' only groups thousands
      {"1.2345", false, 0}, {"1234.567", false, 0}, // a first group longer than three
      {".123", false, 0},   {"1,2,3", false, 0},    {"12a", false, 0},     {"", false, 0},
      {"-", false, 0},      {",", false, 0},        {"1e", false, 0},      {"1234,5", true, 1234.5},
      {",5", true, 0.5},    {"+7", true, 7},        {"1,5e3", true, 1500}, {" 12.345 ", true, 12345},
      {"5,", true, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // No accepted case has the value -1, so finding it after a refusal shows that the parser did
    // not write to v.
    double v = -1;
    uint16_t rc = SrvParseNumber(c.text, SRVFMT_DEFAULT, &v);
    if (c.ok) {
      EXPECT_EQ(rc, SRV_OK);
      EXPECT_DOUBLE_EQ(v, c.value);
    } else {
      EXPECT_EQ(rc, SRVERR_BADNUMBER);
      EXPECT_EQ(v, -1);
    }
  }
}

TEST(SrvFormats, MoneyAndIntegers) {
  char buf[64];
  struct Case {
    double value;
    const char *text;
  } money[] = {
      {1234.5, "1.234,50 DM"}, {-0.004, "0,00 DM"}, {-12.345, "-12,35 DM"}, {1e6, "1.000.000,00 DM"}};
  // Amounts are rounded to two places, and one that rounds to zero loses its sign: -0.004 gives
  // "0,00 DM", not "-0,00 DM".
  for (const Case &c : money) {
    ASSERT_EQ(SrvFormatNumber(buf, 0, c.value, SRVFMT_MONEY), SRV_OK);
    EXPECT_STREQ(buf, c.text);
  }
  double v = 0;
  ASSERT_EQ(SrvParseNumber("1.234,50 DM", SRVFMT_MONEY, &v), SRV_OK);
  EXPECT_DOUBLE_EQ(v, 1234.5);

  // With format 0 integers come out without thousands dots; SRVFMT_NUMBER adds them, as the
  // 1.234.567 below shows.
  ASSERT_EQ(SrvFormatShort(buf, 0, -32768, 0), SRV_OK);
  EXPECT_STREQ(buf, "-32768");
  ASSERT_EQ(SrvFormatLong(buf, 0, 2147483647, 0), SRV_OK);
  EXPECT_STREQ(buf, "2147483647");
  ASSERT_EQ(SrvFormatLong(buf, 0, 1234567, SRVFMT_NUMBER), SRV_OK);
  EXPECT_STREQ(buf, "1.234.567");

  int16_t s = 0;
  EXPECT_EQ(SrvParseShort("32767", 0, &s), SRV_OK);
  EXPECT_EQ(s, 32767);
  // One past the largest 16-bit value is a range error, not a bad number. A fraction such as "1,5"
  // is a bad number, so it is neither rounded nor cut.
  EXPECT_EQ(SrvParseShort("32768", 0, &s), SRVERR_RANGE);
  EXPECT_EQ(SrvParseShort("-32.768", 0, &s), SRV_OK);
  EXPECT_EQ(s, -32768);
  EXPECT_EQ(SrvParseShort("1,5", 0, &s), SRVERR_BADNUMBER);
  int32_t l = 0;
  EXPECT_EQ(SrvParseLong("-2147483648", 0, &l), SRV_OK);
  EXPECT_EQ(l, INT32_MIN);
  EXPECT_EQ(SrvParseLong("2147483648", 0, &l), SRVERR_RANGE);

  EXPECT_EQ(SrvFormatNumber(buf, 0, NAN, 0), SRVERR_RANGE);
  EXPECT_EQ(SrvFormatNumber(buf, 0, 1, 99), SRVERR_BADFORMAT);
}

// A time is the count of milliseconds since midnight: 12:05:07 is 43200000 + 300000 + 7000 =
// 43507000.
TEST(SrvFormats, TimesRoundTrip) {
  struct Case {
    int32_t ms;
    const char *text;
  } cases[] = {{0, "00:00:00"}, {86399000, "23:59:59"}, {12 * 3600000 + 5 * 60000 + 7000, "12:05:07"}};
  for (const Case &c : cases) {
    char buf[64];
    ASSERT_EQ(SrvFormatTime(buf, 0, c.ms, SRVFMT_TIME), SRV_OK);
    EXPECT_STREQ(buf, c.text);
    int32_t back = -1;
    ASSERT_EQ(SrvParseTime(c.text, SRVFMT_TIME, &back), SRV_OK);
    EXPECT_EQ(back, c.ms);
  }
  int32_t t = 0;
  // The hour may have one digit and the seconds may be left out: 7 * 3600000 + 30 * 60000 =
  // 27000000. Minutes need two digits, so "12:5" is refused below.
  EXPECT_EQ(SrvParseTime("7:30", 0, &t), SRV_OK);
  EXPECT_EQ(t, 27000000);
  for (const char *bad : {"24:00:00", "12:60:00", "12:00:60", "12", "12:5", "1:2:3", "aa:bb", ""})
    EXPECT_EQ(SrvParseTime(bad, 0, &t), SRVERR_BADTIME) << bad;
  char buf[64];
  // 86400000 is the first millisecond of the next day, so it is already out of range; there is no
  // 24:00:00.
  EXPECT_EQ(SrvFormatTime(buf, 0, 86400000, 0), SRVERR_RANGE);
  EXPECT_EQ(SrvFormatTime(buf, 0, -1, 0), SRVERR_RANGE);
}

TEST(SrvFormats, TimestampsRoundTrip) {
  struct Case {
    const char *text;
    int32_t day;
    int32_t ms;
  } cases[] = {
      {"29.02.2000 13:45:10", 730179, (13 * 3600 + 45 * 60 + 10) * 1000},
      {"01.01.0001 00:00:00", 1, 0},
      {"31.12.9999 23:59:59", SRV_MAXDAY, 86399000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    double ts = 0;
    ASSERT_EQ(SrvParseTimestamp(c.text, SRVFMT_TIMESTAMP, &ts), SRV_OK);
    // A timestamp is the day number times the milliseconds of a day, plus the time. The largest is
    // about 3.2e14, far below 2^53, so a double holds it exactly and plain equality is right.
    // Converting the day first keeps the product out of 32-bit arithmetic.
    EXPECT_EQ(ts, double(c.day) * SRV_MS_PER_DAY + c.ms);
    char buf[64];
    ASSERT_EQ(SrvFormatTimestamp(buf, 0, ts, SRVFMT_TIMESTAMP), SRV_OK);
    EXPECT_STREQ(buf, c.text);
  }
  double ts = 0;
  EXPECT_EQ(SrvParseTimestamp("01.02.2003", 0, &ts), SRV_OK) << "a date alone is midnight";
  char buf[64];
  SrvFormatTimestamp(buf, 0, ts, 0);
  EXPECT_STREQ(buf, "01.02.2003 00:00:00");
  // Whether the date or the time part is wrong, the answer is SRVERR_BADTIMESTAMP, not the code of
  // the single parser. A time without a date is refused too.
  for (const char *bad : {"29.02.2001 10:00:00", "01.01.2000 25:00:00", "01.01.2000 10:00 x", "10:00:00"})
    EXPECT_EQ(SrvParseTimestamp(bad, 0, &ts), SRVERR_BADTIMESTAMP) << bad;
  EXPECT_EQ(SrvFormatTimestamp(buf, 0, double(SRV_MAXDAY + 1) * SRV_MS_PER_DAY, 0), SRVERR_RANGE);
  EXPECT_EQ(SrvFormatTimestamp(buf, 0, 0, 0), SRV_OK);
  EXPECT_STREQ(buf, "");
  // Formats of another kind are refused.
  EXPECT_EQ(SrvFormatTimestamp(buf, 0, 1e9, SRVFMT_DATE), SRVERR_BADFORMAT);
  // Day 5 is a valid day, so the refusal can only come from the format.
  EXPECT_EQ(SrvFormatDate(buf, 0, 5, SRVFMT_TIME), SRVERR_BADFORMAT);
}

TEST(SrvFormats, TodayIsAValidDay) {
  // Both start values lie outside the ranges checked below, so a call that writes nothing fails
  // the test.
  int32_t day = 0, ms = -1;
  SrvToday(&day);
  SrvNow(&ms);
  EXPECT_GT(day, SrvDayFromDate(2020, 1, 1));
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 86400000);
}
