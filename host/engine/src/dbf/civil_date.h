// Calendar dates as the engine counts them: day 1 is 1 January of year 1
// in the proleptic Gregorian calendar. Used by the dBASE and text drivers
// to turn YYYYMMDD fields and date texts into engine dates and back.
#pragma once

#include <cstdint>

namespace kavro::civil {

inline bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline int days_in_month(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : d[m - 1];
}

inline bool valid(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

// Day number of a valid date (1 January 1 is 1).
inline int32_t to_days(int y, int m, int d) {
  int64_t yy = y - 1;
  int64_t n = yy * 365 + yy / 4 - yy / 100 + yy / 400;
  static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  n += before[m - 1] + (m > 2 && leap_year(y) ? 1 : 0);
  return int32_t(n + d);
}

// Date of a day number; false for numbers outside years 1..9999.
inline bool from_days(int32_t days, int *y, int *m, int *d) {
  if (days < 1 || days > to_days(9999, 12, 31)) return false;
  int64_t n = days - 1; // days since 1 January 1
  int64_t q400 = n / 146097;
  n %= 146097;
  int64_t q100 = n / 36524;
  if (q100 == 4) q100 = 3;
  n -= q100 * 36524;
  int64_t q4 = n / 1461;
  n %= 1461;
  int64_t q1 = n / 365;
  if (q1 == 4) q1 = 3;
  n -= q1 * 365;
  int year = int(q400 * 400 + q100 * 100 + q4 * 4 + q1 + 1);
  int month = 1;
  while (n >= days_in_month(year, month)) {
    n -= days_in_month(year, month);
    ++month;
  }
  *y = year;
  *m = month;
  *d = int(n + 1);
  return true;
}

} // namespace kavro::civil
