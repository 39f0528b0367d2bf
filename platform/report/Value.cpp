#include "platform/report/Value.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/rtl/FormatSettings.h"

namespace report {
namespace {

using rtl::Decimal;

// Only for values of exactPair().
Decimal toDecimal(const Value& v) {
  if (auto d = v.asDecimal()) return *d;
  if (v.kind() == Value::Kind::Text) return *Value::parseNumber(v.asText());
  return Decimal(static_cast<long long>(v.asInteger()));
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
        return Value::parseNumber(v.asText()).has_value();
      default:
        return false;
    }
  };
  return exact(a) && exact(b);
}

// Whole numbers go back to integers, as the expression's literals are.
Value exactResult(const Decimal& d) {
  if (d.Scale() == 0 && d.Units() >= INT64_MIN && d.Units() <= INT64_MAX)
    return Value(static_cast<long long>(d.Units()));
  return Value(d);
}

bool isTextual(const Value& v) { return v.kind() == Value::Kind::Text; }

}  // namespace

std::optional<Decimal> Value::parseNumber(std::string_view text) {
  std::string plain(text);
  const auto comma = plain.find(',');
  if (comma != std::string::npos) {
    if (plain.find('.') != std::string::npos) return std::nullopt;
    plain[comma] = '.';  // a comma is taken for the point
  }
  return Decimal::Parse(plain);
}

Value Value::decimalFromText(const std::string& text) {
  if (auto d = parseNumber(text)) return Value(*d);
  throw std::invalid_argument("not a number: " + text);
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
      std::string digits = std::get<Decimal>(data_).ToString();
      if (digits.find('.') != std::string::npos) {
        while (digits.back() == '0') digits.pop_back();  // shown like a float: 12.5, 3
        if (digits.back() == '.') digits.pop_back();
      }
      return digits;
    }
    case Kind::Float: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(data_));
      return buf;
    }
    case Kind::Text:
      return std::get<std::string>(data_);
    case Kind::DateTime: {
      // The process-wide formats; the time only when there is one.
      const rtl::FormatSettings& formats = rtl::ProcessFormatSettings();
      const rtl::DateTime& t = std::get<rtl::DateTime>(data_);
      const bool withTime = t.hour || t.minute || t.second;
      return rtl::FormatDateTime(formats.ShortDateFormat + (withTime ? " " + formats.LongTimeFormat : ""), t, formats);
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
    case Kind::Decimal:
      return std::get<Decimal>(data_).ToDouble();
    case Kind::Float:
      return std::get<double>(data_);
    case Kind::Text:
      try {
        return std::stod(std::get<std::string>(data_));
      } catch (const std::exception&) {
        return 0;
      }
    case Kind::DateTime:
      return std::get<rtl::DateTime>(data_).Serial();
    default:
      return 0;
  }
}

std::int64_t Value::asInteger() const {
  switch (kind()) {
    case Kind::Integer:
      return std::get<std::int64_t>(data_);
    case Kind::Decimal:
      return std::get<Decimal>(data_).RoundHalfAway(0).Trunc();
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

rtl::DateTime Value::asDateTime() const {
  if (kind() == Kind::DateTime) return std::get<rtl::DateTime>(data_);
  return rtl::DateTime::FromSerial(asFloat());
}

Value add(const Value& a, const Value& b) {
  if (isTextual(a) || isTextual(b)) {
    if (!(isTextual(a) && b.isNumeric()) && !(isTextual(b) && a.isNumeric()))
      return Value(a.asText() + b.asText());
    if (!exactPair(a, b)) return Value(a.asText() + b.asText());
  }
  if (a.kind() == Value::Kind::DateTime || b.kind() == Value::Kind::DateTime)
    return Value(rtl::DateTime::FromSerial(a.asFloat() + b.asFloat()));
  if (exactPair(a, b)) {
    try {
      return exactResult(toDecimal(a) + toDecimal(b));
    } catch (const std::overflow_error&) {  // beyond 38 digits: float, as a float operand would
    }
  }
  return Value(a.asFloat() + b.asFloat());
}

Value subtract(const Value& a, const Value& b) { return add(a, negate(b)); }

Value negate(const Value& a) {
  switch (a.kind()) {
    case Value::Kind::Integer:
      return Value(static_cast<long long>(-a.asInteger()));
    case Value::Kind::Decimal:
      return Value(-*a.asDecimal());
    case Value::Kind::Null:
      return a;
    default:
      if (exactPair(a, Value())) return exactResult(-toDecimal(a));
      return Value(-a.asFloat());
  }
}

Value multiply(const Value& a, const Value& b) {
  if (exactPair(a, b)) {
    try {
      return exactResult(toDecimal(a) * toDecimal(b));
    } catch (const std::overflow_error&) {
    }
  }
  return Value(a.asFloat() * b.asFloat());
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
    const auto order = toDecimal(a) <=> toDecimal(b);
    return order < 0 ? -1 : order > 0;
  }
  double x = a.asFloat(), y = b.asFloat();
  return x < y ? -1 : x > y;
}

}  // namespace report
