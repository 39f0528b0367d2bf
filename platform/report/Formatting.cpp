/*
 * Turns values into display text and runs the functions that expressions call by name.
 * applyDisplayFormat picks the route from the format's kind and content: dates go to
 * formatDateTime, patterns with a '%' to formatPrintf, other number patterns to formatFloat. Both
 * number routes get fixed-point digits from fixedDigits, which returns them without a sign and
 * reports the sign separately, so that grouping and prefixes can be applied before a minus is put
 * in front. callBuiltin reaches the same formatters from expressions, with their default
 * separators. No state is kept between calls.
 */
#include "platform/report/Formatting.h"

#include <glib.h>
#include <strings.h>

#include <cmath>
#include <cstdio>

#include "platform/report/Error.h"
#include "platform/rtl/Text.h"

namespace report {
namespace {

// Fixed-point digits of |v| with exactly `decimals` places, rounded half away
// from zero (exactly for decimals).
std::string fixedDigits(const Value& v, int decimals, bool& negative) {
  if (const Decimal* d = v.asDecimal()) {
    // The 128-bit copy gives headroom while the value is scaled up: 1.5 is held as 15 with scale 1
    // and becomes 150 for two places.
    __int128 units = d->units;
    int scale = d->scale;
    for (; scale < decimals; ++scale) units *= 10;
    for (; scale > decimals; --scale) {
      __int128 q = units / 10, r = units % 10;
      if (r >= 5) ++q;
      if (r <= -5) --q;
      units = q;
    }
    // The sign is read after rounding, so -0.004 at two places has become 0 and gets no minus.
    negative = units < 0;
    unsigned __int128 a = negative ? -units : units;
    std::string s;
    // The loop body runs at least once, so zero yields "0" and not an empty string.
    do {
      s.insert(s.begin(), char('0' + int(a % 10)));
      a /= 10;
    } while (a);
    if (decimals > 0) {
      // Pads with zeros until one digit stands before the point: 5 units at two places become
      // "005" and then "0.05".
      if (s.size() <= std::size_t(decimals)) s.insert(0, decimals + 1 - s.size(), '0');
      s.insert(s.size() - decimals, ".");
    }
    return s;
  }
  double x = v.asFloat();
  negative = std::signbit(x) && x != 0;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(x));
  std::string s = buf;
  // A result of nothing but zeros loses its sign, as in the decimal branch: -0.001 at two places
  // is "0.00".
  if (s.find_first_not_of("0.") == std::string::npos) negative = false;
  return s;
}

// Puts sep before each digit that has a multiple of three digits from itself to the end: "1234567"
// is split before the 2 and the 5. Expects bare digits, because a leading minus would be counted
// as one.
std::string groupThousands(const std::string& intPart, const std::string& sep) {
  std::string out;
  int n = int(intPart.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out += intPart[i];
  }
  return out;
}

// Splits a pattern at the semicolons outside quotes. The quotes stay in the parts, since
// formatSection has to recognise quoted text itself. The result has at least one element, even for
// an empty pattern, so formatFloat may read parts[0] unchecked.
std::vector<std::string> sections(const std::string& pattern) {
  std::vector<std::string> out(1);
  char quote = 0;
  for (char c : pattern) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

// Applies one section in two passes: the pattern is first reduced to digit counts, a grouping flag
// and literal text, then the digits of v are fitted to them. With "#,##0.00" and a space as
// thouSep, 1234.5 gives minInt 1, minDec 2 and maxDec 2, and comes out as "1 234.50".
std::string formatSection(const std::string& pattern, const Value& v, const std::string& decSep,
                          const std::string& thouSep, bool showSign) {
  int minInt = 0, minDec = 0, maxDec = 0;
  bool thousands = false, afterPoint = false, seenDigit = false;
  std::string prefix, suffix;
  char quote = 0;
  for (char c : pattern) {
    if (quote) {
      if (c == quote) quote = 0;
      else (seenDigit ? suffix : prefix) += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '0' || c == '#') {
      // A further placeholder shows that the text collected so far was not trailing, so suffix
      // ends up with just what follows the last '0' or '#'.
      if (!suffix.empty()) prefix += suffix, suffix.clear();
      seenDigit = true;
      if (afterPoint) {
        ++maxDec;
        // The last '0' after the point sets the least number of decimals: "0.0#" gives minDec 1
        // and maxDec 2, so 1.50 is written as 1.5.
        if (c == '0') minDec = maxDec;
      } else if (c == '0') {
        ++minInt;
      }
    } else if (c == '.') {
      afterPoint = true;
      seenDigit = true;
    } else if (c == ',') {
      // The comma is a switch for grouping; its position in the pattern does not matter.
      thousands = true;
    } else {
      (seenDigit ? suffix : prefix) += c;
    }
  }
  bool negative = false;
  std::string s = fixedDigits(v, maxDec, negative);
  std::string intPart = s.substr(0, s.find('.'));
  std::string decPart = maxDec > 0 ? s.substr(s.find('.') + 1) : "";
  while (int(decPart.size()) > minDec && decPart.back() == '0') decPart.pop_back();
  // Removes all leading zeros, including a lone "0", and lets minInt put back what the pattern
  // demands. So 0.5 is ".5" with "#.##" but "0.5" with "0.##". The min covers a part made of zeros
  // alone, where the search returns npos.
  intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size()));
  if (int(intPart.size()) < minInt) intPart.insert(0, minInt - intPart.size(), '0');
  if (thousands) intPart = groupThousands(intPart, thouSep);
  std::string out = prefix + intPart + (decPart.empty() ? "" : decSep + decPart) + suffix;
  // The minus goes before the prefix, not next to the digits.
  return (negative && showSign ? "-" : "") + out;
}

// GLib returns a newly allocated string, which must be copied before it is released with g_free.
std::string utf8Case(const std::string& s, bool toUpper) {
  gchar* r = toUpper ? g_utf8_strup(s.c_str(), -1) : g_utf8_strdown(s.c_str(), -1);
  std::string out = r;
  g_free(r);
  return out;
}

// Pascal's Copy counts characters from 1.
std::string copyChars(const std::string& s, std::int64_t index, std::int64_t count) {
  // Text that is not valid UTF-8 gives an empty result, because the pointer steps below rely on
  // well-formed characters.
  if (!g_utf8_validate(s.c_str(), -1, nullptr)) return {};
  std::int64_t len = g_utf8_strlen(s.c_str(), -1);
  if (index < 1) index = 1;
  if (index > len || count <= 0) return {};
  // Keeps the end pointer inside the string: with 5 characters, index 4 and count 10, two
  // characters are left to copy.
  count = std::min(count, len - index + 1);
  const char* b = g_utf8_offset_to_pointer(s.c_str(), index - 1);
  const char* e = g_utf8_offset_to_pointer(b, count);
  return std::string(b, e);
}

void needArgs(const std::string& name, const std::vector<Value>& args, std::size_t n) {
  if (args.size() != n) throw Error(name + " needs " + std::to_string(n) + " argument(s)");
}

// Function names are compared without regard to case, as Pascal does.
bool is(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

// Pattern sections are positive;negative;zero, and a missing or empty one falls back to the first.
// The choice uses the value before rounding. The negative section gets no automatic minus, as it
// supplies its own marking: -5 with "0.00;(0.00)" is "(5.00)", while with "0.00" alone it is
// "-5.00".
std::string formatFloat(const std::string& pattern, const Value& v, const std::string& decSep,
                        const std::string& thouSep) {
  auto parts = sections(pattern);
  double x = v.asFloat();
  if (x == 0 && parts.size() >= 3 && !parts[2].empty()) return formatSection(parts[2], v, decSep, thouSep, false);
  if (x < 0 && parts.size() >= 2 && !parts[1].empty()) return formatSection(parts[1], v, decSep, thouSep, false);
  return formatSection(parts[0], v, decSep, thouSep, true);
}

std::string formatPrintf(const std::string& format, const Value& v) { return formatPrintf(format, std::vector<Value>{v}); }

// Reads specifiers of the form %[-][width][.precision]letter and takes one value for each, in
// order; "%%" takes none. Values left over at the end are ignored, while too few raise an Error.
std::string formatPrintf(const std::string& format, const std::vector<Value>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool left = j < format.size() && format[j] == '-';
    if (left) ++j;
    // A precision of -1 means none was given, which differs from an explicit ".0" or a bare ".".
    int width = 0, prec = -1;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) width = width * 10 + (format[j++] - '0');
    if (j < format.size() && format[j] == '.') {
      prec = 0;
      ++j;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) prec = prec * 10 + (format[j++] - '0');
    }
    // A format that ends inside a specifier stops here: the unfinished piece is dropped and no
    // value is used.
    if (j >= format.size()) break;
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[j])));
    if (next >= values.size()) throw Error("format '" + format + "' needs more values");
    const Value& v = values[next++];
    std::string piece;
    bool negative = false;
    switch (type) {
      case 'd':
        piece = std::to_string(v.asInteger());
        break;
      case 'f':
      case 'n':
      case 'm': {
        // These three default to two decimals. %n and %m also group the integer part with a space,
        // before the sign is added so that it is not counted as a digit.
        std::string s = fixedDigits(v, prec < 0 ? 2 : prec, negative);
        if (type != 'f') {
          auto dot = s.find('.');
          s = groupThousands(s.substr(0, dot), " ") + (dot == std::string::npos ? "" : s.substr(dot));
        }
        piece = (negative ? "-" : "") + s;
        break;
      }
      case 'e':
      case 'g': {
        char buf[64];
        std::snprintf(buf, sizeof buf, type == 'e' ? "%.*e" : "%.*g", prec < 0 ? 15 : prec, v.asFloat());
        piece = buf;
        break;
      }
      default:
        piece = v.asText();
        // For text the precision is a maximum length in characters: "%.3s" keeps the first three.
        if (prec >= 0) piece = copyChars(piece, 1, prec);
    }
    if (int(piece.size()) < width) piece = left ? piece + std::string(width - piece.size(), ' ')
                                                : std::string(width - piece.size(), ' ') + piece;
    out += piece;
    i = j;
  }
  return out;
}

std::string formatDateTime(const std::string& pattern, const DateTime& dt) {
  int y, mo, d, h, mi, s, ms;
  dt.toParts(y, mo, d, h, mi, s, ms);
  std::string out;
  bool lastWasHour = false;
  auto two = [](int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return std::string(b);
  };
  for (std::size_t i = 0; i < pattern.size();) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
    std::size_t n = 1;
    while (i + n < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[i + n])) == c) ++n;
    if (c == '"' || c == '\'') {
      // Quoted text is copied without its quotes, and an unclosed quote runs to the end of the
      // pattern. The continue leaves lastWasHour as it was.
      auto end = pattern.find(pattern[i], i + 1);
      if (end == std::string::npos) end = pattern.size();
      out += pattern.substr(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    switch (c) {
      case 'y':
        out += n <= 2 ? two(y % 100) : std::to_string(y);
        break;
      case 'm':
        if (lastWasHour) out += n >= 2 ? two(mi) : std::to_string(mi);
        else out += n >= 2 ? two(mo) : std::to_string(mo);
        break;
      case 'd':
        out += n >= 2 ? two(d) : std::to_string(d);
        break;
      case 'h':
        out += n >= 2 ? two(h) : std::to_string(h);
        break;
      case 'n':
        out += n >= 2 ? two(mi) : std::to_string(mi);
        break;
      case 's':
        out += n >= 2 ? two(s) : std::to_string(s);
        break;
      case 'z': {
        char b[8];
        std::snprintf(b, sizeof b, "%03d", ms);
        out += b;
        break;
      }
      default:
        out += pattern.substr(i, n);
    }
    // Colons and spaces keep the hour flag alive, so "hh:mm" still sees it at the 'm'. Any other
    // run resets it, unless it is an hour itself.
    if (c != ':' && c != ' ') lastWasHour = c == 'h';
    i += n;
  }
  return out;
}

std::string applyDisplayFormat(const DisplayFormat& f, const Value& v) {
  if (f.empty() || v.isNull()) return v.asText();
  if (f.kind == "fkDateTime") return formatDateTime(f.format, v.asDateTime());
  if (f.kind == "fkBoolean") {
    auto comma = f.format.find(',');
    if (comma == std::string::npos) return v.asText();
    // The format lists the false text first: "No,Yes" shows Yes for true.
    return v.asBool() ? f.format.substr(comma + 1) : f.format.substr(0, comma);
  }
  if (v.kind() == Value::Kind::Text) {
    try {
      // The result is discarded; the call serves to find out whether the text parses as a number.
      Value::decimalFromText(v.asText());
    } catch (const std::invalid_argument&) {
      return v.asText();  // a text that is no number is shown as it is
    }
  }
  if (f.format.find('%') != std::string::npos) {
    std::string s = formatPrintf(f.format, v);
    // formatPrintf writes '.' as the decimal point whatever f asks for, so the separator is
    // exchanged afterwards.
    if (f.decimalSeparator != ".") {
      auto dot = s.rfind('.');
      if (dot != std::string::npos) s.replace(dot, 1, f.decimalSeparator);
    }
    return s;
  }
  return formatFloat(f.format, v, f.decimalSeparator, f.thousandSeparator);
}

// Tests the name against each group of functions in turn. An empty optional means the name is
// unknown, whereas a known name with the wrong number of arguments throws, so the caller can tell
// the two apart.
std::optional<Value> callBuiltin(const std::string& name, const std::vector<Value>& a) {
  if (is(name, "Date") || is(name, "Time") || is(name, "Now")) {
    needArgs(name, a, 0);
    DateTime now = DateTime::now();
    // The whole part of days is the date and the fraction is the time of day.
    if (is(name, "Date")) return Value(DateTime{std::floor(now.days)});
    if (is(name, "Time")) return Value(DateTime{now.days - std::floor(now.days)});
    return Value(now);
  }
  if (is(name, "Format")) {  // Format('%2.2f', [x]): the brackets' values follow the format
    if (a.empty()) throw Error("Format needs a format");
    return Value(formatPrintf(a[0].asText(), std::vector<Value>(a.begin() + 1, a.end())));
  }
  if (is(name, "FormatFloat")) {
    needArgs(name, a, 2);
    return Value(formatFloat(a[0].asText(), a[1]));
  }
  if (is(name, "FormatDateTime")) {
    needArgs(name, a, 2);
    return Value(formatDateTime(a[0].asText(), a[1].asDateTime()));
  }
  if (is(name, "Trim")) {
    needArgs(name, a, 1);
    return Value(rtl::Trim(a[0].asText()));
  }
  if (is(name, "UpperCase") || is(name, "AnsiUpperCase") || is(name, "LowerCase") || is(name, "AnsiLowerCase")) {
    needArgs(name, a, 1);
    return Value(utf8Case(a[0].asText(), is(name, "UpperCase") || is(name, "AnsiUpperCase")));
  }
  if (is(name, "Copy")) {
    needArgs(name, a, 3);
    return Value(copyChars(a[0].asText(), a[1].asInteger(), a[2].asInteger()));
  }
  if (is(name, "Length")) {
    needArgs(name, a, 1);
    std::string s = a[0].asText();
    // Counts characters in valid UTF-8 and bytes in anything else.
    return Value(static_cast<long long>(g_utf8_validate(s.c_str(), -1, nullptr) ? g_utf8_strlen(s.c_str(), -1) : s.size()));
  }
  if (is(name, "IntToStr") || is(name, "FloatToStr") || is(name, "VarToStr") || is(name, "CurrToStr")) {
    needArgs(name, a, 1);
    return Value(is(name, "IntToStr") ? std::to_string(a[0].asInteger()) : a[0].asText());
  }
  if (is(name, "StrToInt") || is(name, "StrToFloat")) {
    needArgs(name, a, 1);
    try {
      Value v = Value::decimalFromText(a[0].asText());
      return is(name, "StrToInt") ? Value(static_cast<long long>(v.asInteger())) : v;
    } catch (const std::invalid_argument&) {
      throw Error("'" + a[0].asText() + "' is not a valid number");
    }
  }
  if (is(name, "Round")) {
    needArgs(name, a, 1);
    // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    return Value(static_cast<long long>(std::nearbyint(a[0].asFloat())));  // half to even
  }
  if (is(name, "Int") || is(name, "Trunc")) {
    needArgs(name, a, 1);
    // Cuts toward zero, so -2.7 becomes -2.
    return Value(static_cast<long long>(std::trunc(a[0].asFloat())));
  }
  if (is(name, "Abs")) {
    needArgs(name, a, 1);
    return compare(a[0], Value(0)) < 0 ? negate(a[0]) : a[0];
  }
  return std::nullopt;
}

}  // namespace report
