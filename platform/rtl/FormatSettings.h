// Number and date text formats. The process keeps one set for its whole life
// (set at start, never reset by the machine's regional settings); sessions
// keep copies of their own.
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

namespace rtl {

struct FormatSettings {
  int CurrencyFormat = 0;
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  std::string ShortDateFormat = "dd/MM/yyyy";
  char TimeSeparator = ':';
  std::string LongTimeFormat = "HH:mm:ss";
  std::string ShortTimeFormat = "HH:mm";
};

// The process-wide settings. Written only during start-up, before any
// session exists; read-only afterwards.
FormatSettings& ProcessFormatSettings();

// Formats with the usual date/time specifiers, case-insensitive:
// d dd (day), m mm (month, or minutes right after an hour), yy yyyy,
// h hh (hour), n nn (minutes), s ss (seconds), z zzz (milliseconds),
// "/" the date separator, ":" the time separator; quoted text is literal.
std::string FormatDateTime(const std::string& format, const DateTime& value, const FormatSettings& settings);
std::string FormatDateTime(const std::string& format, const DateTime& value);

}  // namespace rtl
