// A calendar date and wall-clock time without a time zone, as the business
// database and the log use them (local time of the server machine).
#pragma once

#include <compare>

namespace rtl {

struct DateTime {
  int year = 1899, month = 12, day = 30;  // the zero date of the business database tools
  int hour = 0, minute = 0, second = 0, millisecond = 0;

  auto operator<=>(const DateTime&) const = default;

  static DateTime Now();
  static DateTime Date(int year, int month, int day) { return {year, month, day}; }
  DateTime DateOnly() const { return {year, month, day}; }
  // Days since 1 January 1970, for date arithmetic (negative before it).
  long DaysSinceEpoch() const;
  static DateTime FromDaysSinceEpoch(long days);
  DateTime AddDays(long days) const;
  // Days since the zero date, the fraction being the time of day: the one
  // number report expressions compute dates with (today + 1, a time alone).
  double Serial() const;
  // The nearest millisecond of a serial; before the zero date the fraction
  // still counts forwards from midnight.
  static DateTime FromSerial(double serial);
};

}  // namespace rtl
