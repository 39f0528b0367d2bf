#include <gtest/gtest.h>

#include "platform/report/Error.h"
#include "platform/report/Functions.h"
#include "platform/report/Value.h"

using report::Value;

namespace {

Value dec(const char* text) { return Value::decimalFromText(text); }

TEST(ValueTest, DecimalsStayExact) {
  // 0.1 + 0.2 and 3 x 0.35 are where binary floating point shows.
  EXPECT_EQ(add(dec("0.1"), dec("0.2")).asText(), "0.3");
  EXPECT_EQ(multiply(dec("3"), dec("0.35")).asText(), "1.05");
  EXPECT_EQ(subtract(dec("10.00"), dec("0.01")).asText(), "9.99");
  EXPECT_EQ(compare(dec("2.50"), dec("2.5")), 0);
  EXPECT_EQ(negate(dec("1.5")).asText(), "-1.5");
}

TEST(ValueTest, TextJoinsAndCompares) {
  EXPECT_EQ(add(Value("Стіл "), Value(5)).asText(), "Стіл 5");
  EXPECT_EQ(add(Value("a"), Value()).asText(), "a");
  EXPECT_LT(compare(Value("Alma"), Value("Körte")), 0);
  EXPECT_EQ(Value().asText(), "");
  EXPECT_EQ(Value().asFloat(), 0);
}

// Dates are serial days in arithmetic: a date plus one is the next day.
TEST(ValueTest, DatesCountInDays) {
  const Value day(rtl::DateTime{2026, 12, 31, 14, 5, 9});
  EXPECT_EQ(add(day, Value(1)).asDateTime(), (rtl::DateTime{2027, 1, 1, 14, 5, 9}));
  EXPECT_EQ(day.asText(), "31/12/2026 14:05:09");
  EXPECT_EQ(Value(rtl::DateTime{2026, 12, 31}).asText(), "31/12/2026");
  EXPECT_EQ(compare(day, Value(rtl::DateTime{2026, 12, 31})), 1);
}

// FormatFloat takes any value; the patterns themselves are the run-time library's.
TEST(FormattingTest, FormatFloatOfEveryKindOfValue) {
  const struct {
    Value value;
    const char* expected;
  } cases[] = {
      {dec("2.675"), "2.68"}, {Value(2.5), "2.50"}, {Value(3), "3.00"}, {Value("1,5"), "1.50"}, {Value(), "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(report::formatFloat("#,##0.00", c.value), c.expected) << c.value.asText();
}

TEST(FormattingTest, DisplayFormats) {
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
    EXPECT_EQ(report::applyDisplayFormat(f, c.value), c.expected) << c.kind << " " << c.format;
  }
}

TEST(FormattingTest, BuiltinsCountCharactersNotBytes) {
  EXPECT_EQ(report::callBuiltin("Copy", {Value("Őrült ünnep"), Value(1), Value(5)})->asText(), "Őrült");
  EXPECT_EQ(report::callBuiltin("Length", {Value("ґанок")})->asInteger(), 5);
  EXPECT_EQ(report::callBuiltin("UpperCase", {Value("їжак ű")})->asText(), "ЇЖАК Ű");
  EXPECT_EQ(report::callBuiltin("Trim", {Value("  Суп  ")})->asText(), "Суп");
  EXPECT_FALSE(report::callBuiltin("NoSuchFunction", {}).has_value());
  EXPECT_THROW(report::callBuiltin("Copy", {Value("x")}), report::Error);
}

}  // namespace
