/*
 * Conversions, arithmetic and comparison for the values of report expressions. Add, Multiply and
 * Compare ask ExactPair whether both sides can be held as decimals, and fall back to double when
 * they cannot; Add and Multiply also do so when the decimal result overflows. ExactResult then
 * turns whole results back into integers. Text has two roles: it counts as a number where it
 * parses as one and the operation allows it, otherwise it is joined or compared as text.
 */
#include "platform/report/Value.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/rtl/FormatSettings.h"

namespace report {
namespace {

using rtl::Decimal;

// Only for values of ExactPair().
Decimal ToDecimal(const Value& v) {
  if (auto d = v.AsDecimal()) return *d;
  // Dereferenced without a test, which holds only because ExactPair has already parsed the same
  // text.
  if (v.Kind() == ValueKind::Text) return *Value::ParseNumber(v.AsText());
  // Null and Bool arrive here too, as 0 and as 0 or 1.
  return Decimal(static_cast<long long>(v.AsInteger()));
}

// A side that is float (or unparsable text) makes the whole operation float.
bool ExactPair(const Value& a, const Value& b) {
  auto exact = [](const Value& v) {
    switch (v.Kind()) {
      case ValueKind::Null:
      case ValueKind::Bool:
      case ValueKind::Integer:
      case ValueKind::Decimal:
        return true;
      case ValueKind::Text:
        return Value::ParseNumber(v.AsText()).has_value();
      default:
        return false;
    }
  };
  return exact(a) && exact(b);
}

// Whole numbers go back to integers, as the expression's literals are.
Value ExactResult(const Decimal& d) {
  // The range is tested before the cast, which would cut off a larger number; such a result stays
  // a Decimal.
  if (d.Scale() == 0 && d.Units() >= INT64_MIN && d.Units() <= INT64_MAX)
    return Value(static_cast<long long>(d.Units()));
  return Value(d);
}

bool IsTextual(const Value& v) { return v.Kind() == ValueKind::Text; }

}  // namespace

std::optional<Decimal> Value::ParseNumber(std::string_view text) {
  std::string plain(text);
  const auto comma = plain.find(',');
  if (comma != std::string::npos) {
    // With both signs present one would have to be a thousands separator, so "1,234.5" is refused,
    // while "12,5" is read as 12.5.
    if (plain.find('.') != std::string::npos) return std::nullopt;
    plain[comma] = '.';  // a comma is taken for the point
  }
  return Decimal::Parse(plain);
}

Value Value::DecimalFromText(const std::string& text) {
  if (auto d = ParseNumber(text)) return Value(*d);
  throw std::invalid_argument("not a number: " + text);
}

bool Value::IsNumeric() const {
  auto k = Kind();
  return k == ValueKind::Integer || k == ValueKind::Decimal || k == ValueKind::Float;
}

std::string Value::AsText() const {
  switch (Kind()) {
    case ValueKind::Null:
      return {};
    case ValueKind::Bool:
      return std::get<bool>(data_) ? "True" : "False";
    case ValueKind::Integer:
      return std::to_string(std::get<std::int64_t>(data_));
    case ValueKind::Decimal: {
      std::string digits = std::get<Decimal>(data_).ToString();
      // Zeros are stripped only behind a point, so 100 keeps its own. "3.00" shrinks to "3." and
      // then loses the point.
      if (digits.find('.') != std::string::npos) {
        while (digits.back() == '0') digits.pop_back();  // shown like a float: 12.5, 3
        if (digits.back() == '.') digits.pop_back();
      }
      return digits;
    }
    case ValueKind::Float: {
      char buf[64];
      // Fifteen significant digits hide the binary rounding error: 0.1 + 0.2 prints as 0.3.
      std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(data_));
      return buf;
    }
    case ValueKind::Text:
      return std::get<std::string>(data_);
    case ValueKind::DateTime: {
      // The process-wide formats; the time only when there is one.
      const rtl::FormatSettings& formats = rtl::ProcessFormatSettings();
      const rtl::DateTime& t = std::get<rtl::DateTime>(data_);
      // A time of exactly midnight therefore shows as a date alone.
      const bool withTime = t.hour || t.minute || t.second;
      return rtl::FormatDateTime(formats.ShortDateFormat + (withTime ? " " + formats.LongTimeFormat : ""), t, formats);
    }
  }
  return {};
}

double Value::AsFloat() const {
  switch (Kind()) {
    case ValueKind::Bool:
      return std::get<bool>(data_) ? 1 : 0;
    case ValueKind::Integer:
      return double(std::get<std::int64_t>(data_));
    case ValueKind::Decimal:
      return std::get<Decimal>(data_).ToDouble();
    case ValueKind::Float:
      return std::get<double>(data_);
    case ValueKind::Text:
      try {
        // Reads the number at the start of the text, so "12abc" counts as 12. Text without one, or
        // beyond the range of double, counts as 0.
        return std::stod(std::get<std::string>(data_));
      } catch (const std::exception&) {
        return 0;
      }
    case ValueKind::DateTime:
      return std::get<rtl::DateTime>(data_).Serial();
    default:
      return 0;
  }
}

std::int64_t Value::AsInteger() const {
  switch (Kind()) {
    case ValueKind::Integer:
      return std::get<std::int64_t>(data_);
    case ValueKind::Decimal:
      // Halves go away from zero, as llround does below for the other kinds: 2.5 gives 3 and -2.5
      // gives -3. Trunc then has no fraction left to cut.
      return std::get<Decimal>(data_).RoundHalfAway(0).Trunc();
    default:
      return std::llround(AsFloat());
  }
}

bool Value::AsBool() const {
  if (Kind() == ValueKind::Bool) return std::get<bool>(data_);
  if (Kind() == ValueKind::Text) {
    const auto& s = std::get<std::string>(data_);
    // Text is true in these spellings alone; "5" is false, although the number 5 is true.
    return s == "True" || s == "true" || s == "TRUE" || s == "1";
  }
  return AsFloat() != 0;
}

rtl::DateTime Value::AsDateTime() const {
  if (Kind() == ValueKind::DateTime) return std::get<rtl::DateTime>(data_);
  return rtl::DateTime::FromSerial(AsFloat());
}

Value Add(const Value& a, const Value& b) {
  // Text is added as a number only when the other side is numeric and the pair is exact: "2" + 3
  // is 5. Otherwise the two are joined: "a" + 3 gives "a3", and "2" + "3" gives "23".
  if (IsTextual(a) || IsTextual(b)) {
    if (!(IsTextual(a) && b.IsNumeric()) && !(IsTextual(b) && a.IsNumeric())) return Value(a.AsText() + b.AsText());
    if (!ExactPair(a, b)) return Value(a.AsText() + b.AsText());
  }
  if (a.Kind() == ValueKind::DateTime || b.Kind() == ValueKind::DateTime)
    return Value(rtl::DateTime::FromSerial(a.AsFloat() + b.AsFloat()));
  if (ExactPair(a, b)) {
    try {
      return ExactResult(ToDecimal(a) + ToDecimal(b));
    } catch (const std::overflow_error&) {  // beyond 38 digits: float, as a float operand would
    }
  }
  return Value(a.AsFloat() + b.AsFloat());
}

// Negate turns a numeric text into a number, so "5" - "3" is 2 even though Add would join two
// texts.
Value Subtract(const Value& a, const Value& b) { return Add(a, Negate(b)); }

Value Negate(const Value& a) {
  switch (a.Kind()) {
    case ValueKind::Integer:
      return Value(static_cast<long long>(-a.AsInteger()));
    case ValueKind::Decimal:
      return Value(-*a.AsDecimal());
    case ValueKind::Null:
      return a;
    default:
      // The empty Value is null and always exact, so this asks about `a` alone. Numeric text and
      // Bool stay exact here.
      if (ExactPair(a, Value())) return ExactResult(-ToDecimal(a));
      return Value(-a.AsFloat());
  }
}

// Numeric text is multiplied even when both sides are text: "2" * "3" is 6. Null counts as 0.
Value Multiply(const Value& a, const Value& b) {
  if (ExactPair(a, b)) {
    try {
      return ExactResult(ToDecimal(a) * ToDecimal(b));
    } catch (const std::overflow_error&) {}
  }
  return Value(a.AsFloat() * b.AsFloat());
}

Value Divide(const Value& a, const Value& b) {
  double d = b.AsFloat();
  // The test is on the converted divisor, so null, False and text without a number throw as well.
  // The quotient is a float even for 6 / 3.
  if (d == 0) throw std::domain_error("division by zero");
  return Value(a.AsFloat() / d);
}

int Compare(const Value& a, const Value& b) {
  if (a.IsNull() && b.IsNull()) return 0;
  // Text is compared as text unless the other side is numeric: "10" against 9 gives 1, but "10"
  // against "9" gives -1. Null against text counts as an empty string, and against a number as 0.
  bool textual = (IsTextual(a) && !b.IsNumeric()) || (IsTextual(b) && !a.IsNumeric()) || (IsTextual(a) && IsTextual(b));
  if (textual) {
    int c = a.AsText().compare(b.AsText());
    return c < 0 ? -1 : c > 0;
  }
  if (ExactPair(a, b)) {
    const auto order = ToDecimal(a) <=> ToDecimal(b);
    return order < 0 ? -1 : order > 0;
  }
  double x = a.AsFloat(), y = b.AsFloat();
  return x < y ? -1 : x > y;
}

}  // namespace report
