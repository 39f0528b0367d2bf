#include "platform/report/Value.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace report {
namespace {

constexpr int kMaxScale = 12;

std::int64_t pow10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

Decimal toDecimal(const Value& v) {
  if (auto d = v.asDecimal()) return *d;
  if (v.kind() == Value::Kind::Text) return *Value::decimalFromText(v.asText()).asDecimal();
  return Decimal{v.asInteger(), 0};
}

Decimal rescale(Decimal d, int scale) {
  if (scale >= d.scale) return Decimal{d.units * pow10(scale - d.scale), scale};
  std::int64_t div = pow10(d.scale - scale);
  std::int64_t q = d.units / div, r = d.units % div;
  if (2 * std::llabs(r) >= div) q += d.units < 0 ? -1 : 1;
  return Decimal{q, scale};
}

// A side that is float (or unparsable text) makes the whole operation float.
bool exactPair(const Value& a, const Value& b) {
  auto exact = [](const Value& v) {
    switch (v.kind()) {
      case Value::Kind::Null:
      case Value::Kind::Bool:
      case Value::Kind::Integer:
      case Value::Kind::Decimal:
        return true;
      case Value::Kind::Text:
        try {
          Value::decimalFromText(v.asText());
          return true;
        } catch (const std::invalid_argument&) {
          return false;
        }
      default:
        return false;
    }
  };
  return exact(a) && exact(b);
}

Value exactResult(Decimal d) {
  if (d.scale == 0) return Value(static_cast<long long>(d.units));
  return Value(d);
}

bool isTextual(const Value& v) { return v.kind() == Value::Kind::Text; }

}  // namespace

DateTime DateTime::fromParts(int y, int m, int d, int hh, int mm, double ss) {
  using namespace std::chrono;
  auto days = sys_days(year_month_day(year(y), month(m), day(d))).time_since_epoch().count();
  // 25569 days lie between 1899-12-30 and 1970-01-01.
  return DateTime{days + 25569.0 + (hh * 3600 + mm * 60 + ss) / 86400.0};
}

void DateTime::toParts(int& y, int& m, int& d, int& hh, int& mm, int& ss, int& ms) const {
  using namespace std::chrono;
  double whole = std::floor(days);
  auto ymd = year_month_day(sys_days(std::chrono::days(static_cast<long>(whole) - 25569)));
  y = int(ymd.year());
  m = int(unsigned(ymd.month()));
  d = int(unsigned(ymd.day()));
  long long msec = std::llround((days - whole) * 86400000.0);
  hh = int(msec / 3600000);
  mm = int(msec / 60000 % 60);
  ss = int(msec / 1000 % 60);
  ms = int(msec % 1000);
}

DateTime DateTime::now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return fromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                   local.tm_sec);
}

Value Value::decimalFromText(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t units = 0;
  int scale = -1, digits = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      if (digits++ > 17) throw std::invalid_argument("number too long: " + text);
      units = units * 10 + (c - '0');
      if (scale >= 0) ++scale;
    } else if ((c == '.' || c == ',') && scale < 0) {
      scale = 0;
    } else if (c == ' ') {
      break;
    } else {
      throw std::invalid_argument("not a number: " + text);
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (digits == 0 || i != text.size()) throw std::invalid_argument("not a number: " + text);
  return Value(Decimal{negative ? -units : units, scale < 0 ? 0 : scale});
}

bool Value::isNumeric() const {
  auto k = kind();
  return k == Kind::Integer || k == Kind::Decimal || k == Kind::Float;
}

std::string Value::asText() const {
  switch (kind()) {
    case Kind::Null:
      return {};
    case Kind::Bool:
      return std::get<bool>(data_) ? "True" : "False";
    case Kind::Integer:
      return std::to_string(std::get<std::int64_t>(data_));
    case Kind::Decimal: {
      Decimal d = std::get<Decimal>(data_);
      std::string digits = std::to_string(std::llabs(d.units));
      if (d.scale > 0) {
        if (digits.size() <= std::size_t(d.scale)) digits.insert(0, d.scale + 1 - digits.size(), '0');
        digits.insert(digits.size() - d.scale, ".");
        while (digits.back() == '0') digits.pop_back();  // shown like a float: 12.5, 3
        if (digits.back() == '.') digits.pop_back();
      }
      return (d.units < 0 ? "-" : "") + digits;
    }
    case Kind::Float: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(data_));
      return buf;
    }
    case Kind::Text:
      return std::get<std::string>(data_);
    case Kind::DateTime: {
      int y, m, d, hh, mm, ss, ms;
      asDateTime().toParts(y, m, d, hh, mm, ss, ms);
      char buf[64];
      // The process-wide formats: dd/MM/yyyy and HH:mm:ss.
      if (hh || mm || ss)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d, m, y, hh, mm, ss);
      else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
      return buf;
    }
  }
  return {};
}

double Value::asFloat() const {
  switch (kind()) {
    case Kind::Bool:
      return std::get<bool>(data_) ? 1 : 0;
    case Kind::Integer:
      return double(std::get<std::int64_t>(data_));
    case Kind::Decimal: {
      Decimal d = std::get<Decimal>(data_);
      return double(d.units) / double(pow10(d.scale));
    }
    case Kind::Float:
      return std::get<double>(data_);
    case Kind::Text:
      try {
        return std::stod(std::get<std::string>(data_));
      } catch (const std::exception&) {
        return 0;
      }
    case Kind::DateTime:
      return std::get<DateTime>(data_).days;
    default:
      return 0;
  }
}

std::int64_t Value::asInteger() const {
  switch (kind()) {
    case Kind::Integer:
      return std::get<std::int64_t>(data_);
    case Kind::Decimal:
      return rescale(std::get<Decimal>(data_), 0).units;
    default:
      return std::llround(asFloat());
  }
}

bool Value::asBool() const {
  if (kind() == Kind::Bool) return std::get<bool>(data_);
  if (kind() == Kind::Text) {
    const auto& s = std::get<std::string>(data_);
    return s == "True" || s == "true" || s == "TRUE" || s == "1";
  }
  return asFloat() != 0;
}

DateTime Value::asDateTime() const {
  if (kind() == Kind::DateTime) return std::get<DateTime>(data_);
  return DateTime{asFloat()};
}

Value add(const Value& a, const Value& b) {
  if (isTextual(a) || isTextual(b)) {
    if (!(isTextual(a) && b.isNumeric()) && !(isTextual(b) && a.isNumeric()))
      return Value(a.asText() + b.asText());
    if (!exactPair(a, b)) return Value(a.asText() + b.asText());
  }
  if (a.kind() == Value::Kind::DateTime || b.kind() == Value::Kind::DateTime)
    return Value(DateTime{a.asFloat() + b.asFloat()});
  if (!exactPair(a, b)) return Value(a.asFloat() + b.asFloat());
  Decimal x = toDecimal(a), y = toDecimal(b);
  int scale = std::max(x.scale, y.scale);
  return exactResult(Decimal{rescale(x, scale).units + rescale(y, scale).units, scale});
}

Value subtract(const Value& a, const Value& b) { return add(a, negate(b)); }

Value negate(const Value& a) {
  switch (a.kind()) {
    case Value::Kind::Integer:
      return Value(static_cast<long long>(-a.asInteger()));
    case Value::Kind::Decimal:
      return Value(Decimal{-a.asDecimal()->units, a.asDecimal()->scale});
    case Value::Kind::Null:
      return a;
    default:
      if (exactPair(a, Value())) {
        Decimal d = toDecimal(a);
        return exactResult(Decimal{-d.units, d.scale});
      }
      return Value(-a.asFloat());
  }
}

Value multiply(const Value& a, const Value& b) {
  if (!exactPair(a, b)) return Value(a.asFloat() * b.asFloat());
  Decimal x = toDecimal(a), y = toDecimal(b);
  __int128 units = __int128(x.units) * y.units;
  int scale = x.scale + y.scale;
  while (scale > kMaxScale || units > INT64_MAX || units < INT64_MIN) {
    if (scale == 0) return Value(a.asFloat() * b.asFloat());
    __int128 q = units / 10, r = units % 10;
    if (r >= 5) ++q;
    if (r <= -5) --q;
    units = q;
    --scale;
  }
  return exactResult(Decimal{std::int64_t(units), scale});
}

Value divide(const Value& a, const Value& b) {
  double d = b.asFloat();
  if (d == 0) throw std::domain_error("division by zero");
  return Value(a.asFloat() / d);
}

int compare(const Value& a, const Value& b) {
  if (a.isNull() && b.isNull()) return 0;
  bool textual = (isTextual(a) && !b.isNumeric()) || (isTextual(b) && !a.isNumeric()) ||
                 (isTextual(a) && isTextual(b));
  if (textual) {
    int c = a.asText().compare(b.asText());
    return c < 0 ? -1 : c > 0;
  }
  if (exactPair(a, b)) {
    Decimal x = toDecimal(a), y = toDecimal(b);
    int scale = std::max(x.scale, y.scale);
    auto u = rescale(x, scale).units, v = rescale(y, scale).units;
    return u < v ? -1 : u > v;
  }
  double x = a.asFloat(), y = b.asFloat();
  return x < y ? -1 : x > y;
}

}  // namespace report
