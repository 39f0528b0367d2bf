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

class Value {
 public:
  enum class Kind { Null, Bool, Integer, Decimal, Float, Text, DateTime };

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
  static Value decimalFromText(const std::string& text);
  // The same without throwing: nothing for text that is no number.
  static std::optional<rtl::Decimal> parseNumber(std::string_view text);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isNumeric() const;

  std::string asText() const;      // null gives ""
  double asFloat() const;          // null gives 0; text is parsed, bad text gives 0
  std::int64_t asInteger() const;  // rounds half away from zero
  bool asBool() const;
  rtl::DateTime asDateTime() const;
  const rtl::Decimal* asDecimal() const { return std::get_if<rtl::Decimal>(&data_); }

 private:
  std::variant<std::monostate, bool, std::int64_t, rtl::Decimal, double, std::string, rtl::DateTime> data_;
};

// Arithmetic and comparison as report expressions use them: integers and
// decimals stay exact, anything with a float becomes float, "+" joins texts.
Value add(const Value& a, const Value& b);
Value subtract(const Value& a, const Value& b);
Value multiply(const Value& a, const Value& b);
Value divide(const Value& a, const Value& b);
Value negate(const Value& a);
// -1, 0, 1; texts compare as texts when either side is text.
int compare(const Value& a, const Value& b);

}  // namespace report
