/*
 * Converts a Variant to each plain type by visiting the kind it holds. Text bound for a number
 * goes through Decimal::Parse, so the three numeric conversions accept the same strings, while
 * dates have their own parser here. The Raw functions do the numeric work, and their public
 * counterparts run them inside AsDbError so that range and format errors of the decimal arithmetic
 * also surface as db::Error. A kind with no sensible meaning in the target type ends in
 * CannotConvert.
 */
#include "platform/db/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/db/Error.h"
#include "platform/rtl/Text.h"

namespace db {

namespace {

// Merges several lambdas into one visitor. An exact parameter type wins over a generic "const
// auto&" lambda, which therefore catches only the kinds not listed.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Being noreturn, it can end a lambda that must return a value. ToString accepts every kind, so
// the message can be built for any value.
[[noreturn]] void CannotConvert(const Variant& v, const char* to) {
  throw Error("Cannot convert \"" + ToString(v) + "\" to " + to);
}

// The shortest decimal text of a double, taken exactly as written.
Decimal DecimalOfDouble(double d) {
  if (!std::isfinite(d)) throw Error("Cannot convert a non-finite number to a decimal");
  // Fixed notation can be long: the largest double has 309 digits before the point, the smallest
  // needs 324 places after it. 0.1 is written as "0.1" and so becomes exactly that decimal.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  auto parsed = Decimal::Parse(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
  if (!parsed) throw Error("Number out of range for a decimal");
  return *parsed;
}

// A time of day (zero date) as "hh:mm:ss", a date without time as
// "yyyy-mm-dd", anything else as both.
std::string DateTimeText(const DateTime& d) {
  char b[40];
  // Tested first, so midnight on the zero date gives "00:00:00" and not a date.
  if (d.year == 1899 && d.month == 12 && d.day == 30) {
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", d.hour, d.minute, d.second);
  } else if (d.hour == 0 && d.minute == 0 && d.second == 0 && d.millisecond == 0) {
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
  } else {
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
  }
  std::string s = b;
  if (d.millisecond != 0) {
    std::snprintf(b, sizeof b, ".%03d", d.millisecond);
    s += b;
  }
  return s;
}

// The month is checked before it indexes the table. 2000 is a leap year, 1900 is not.
bool ValidDate(int y, int m, int d) {
  static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= len[m - 1] + ((m == 2 && leap) ? 1 : 0);
}

// "hh:mm:ss[.zzz]" into the time part of `out`.
bool ParseTime(const std::string& s, DateTime& out) {
  int h = 0, mi = 0, sec = 0, n = 0;
  // %n stores how many characters were read and does not count towards the 3. It shows below
  // whether a fraction follows.
  if (std::sscanf(s.c_str(), "%2d:%2d:%2d%n", &h, &mi, &sec, &n) != 3) return false;
  int ms = 0;
  if (n < static_cast<int>(s.size())) {
    if (s[static_cast<std::size_t>(n)] != '.') return false;
    std::string frac = s.substr(static_cast<std::size_t>(n) + 1);
    if (frac.empty() || frac.find_first_not_of("0123456789") != std::string::npos) return false;
    // Pads or cuts to three digits: "5" becomes 500 ms, "1239" becomes 123 ms, without rounding.
    frac = (frac + "000").substr(0, 3);
    ms = std::stoi(frac);
  }
  if (h > 23 || mi > 59 || sec > 59) return false;
  out.hour = h;
  out.minute = mi;
  out.second = sec;
  out.millisecond = ms;
  return true;
}

bool ParseDateTime(const std::string& s, DateTime& out) {
  // Text with only a time keeps the date of a default DateTime. On failure `out` may already hold
  // the date part, so callers must ignore it.
  out = DateTime{};
  if (s.size() >= 10 && s[4] == '-') {
    int y = 0, m = 0, d = 0, n = 0;
    // Requiring n to be 10 insists on full-width fields: "2024-5-6 10:00" stops at 8 and is
    // refused.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &n) != 3 || n != 10 || !ValidDate(y, m, d)) return false;
    out.year = y;
    out.month = m;
    out.day = d;
    if (s.size() == 10) return true;
    if (s[10] != ' ' && s[10] != 'T') return false;
    return ParseTime(s.substr(11), out);
  }
  return ParseTime(s, out);
}

}  // namespace

static std::int64_t ToInt64Raw(const Variant& v) {
  return std::visit(Overloaded{[](std::monostate) -> std::int64_t { return 0; }, [](std::int64_t i) { return i; },
                               [](const Decimal& d) { return d.ToInt64(); },
                               [&](double d) -> std::int64_t {
                                 // The limit lies just below the int64_t maximum of about 9.22e18,
                                 // since casting a double outside the range is undefined.
                                 if (!std::isfinite(d) || std::fabs(d) > 9.2e18) CannotConvert(v, "an integer");
                                 // In the default rounding mode halves go to the even neighbour,
                                 // as for decimals: 2.5 gives 2, 3.5 gives 4.
                                 return static_cast<std::int64_t>(std::nearbyint(d));
                               },
                               [&](const std::string& s) -> std::int64_t {
                                 auto d = Decimal::Parse(s);
                                 if (!d) CannotConvert(v, "an integer");
                                 return d->ToInt64();
                               },
                               [](bool b) -> std::int64_t { return b ? 1 : 0; },
                               [&](const auto&) -> std::int64_t { CannotConvert(v, "an integer"); }},
                    v);
}

static Decimal ToDecimalRaw(const Variant& v) {
  return std::visit(Overloaded{[](std::monostate) { return Decimal{}; },
                               [](std::int64_t i) { return Decimal{static_cast<long long>(i)}; },
                               [](const Decimal& d) { return d; }, [](double d) { return DecimalOfDouble(d); },
                               [&](const std::string& s) {
                                 auto d = Decimal::Parse(s);
                                 if (!d) CannotConvert(v, "a decimal");
                                 return *d;
                               },
                               [](bool b) { return Decimal{b ? 1 : 0}; },
                               [&](const auto&) -> Decimal { CannotConvert(v, "a decimal"); }},
                    v);
}

static double ToDoubleRaw(const Variant& v) {
  return std::visit(
      Overloaded{[](std::monostate) { return 0.0; }, [](std::int64_t i) { return static_cast<double>(i); },
                 [](const Decimal& d) { return d.ToDouble(); }, [](double d) { return d; },
                 [&](const std::string& s) {
                   auto d = Decimal::Parse(s);
                   if (!d) CannotConvert(v, "a number");
                   return d->ToDouble();
                 },
                 [](bool b) { return b ? 1.0 : 0.0; }, [&](const auto&) -> double { CannotConvert(v, "a number"); }},
      v);
}

std::int64_t ToInt64(const Variant& v) {
  return AsDbError([&] { return ToInt64Raw(v); });
}

Decimal ToDecimal(const Variant& v) {
  return AsDbError([&] { return ToDecimalRaw(v); });
}

double ToDouble(const Variant& v) {
  return AsDbError([&] { return ToDoubleRaw(v); });
}

std::string ToString(const Variant& v) {
  return std::visit(
      Overloaded{[](std::monostate) { return std::string(); }, [](std::int64_t i) { return std::to_string(i); },
                 [](const Decimal& d) { return d.ToString(); },
                 [](double d) {
                   char buf[64];
                   // Without a format or precision this writes the shortest text that reads back
                   // as the same double, which may use an exponent.
                   auto r = std::to_chars(buf, buf + sizeof buf, d);
                   return std::string(buf, r.ptr);
                 },
                 [](const std::string& s) { return s; }, [](const DateTime& d) { return DateTimeText(d); },
                 [](bool b) { return std::string(b ? "True" : "False"); }},
      v);
}

DateTime ToDateTime(const Variant& v) {
  // Null gives the default DateTime. Numbers and truth values are not read as day counts; they
  // reach the throw below, like text that does not parse.
  if (IsNull(v)) return DateTime{};
  if (auto dt = std::get_if<DateTime>(&v)) return *dt;
  if (auto s = std::get_if<std::string>(&v)) {
    DateTime dt;
    if (ParseDateTime(rtl::Trim(*s), dt)) return dt;
  }
  CannotConvert(v, "a date and time");
}

bool ToBoolean(const Variant& v) {
  return std::visit(
      Overloaded{[](std::monostate) { return false; }, [](std::int64_t i) { return i != 0; },
                 [](const Decimal& d) { return !d.IsZero(); }, [](double d) { return d != 0.0; },
                 [&](const std::string& s) {
                   const std::string t = rtl::Trim(s);
                   // Only these spellings count, after trimming: "tRUE" or "2" throws, although
                   // the whole number 2 is true.
                   if (t == "1" || t == "True" || t == "true" || t == "TRUE") return true;
                   if (t == "0" || t == "False" || t == "false" || t == "FALSE") return false;
                   CannotConvert(v, "a truth value");
                 },
                 [](bool b) { return b; }, [&](const auto&) -> bool { CannotConvert(v, "a truth value"); }},
      v);
}

bool SameValue(const Variant& a, const Variant& b) {
  // Values of different kinds never match, even when numerically equal: whole number 1 differs
  // from decimal 1.
  if (a.index() != b.index()) return false;
  return a == b;
}

}  // namespace db
