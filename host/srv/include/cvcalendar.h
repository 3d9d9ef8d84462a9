/*
 * cvcalendar.h - calendar dates as the system counts them.
 *
 * A day number counts days in the proleptic Gregorian calendar with
 * 1 January of year 1 as day 1 (so a spreadsheet day + 693594 is the same
 * day). The engine, its drivers and the runtime's date formats all count
 * this way; std::chrono does the calendar arithmetic.
 *
 * Bounds: years 1 to 9999. valid() refuses anything else; fromDays()
 * answers false for day numbers outside those years and leaves its
 * outputs alone.
 */
#ifndef CV_CALENDAR_H
#define CV_CALENDAR_H

#include <chrono>
#include <cstdint>

namespace cvcal {

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

constexpr bool leapYear(int y) { return std::chrono::year{y}.is_leap(); }

/* Days of month m (1-12) of year y. */
constexpr int daysInMonth(int y, int m) {
  using namespace std::chrono;
  return int(unsigned((year{y} / month{unsigned(m)} / last).day()));
}

constexpr bool valid(int y, int m, int d) {
  return y >= kFirstYear && y <= kLastYear && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

namespace detail {
constexpr std::chrono::sys_days kDayZero =
    std::chrono::sys_days{std::chrono::year{1} / std::chrono::January / 1} - std::chrono::days{1};
}

/* Day number of a valid date. */
constexpr int32_t toDays(int y, int m, int d) {
  using namespace std::chrono;
  return int32_t((sys_days{year{y} / month{unsigned(m)} / day{unsigned(d)}} - detail::kDayZero).count());
}

constexpr int32_t kLastDay = toDays(kLastYear, 12, 31);

/* Date of any day number, also before year 1 or after 9999. */
constexpr void civilOf(int64_t n, int &y, int &m, int &d) {
  using namespace std::chrono;
  year_month_day ymd{detail::kDayZero + days{n}};
  y = int(ymd.year());
  m = int(unsigned(ymd.month()));
  d = int(unsigned(ymd.day()));
}

/* Date of a day number; false outside years 1 to 9999. */
constexpr bool fromDays(int64_t n, int &y, int &m, int &d) {
  if (n < 1 || n > kLastDay) return false;
  civilOf(n, y, m, d);
  return true;
}

} // namespace cvcal

#endif /* CV_CALENDAR_H */
