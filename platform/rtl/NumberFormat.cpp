/*
 * Turns a number into text by a picture pattern. FormatNumber splits the pattern into sections and
 * picks one by the value's sign; FormatSection parses that section, rounds the value once and
 * builds the text from the rounded integer. A double is first converted to Decimal and then takes
 * the same path. No state is kept between calls.
 */
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <vector>

namespace rtl {

namespace {

using Int = Decimal::Int;

struct Pattern {
  std::string prefix, suffix;
  int minWhole = 0;     // "0" places before the point
  int minDecimals = 0;  // "0" places after the point
  int maxDecimals = 0;  // all places after the point
  bool grouping = false;
};

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The pattern's sections, split at ";" outside quotes; quotes stay in.
std::vector<std::string_view> Sections(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (quote) {
      if (text[i] == quote) quote = 0;
    } else if (IsQuote(text[i])) {
      quote = text[i];
    } else if (text[i] == ';') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // Pushed even when empty, so there is at least one section and sections[0] in FormatNumber
  // exists for an empty pattern.
  out.push_back(text.substr(start));
  return out;
}

Pattern ParsePattern(std::string_view text) {
  Pattern p;
  std::string literal;  // text since the last digit place
  bool anyPlace = false, afterPoint = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsQuote(c)) {
      const auto close = text.find(c, i + 1);
      // An unclosed quote runs to the end of the section.
      const auto end = close == std::string_view::npos ? text.size() : close;
      literal.append(text.substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    if (c != '0' && c != '#' && c != '.' && c != ',') {
      literal.push_back(c);
      continue;
    }
    // Text before the first place becomes the prefix. What follows the last place is still in
    // literal when the loop ends and becomes the suffix.
    if (!anyPlace) p.prefix = std::move(literal);
    literal.clear();  // text between digit places is not written
    anyPlace = true;
    if (c == '.')
      afterPoint = true;
    else if (c == ',')
      p.grouping = true;
    else if (afterPoint) {
      ++p.maxDecimals;
      if (c == '0') p.minDecimals = p.maxDecimals;  // a "0" makes every place before it mandatory
    } else if (c == '0')
      ++p.minWhole;
  }
  // A section of plain text such as "nil" has no place at all; for the value 0 FormatSection then
  // writes no digits, just this prefix.
  if (anyPlace)
    p.suffix = std::move(literal);
  else
    p.prefix = std::move(literal);
  return p;
}

Int Pow10(int n) {
  Int r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// Expects n >= 0. Zero needs its own case because the loop would leave the text empty.
std::string Digits(Int n) {
  if (n == 0) return "0";
  std::string s;
  for (; n > 0; n /= 10) s.push_back(static_cast<char>('0' + static_cast<int>(n % 10)));
  std::reverse(s.begin(), s.end());
  return s;
}

std::string Grouped(const std::string& digits, char separator) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // True where the digits still to come are a multiple of three: 1234567 gets a separator before
    // index 1 (6 left) and index 4 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(separator);
    out.push_back(digits[i]);
  }
  return out;
}

std::string FormatSection(std::string_view patternText, const Decimal& value, bool withSign,
                          NumberSeparators separators) {
  const Pattern p = ParsePattern(patternText);
  const Decimal rounded = value.RoundHalfAway(p.maxDecimals);
  // Units() is read as a count of the smallest decimal step: 2.499 under "###.##" is 250 units,
  // and the factor 100 splits it into 2 and 50.
  const Int units = rounded.Units() < 0 ? -rounded.Units() : rounded.Units();
  const Int factor = Pow10(p.maxDecimals);

  std::string whole = units / factor == 0 ? std::string() : Digits(units / factor);
  // Padding comes before grouping, so 5 under "0,000" becomes "0005" and then "0 005".
  if (static_cast<int>(whole.size()) < p.minWhole) whole.insert(0, p.minWhole - whole.size(), '0');
  if (p.grouping) whole = Grouped(whole, separators.thousands);

  std::string decimals;
  if (p.maxDecimals > 0) {
    decimals = Digits(units % factor);
    // Restores the leading zeros lost in the remainder: 1.05 leaves 5, which must become "05".
    decimals.insert(0, p.maxDecimals - decimals.size(), '0');
    while (static_cast<int>(decimals.size()) > p.minDecimals && decimals.back() == '0') decimals.pop_back();
  }

  std::string out = withSign && units != 0 && value.Sign() < 0 ? "-" : "";
  out += p.prefix;
  out += whole;
  if (!decimals.empty()) {
    out.push_back(separators.decimal);
    out += decimals;
  }
  return out + p.suffix;
}

}  // namespace

std::string FormatNumber(std::string_view pattern, const Decimal& value, NumberSeparators separators) {
  const auto sections = Sections(pattern);
  // The section is chosen by the value before rounding, so -0.001 under "0.00;(0.00);nil" gives
  // "(0.00)", not "nil".
  if (value.IsZero() && sections.size() >= 3 && !sections[2].empty())
    return FormatSection(sections[2], value, false, separators);
  if (value.Sign() < 0 && sections.size() >= 2 && !sections[1].empty())
    return FormatSection(sections[1], value, false, separators);
  return FormatSection(sections[0], value, true, separators);
}

std::string FormatNumber(std::string_view pattern, double value, NumberSeparators separators) {
  return FormatNumber(pattern, Decimal::FromDouble(value, 15), separators);
}

}  // namespace rtl
