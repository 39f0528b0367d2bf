/*
 * Turns a date and time into text by walking the format string from left to right. Quoted text and
 * separators are handled first; otherwise a run of one repeated letter is taken as a unit, its
 * length choosing between padded and plain numbers. The last letter seen is remembered, because
 * the meaning of M depends on it.
 */
#include "platform/rtl/FormatSettings.h"

#include <cctype>
#include <cstdio>

namespace rtl {

FormatSettings& ProcessFormatSettings() {
  // Built on the first call, so code that runs during static initialisation can use it too;
  // callers all share this one object.
  static FormatSettings settings;
  return settings;
}

namespace {

std::string Padded(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

// Length of the run of the same letter (case-insensitive) starting at pos.
size_t RunLength(const std::string& format, size_t pos) {
  const int letter = std::toupper(static_cast<unsigned char>(format[pos]));
  size_t end = pos;
  while (end < format.size() && std::toupper(static_cast<unsigned char>(format[end])) == letter) ++end;
  return end - pos;
}

}  // namespace

std::string FormatDateTime(const std::string& format, const DateTime& value, const FormatSettings& settings) {
  std::string out;
  char lastLetter = ' ';
  for (size_t pos = 0; pos < format.size();) {
    const char raw = format[pos];
    if (raw == '"' || raw == '\'') {  // quoted literal text
      const size_t close = format.find(raw, pos + 1);
      // A quote without a partner takes the rest of the format as literal text, and the position
      // then passes the end and stops the loop.
      const size_t end = close == std::string::npos ? format.size() : close;
      out.append(format, pos + 1, end - pos - 1);
      pos = end + 1;
      continue;
    }
    if (raw == '/') {
      out += settings.DateSeparator;
      ++pos;
      continue;
    }
    if (raw == ':') {
      out += settings.TimeSeparator;
      ++pos;
      continue;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
    // The run is at least one character long, so the position always advances.
    const size_t run = RunLength(format, pos);
    switch (letter) {
      case 'D':
        out += run >= 2 ? Padded(value.day, 2) : std::to_string(value.day);
        break;
      case 'M': {
        // In "HH:mm" the M follows an H and gives minutes; in "dd/MM" it follows a D and gives the
        // month.
        const int number = lastLetter == 'H' ? value.minute : value.month;
        out += run >= 2 ? Padded(number, 2) : std::to_string(number);
        break;
      }
      case 'Y':
        // One or two letters give the last two digits, so 2005 becomes "05"; three or more give
        // "2005".
        out += run >= 3 ? Padded(value.year, 4) : Padded(value.year % 100, 2);
        break;
      case 'H':
        out += run >= 2 ? Padded(value.hour, 2) : std::to_string(value.hour);
        break;
      case 'N':
        out += run >= 2 ? Padded(value.minute, 2) : std::to_string(value.minute);
        break;
      case 'S':
        out += run >= 2 ? Padded(value.second, 2) : std::to_string(value.second);
        break;
      case 'Z':
        out += run >= 3 ? Padded(value.millisecond, 3) : std::to_string(value.millisecond);
        break;
      default:
        // Other characters are copied with their original case.
        out.append(format, pos, run);
        break;
    }
    // Separators and quoted text leave the remembered letter alone, so the colon in "HH:mm" does
    // not hide the hour.
    if (std::isalpha(static_cast<unsigned char>(raw))) lastLetter = letter;
    pos += run;
  }
  return out;
}

std::string FormatDateTime(const std::string& format, const DateTime& value) {
  return FormatDateTime(format, value, ProcessFormatSettings());
}

}  // namespace rtl
