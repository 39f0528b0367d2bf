#pragma once
// A value inside a report expression: what a data source field, a variable or a
// function hands to the report. Money and quantities stay exact decimals.
#include <cstdint>
#include <string>
#include <variant>

namespace report {

// Days since 1899-12-30, the fraction being the time of day (the engine's
// traditional date-time representation, so date formats work on one number).
struct DateTime {
  double days = 0;
  static DateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
  void toParts(int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec) const;
  static DateTime now();
};

// An exact decimal: units / 10^scale.
struct Decimal {
  std::int64_t units = 0;
  int scale = 0;
};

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
  Value(Decimal d) : data_(d) {}
  Value(DateTime t) : data_(t) {}
  static Value decimal(std::int64_t units, int scale) { return Value(Decimal{units, scale}); }
  // Parses "12.50" / "-3" into an exact decimal; throws std::invalid_argument.
  static Value decimalFromText(const std::string& text);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isNumeric() const;

  std::string asText() const;      // null gives ""
  double asFloat() const;          // null gives 0; text is parsed, bad text gives 0
  std::int64_t asInteger() const;  // rounds half away from zero
  bool asBool() const;
  DateTime asDateTime() const;
  const Decimal* asDecimal() const { return std::get_if<Decimal>(&data_); }

 private:
  std::variant<std::monostate, bool, std::int64_t, Decimal, double, std::string, DateTime> data_;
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
