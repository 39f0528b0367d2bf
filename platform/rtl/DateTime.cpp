/*
 * Converts between calendar fields, a count of days since 1970 and a serial number whose fraction
 * is the time of day. Day arithmetic goes through the day count, so the chrono calendar settles
 * month ends and leap years, and the serial functions add the shift to the zero date and the
 * milliseconds of the day.
 */
#include "platform/rtl/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace rtl {

DateTime DateTime::Now() {
  // One clock reading supplies both the seconds and the milliseconds, so the two parts belong to
  // the same instant.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,           local.tm_hour,
          local.tm_min,         local.tm_sec,     static_cast<int>(millis)};
}

long DateTime::DaysSinceEpoch() const {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  return sys_days(date).time_since_epoch().count();
}

DateTime DateTime::FromDaysSinceEpoch(long days) {
  using namespace std::chrono;
  const year_month_day date{sys_days(std::chrono::days(days))};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

DateTime DateTime::AddDays(long days) const {
  // FromDaysSinceEpoch returns midnight, so the time of day is copied over afterwards.
  DateTime moved = FromDaysSinceEpoch(DaysSinceEpoch() + days);
  moved.hour = hour;
  moved.minute = minute;
  moved.second = second;
  moved.millisecond = millisecond;
  return moved;
}

namespace {
constexpr long kZeroDateDays = -25569;  // 1899-12-30 in days since 1970-01-01
constexpr long long kMillisPerDay = 86400000;
}  // namespace

double DateTime::Serial() const {
  const long long millis = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  // 1970-01-01 12:00 gives 0 + 25569 + 0.5 = 25569.5.
  return static_cast<double>(DaysSinceEpoch() - kZeroDateDays) + static_cast<double>(millis) / kMillisPerDay;
}

DateTime DateTime::FromSerial(double serial) {
  // Floor, unlike a cast, keeps the fraction from going negative: -0.25 splits into day -1 and
  // 0.75, which is 1899-12-29 18:00.
  const double whole = std::floor(serial);
  long days = static_cast<long>(whole);
  long long millis = std::llround((serial - whole) * kMillisPerDay);
  if (millis >= kMillisPerDay) {  // rounded up to the next midnight
    ++days;
    millis -= kMillisPerDay;
  }
  DateTime t = FromDaysSinceEpoch(days + kZeroDateDays);
  t.hour = static_cast<int>(millis / 3600000);
  t.minute = static_cast<int>(millis / 60000 % 60);
  t.second = static_cast<int>(millis / 1000 % 60);
  t.millisecond = static_cast<int>(millis % 1000);
  return t;
}

}  // namespace rtl
