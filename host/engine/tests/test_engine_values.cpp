// Dates, times, timestamps, BCD, memory, language drivers and the field
// descriptor conversions between the drivers' own and the logical types.
#include "engtest.h"

#include <cmath>

using namespace engtest;

namespace {

// The tests in this file use no fixture: they call the engine's functions directly, mostly
// converting a value and back, with inputs that must be refused beside them. Here each date is
// encoded to its day number and decoded again, so an error in one direction cannot hide behind the
// same error in the other. The rows sit around leap days: 1 March of year 4 is 3 * 365 + 31 + 29 +
// 1 = 1156, and 1 March 1900 is 61 days after 30 December 1899 because 1900 has no 29 February.
TEST(Dates, DayNumbersCountFromTheFirstOfJanuaryOfYearOne) {
  struct Case {
    int16_t y;
    uint16_t m, d;
    ENGDATE day;
  } cases[] = {
      {1, 1, 1, 1}, // day 1
      {1, 12, 31, 365},
      {4, 3, 1, 31 + 29 + 365 * 3 + 1},
      {1899, 12, 30, 693594},    // spreadsheet day 0
      {1900, 3, 1, 693594 + 61}, // spreadsheet day 61
      {2000, 2, 29, 730179},
      {2024, 12, 31, 739251},
      {9999, 12, 31, 3652059},
  };
  for (const Case &k : cases) {
    ENGDATE d = 0;
    // The call takes month, day, year, while the rows are written year, month, day.
    ASSERT_EQ(EngEncodeDate(k.m, k.d, k.y, &d), 0) << k.y << "-" << k.m << "-" << k.d;
    EXPECT_EQ(d, k.day) << k.y << "-" << k.m << "-" << k.d;
    uint16_t m = 0, dd = 0;
    int16_t y = 0;
    ASSERT_EQ(EngDecodeDate(d, &m, &dd, &y), 0);
    EXPECT_EQ(y, k.y);
    EXPECT_EQ(m, k.m);
    EXPECT_EQ(dd, k.d);
  }
  // Century years not divisible by 400 and ordinary years have no 29 February; year 0, month 0 and
  // day 0 lie below the first valid value.
  const struct {
    int16_t y;
    uint16_t m, d;
  } bad[] = {{1900, 2, 29}, {2023, 2, 29}, {2024, 13, 1}, {2024, 4, 31},
             {0, 1, 1},     {2024, 0, 10}, {2024, 1, 0}};
  for (auto &b : bad) {
    ENGDATE d = 7;
    EXPECT_NE(EngEncodeDate(b.m, b.d, b.y, &d), 0) << b.y << "-" << b.m << "-" << b.d;
  }
  uint16_t m, d;
  int16_t y;
  // Day 1 is the first valid number, so 0 and negative numbers have no date.
  EXPECT_NE(EngDecodeDate(0, &m, &d, &y), 0);
  EXPECT_NE(EngDecodeDate(-5, &m, &d, &y), 0);
}

TEST(Dates, TimesAndTimestamps) {
  ENGTIME t = 0;
  ASSERT_EQ(EngEncodeTime(23, 59, 59, &t), 0);
  // A time is the milliseconds since midnight: 23 * 3600 + 59 * 60 + 59 = 86399 seconds, times
  // 1000.
  EXPECT_EQ(t, 86399000u);
  EXPECT_NE(EngEncodeTime(24, 0, 0, &t), 0);
  EXPECT_NE(EngEncodeTime(12, 60, 0, &t), 0);
  uint16_t h, mi, s;
  // 12 * 3600 + 34 * 60 + 56 = 45296 seconds.
  ASSERT_EQ(EngDecodeTime(45296000, &h, &mi, &s), 0);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(mi, 34);
  EXPECT_EQ(s, 56);
  // 86400000 is a whole day, one millisecond past the last valid time.
  EXPECT_NE(EngDecodeTime(86400000, &h, &mi, &s), 0);

  ENGDATE d = 0;
  ASSERT_EQ(EngEncodeDate(2, 29, 2000, &d), 0);
  ENGTIMESTAMP ts = 0;
  ASSERT_EQ(EngEncodeTimestamp(d, 45296000, &ts), 0);
  ENGDATE d2 = 0;
  ENGTIME t2 = 0;
  ASSERT_EQ(EngDecodeTimestamp(ts, &d2, &t2), 0);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(t2, 45296000u);
  // Midnight is the edge between two days: the date must not slip to the day before.
  ASSERT_EQ(EngEncodeTimestamp(d, 0, &ts), 0);
  ASSERT_EQ(EngDecodeTimestamp(ts, &d2, &t2), 0);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(t2, 0u);
  EXPECT_NE(EngDecodeTimestamp(-1.0, &d2, &t2), 0);
}

TEST(Bcd, ThirtyFourByteFormRoundTrips) {
  struct Case {
    double value;
    uint16_t precision, places;
    double back;
  } cases[] = {{0, 10, 2, 0},         {12.5, 10, 2, 12.5},
               {-12.5, 10, 2, -12.5}, {1234.567, 10, 2, 1234.57},
               {-0.004, 10, 2, 0},    {99999999.99, 10, 2, 99999999.99},
               {1e-3, 32, 8, 0.001},  {123456789012.0, 32, 0, 123456789012.0}};
  // Values are rounded to the given places, so 1234.567 comes back as 1234.57 and -0.004 as 0.
  for (const Case &k : cases) {
    ENGBCD b{};
    ASSERT_EQ(EngDoubleToBcd(k.value, k.precision, k.places, &b), 0) << k.value;
    EXPECT_EQ(b.precision, k.precision);
    // The low six bits of signPlaces hold the number of decimal places; the top bit is the sign.
    EXPECT_EQ(b.signPlaces & 0x3F, k.places);
    // Starts at 1, which no row expects, so a decode that writes nothing fails in every row, the
    // zero one included.
    double d = 1;
    ASSERT_EQ(EngBcdToDouble(&b, &d), 0);
    EXPECT_DOUBLE_EQ(d, k.back) << k.value;
  }
  ENGBCD b{};
  EXPECT_NE(EngDoubleToBcd(1e12, 10, 2, &b), 0); // does not fit in 10 digits
  EXPECT_NE(EngDoubleToBcd(NAN, 10, 2, &b), 0);
  ASSERT_EQ(EngDoubleToBcd(-7.25, 4, 2, &b), 0);
  EXPECT_EQ(b.signPlaces, 0x80 | 2);
  // Two digits to a byte, the higher one first. Precision 4 with 2 places leaves two digits before
  // the point, so 7.25 is padded to 07.25.
  EXPECT_EQ(b.fraction[0], 0x07); // digits 0 7 2 5
  EXPECT_EQ(b.fraction[1], 0x25);
  ENGBCD zero{};
  double d;
  EXPECT_NE(EngBcdToDouble(&zero, &d), 0); // precision 0 is no BCD
}

TEST(Memory, BlocksAndArrays) {
  void *p = nullptr;
  ASSERT_EQ(EngMemAlloc(100, &p), 0);
  ASSERT_NE(p, nullptr);
  // The block must arrive filled with zeros.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(static_cast<unsigned char *>(p)[i], 0);
  EXPECT_EQ(EngMemFree(p), 0);
  // An entry of size 0 still has to give a block of its own, and each block is freed singly.
  uint32_t sizes[] = {8, 16, 0};
  void *blocks[3] = {};
  ASSERT_EQ(EngMemAllocArray(3, sizes, blocks), 0);
  for (void *b : blocks) {
    EXPECT_NE(b, nullptr);
    EngMemFree(b);
  }
}

TEST(LanguageDrivers, ByNameDefaultEnumerationAndConversion) {
  ENGLD def = nullptr, byName = nullptr;
  ASSERT_EQ(EngDefaultLd(&def), 0);
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(EngLdByName(def->name, &byName), 0);
  // Looking up a driver by name gives the same handle as the default call, not a second object.
  EXPECT_EQ(byName, def);
  EXPECT_NE(EngLdByName("no such driver", &byName), 0);
  ASSERT_EQ(EngLdEnumStart(), 0);
  int n = 0;
  ENGLD ld = nullptr;
  while (EngLdEnumNext(&ld) == 0) {
    EXPECT_EQ(ld->kind, 1);
    ++n;
  }
  EXPECT_GE(n, 1);
  ENGCUR list = nullptr;
  ASSERT_EQ(EngOpenLdList(&list), 0);
  // The list cursor's records are read straight into an ENGLDOBJ. Each listed name must be found
  // by name, and the list must be as long as the enumeration.
  ENGLDOBJ rec{};
  int listed = 0;
  while (EngNextRecord(list, 0, &rec, nullptr) == 0) {
    ENGLD x = nullptr;
    EXPECT_EQ(EngLdByName(rec.name, &x), 0) << rec.name;
    ++listed;
  }
  EXPECT_EQ(listed, n);
  EngCloseCursor(&list);
  char out[32];
  // Preset to 9 so that the 0 expected below must have been written by the call.
  uint16_t lossy = 9;
  ASSERT_EQ(EngAnsiToNative(def, out, "Grüße", 0, &lossy), 0);
  EXPECT_STREQ(out, "Grüße");
  EXPECT_EQ(lossy, 0);
  ASSERT_EQ(EngNativeToAnsi(def, out, "abc", 0, &lossy), 0);
  EXPECT_STREQ(out, "abc");
  char text[] = "straße";
  // Converts to capitals in place. The ß stays as it is, so the text keeps its length.
  ASSERT_EQ(EngLdStringOp797(def, 1, text, 0), 0);
  EXPECT_STREQ(text, "STRAßE");
  EXPECT_EQ(EngReleaseLd(def), 0);
}

// Turns a logical field into the driver's own type and back, and expects the type and name it
// began with.
TEST(FieldDescriptors, LogicalAndDriverTypes) {
  struct Case {
    const char *driver;
    uint16_t type, sub;
  } cases[] = {{ENG_DRV_NATIVE, ENG_FLD_ZSTRING, 0},
               {ENG_DRV_NATIVE, ENG_FLD_INT32, ENG_SUB_AUTOINC},
               {ENG_DRV_NATIVE, ENG_FLD_FLOAT, ENG_SUB_MONEY},
               {ENG_DRV_NATIVE, ENG_FLD_BLOB, ENG_SUB_GRAPHIC},
               {ENG_DRV_NATIVE, ENG_FLD_TIMESTAMP, 0},
               {ENG_DRV_DBASE, ENG_FLD_ZSTRING, 0},
               {ENG_DRV_DBASE, ENG_FLD_DATE, 0},
               {ENG_DRV_DBASE, ENG_FLD_BLOB, ENG_SUB_MEMO}};
  for (const Case &k : cases) {
    FLDDESC logical{};
    std::strcpy(logical.name, "F");
    logical.type = k.type;
    logical.subType = k.sub;
    logical.units1 = 10;
    FLDDESC phys{};
    ASSERT_EQ(EngConvertFieldDescs(nullptr, k.driver, 1, &logical, &phys), 0) << k.driver << " " << k.type;
    // EngLogicalFieldDesc rewrites the descriptor it is given, so it works on a copy.
    FLDDESC copy = phys;
    ASSERT_EQ(EngLogicalFieldDesc(&copy, k.driver), 0) << k.driver << " " << k.type;
    EXPECT_EQ(copy.type, k.type) << k.driver << " " << k.type;
    // For strings the subtype that comes back is not compared.
    if (k.type != ENG_FLD_ZSTRING) { EXPECT_EQ(copy.subType, k.sub) << k.driver << " " << k.type; }
    EXPECT_STREQ(copy.name, "F");
  }
  FLDDESC t{};
  t.type = ENG_FLD_TIME;
  FLDDESC out{};
  EXPECT_NE(EngConvertFieldDescs(nullptr, ENG_DRV_DBASE, 1, &t, &out), 0); // dBASE has no time
  EXPECT_NE(EngConvertFieldDescs(nullptr, "NOSUCHDRIVER", 1, &t, &out), 0);
}

TEST(Sessions, SelectCurrentAndSystemInfo) {
  ENGSESSION s = 0, cur = 99;
  ASSERT_EQ(EngStartSession(&s), 0);
  ASSERT_EQ(EngGetCurrSession(&cur), 0);
  // Starting a session also makes it the current one.
  EXPECT_EQ(cur, s);
  // Handle 0 selects the default session.
  ASSERT_EQ(EngSelectSession(0), 0);
  ASSERT_EQ(EngGetCurrSession(&cur), 0);
  EXPECT_EQ(cur, 0u);
  EXPECT_EQ(EngSelectSession(0xDEAD), ENGERR_INVALIDHNDL);
  EXPECT_EQ(EngCheckState(), 0);
  ENGSYSINFO info{};
  ASSERT_EQ(EngSystemInfo(&info), 0);
  // At least the default session and the one started above are open.
  EXPECT_GE(info.sessions, 2);
  EXPECT_NE(info.defaultLd[0], 0);
  // The session is closed while the default one is current.
  EXPECT_EQ(EngCloseSession(s), 0);
  EXPECT_EQ(EngCloseSession(0), ENGERR_INVALIDHNDL); // the default session stays
}

} // namespace
