#include "platform/rtl/DateTime.h"

#include <chrono>
#include <ctime>

namespace rtl {

DateTime DateTime::Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec, static_cast<int>(millis)};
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
  DateTime moved = FromDaysSinceEpoch(DaysSinceEpoch() + days);
  moved.hour = hour;
  moved.minute = minute;
  moved.second = second;
  moved.millisecond = millisecond;
  return moved;
}

}  // namespace rtl
