#pragma once
// A value inside a report expression: what a data source field, a variable or a
// function hands to the report. Money and quantities stay exact decimals and
// dates are the run-time library's, so a report computes and writes them as
// the rest of the program does.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Decimal.h"

namespace report {

enum class ValueKind { Null, Bool, Integer, Decimal, Float, Text, DateTime };

class Value {
 public:
  Value() = default;
  Value(bool b) : data_(b) {}
  Value(int i) : data_(std::int64_t{i}) {}
  Value(long i) : data_(std::int64_t{i}) {}
  Value(long long i) : data_(std::int64_t{i}) {}
  Value(double d) : data_(d) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(const rtl::Decimal& d) : data_(d) {}
  Value(const rtl::DateTime& t) : data_(t) {}
  // "12.50", "-3" or "1,5" (either point) as an exact decimal; throws
  // std::invalid_argument for anything else.
  static Value DecimalFromText(const std::string& text);
  // The same without throwing: nothing for text that is no number.
  static std::optional<rtl::Decimal> ParseNumber(std::string_view text);

  ValueKind Kind() const { return static_cast<ValueKind>(data_.index()); }
  bool IsNull() const { return Kind() == ValueKind::Null; }
  bool IsNumeric() const;

  std::string AsText() const;      // null gives ""
  double AsFloat() const;          // null gives 0; text is parsed, bad text gives 0
  std::int64_t AsInteger() const;  // rounds half away from zero
  bool AsBool() const;
  rtl::DateTime AsDateTime() const;
  const rtl::Decimal* AsDecimal() const { return std::get_if<rtl::Decimal>(&data_); }

 private:
  std::variant<std::monostate, bool, std::int64_t, rtl::Decimal, double, std::string, rtl::DateTime> data_;
};

// Arithmetic and comparison as report expressions use them: integers and
// decimals stay exact, anything with a float becomes float, "+" joins texts.
Value Add(const Value& a, const Value& b);
Value Subtract(const Value& a, const Value& b);
Value Multiply(const Value& a, const Value& b);
Value Divide(const Value& a, const Value& b);
Value Negate(const Value& a);
// -1, 0, 1; texts compare as texts when either side is text.
int Compare(const Value& a, const Value& b);

}  // namespace report
