/*
 * Checks the report engine's value type and the functions that turn values into text, mostly by
 * comparing results with exact strings. Decimal operands come in as text through dec, so they
 * never pass through a binary double. The first tests cover arithmetic, comparison and conversion;
 * the later ones send decimals, floats, integers, text, dates and empty values through the
 * formatting functions and the builtins. No test leaves state behind for another.
 */
#include <gtest/gtest.h>

#include "platform/report/Error.h"
#include "platform/report/Functions.h"
#include "platform/report/Value.h"

using report::Value;

namespace {

Value dec(const char* text) { return Value::DecimalFromText(text); }

TEST(ValueTest, DecimalsStayExact) {
  // 0.1 + 0.2 and 3 x 0.35 are where binary floating point shows.
  EXPECT_EQ(Add(dec("0.1"), dec("0.2")).AsText(), "0.3");
  EXPECT_EQ(Multiply(dec("3"), dec("0.35")).AsText(), "1.05");
  EXPECT_EQ(Subtract(dec("10.00"), dec("0.01")).AsText(), "9.99");
  // Equality goes by number, so the trailing zero of 2.50 makes no difference.
  EXPECT_EQ(Compare(dec("2.50"), dec("2.5")), 0);
  EXPECT_EQ(Negate(dec("1.5")).AsText(), "-1.5");
}

TEST(ValueTest, TextJoinsAndCompares) {
  // One text operand is enough to turn Add into joining; the number is taken as its text.
  EXPECT_EQ(Add(Value("Стіл "), Value(5)).AsText(), "Стіл 5");
  EXPECT_EQ(Add(Value("a"), Value()).AsText(), "a");
  EXPECT_LT(Compare(Value("Alma"), Value("Körte")), 0);
  EXPECT_EQ(Value().AsText(), "");
  EXPECT_EQ(Value().AsFloat(), 0);
}

// Dates are serial days in arithmetic: a date plus one is the next day.
TEST(ValueTest, DatesCountInDays) {
  const Value day(rtl::DateTime{2026, 12, 31, 14, 5, 9});
  // The extra day carries over month and year, and the time of day stays.
  EXPECT_EQ(Add(day, Value(1)).AsDateTime(), (rtl::DateTime{2027, 1, 1, 14, 5, 9}));
  EXPECT_EQ(day.AsText(), "31/12/2026 14:05:09");
  EXPECT_EQ(Value(rtl::DateTime{2026, 12, 31}).AsText(), "31/12/2026");
  EXPECT_EQ(Compare(day, Value(rtl::DateTime{2026, 12, 31})), 1);
}

// FormatFloat takes any value; the patterns themselves are the run-time library's.
TEST(FormattingTest, FormatFloatOfEveryKindOfValue) {
  // 2.675 has to stay decimal up to the rounding: the nearest double lies just below it and would
  // give 2.67. Text may use a decimal comma, and an empty value counts as zero.
  const struct {
    Value value;
    const char* expected;
  } cases[] = {
      {dec("2.675"), "2.68"}, {Value(2.5), "2.50"}, {Value(3), "3.00"}, {Value("1,5"), "1.50"}, {Value(), "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(report::FormatFloat("#,##0.00", c.value), c.expected) << c.value.AsText();
}

TEST(FormattingTest, DisplayFormats) {
  // Unlike FormatFloat, a numeric display format leaves an empty value empty instead of printing
  // 0.00.
  const struct {
    const char* kind;
    const char* format;
    Value value;
    const char* expected;
  } cases[] = {
      {"fkNumeric", "%2.2f", dec("7.5"), "7.50"},
      {"fkNumeric", "%2.2n", dec("12345.678"), "12 345.68"},
      {"fkNumeric", "%d", dec("3"), "3"},
      {"fkNumeric", "#,##0.00", Value("19.9"), "19.90"},
      {"fkNumeric", "#,##0.00", Value("Суп"), "Суп"},  // text that is no number stays as it is
      {"fkDateTime", "dd/mm/yyyy hh:nn", Value(rtl::DateTime{2026, 3, 4, 9, 7}), "04/03/2026 09:07"},
      {"fkText", "", dec("1.50"), "1.5"},
      {"fkNumeric", "#,##0.00", Value(), ""},
  };
  for (const auto& c : cases) {
    report::DisplayFormat f{c.kind, c.format};
    EXPECT_EQ(report::ApplyDisplayFormat(f, c.value), c.expected) << c.kind << " " << c.format;
  }
}

TEST(FormattingTest, BuiltinsCountCharactersNotBytes) {
  // Positions start at 1. "Őrült" is 5 characters but 7 bytes, so a cut after 5 bytes would leave
  // "Őrü".
  EXPECT_EQ(report::CallBuiltin("Copy", {Value("Őrült ünnep"), Value(1), Value(5)})->AsText(), "Őrült");
  EXPECT_EQ(report::CallBuiltin("Length", {Value("ґанок")})->AsInteger(), 5);
  EXPECT_EQ(report::CallBuiltin("UpperCase", {Value("їжак ű")})->AsText(), "ЇЖАК Ű");
  EXPECT_EQ(report::CallBuiltin("Trim", {Value("  Суп  ")})->AsText(), "Суп");
  // An unknown name gives no value, which a caller can tell apart from a known function called
  // with too few arguments: that throws.
  EXPECT_FALSE(report::CallBuiltin("NoSuchFunction", {}).has_value());
  EXPECT_THROW(report::CallBuiltin("Copy", {Value("x")}), report::Error);
}

}  // namespace
