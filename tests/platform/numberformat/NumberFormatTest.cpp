/*
 * Checks FormatNumber, which turns a decimal or a double into text by a picture pattern, mostly
 * through tables of pattern, value and expected text. Table values are read from text as decimals,
 * so no binary error mixes with the rounding; doubles have a test of their own. The expected texts
 * show halves rounded away from zero and, by default, a space between thousands and a point before
 * the decimals.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/rtl/NumberFormat.h"

namespace {

using rtl::Decimal;
using rtl::FormatNumber;

struct Case {
  const char* pattern;
  const char* value;
  const char* text;
};

TEST(FormatNumber, PicturePatternsOfTheDisplayCells) {
  // A # prints a digit just where the value needs one, so under ###.## zero gives an empty text
  // and 0.5 gives .5, while a 0 forces the digit. Rounding comes first: -0.004 becomes zero and
  // prints neither digit nor minus. Integer digits beyond the pattern are kept, as in 1234567.89.
  const Case cases[] = {
      {"###.##", "0", ""},
      {"###.##", "0.5", ".5"},
      {"###.##", "10", "10"},
      {"###.##", "2.499", "2.5"},
      {"###.##", "0.004", ""},
      {"###.##", "-0.004", ""},
      {"##0.##", "0", "0"},
      {"##0.##", "0.5", "0.5"},
      {"##0.##", "10", "10"},
      {"##0.##", "2.499", "2.5"},
      {"##0.##", "12.5", "12.5"},
      {"##0.##", "-3.25", "-3.25"},
      {"##0.##", "2.005", "2.01"},
      {"##0.##", "-2.005", "-2.01"},
      {"##0.##", "1234567.891", "1234567.89"},
      {"##0.#####", "0", "0"},
      {"##0.#####", "1.25", "1.25"},
      {"##0.#####", "0.333333", "0.33333"},
      {"##0.#####", "0.000005", "0.00001"},
      {"#,##0.00", "1234567.5", "1 234 567.50"},
      {"#,##0.00", "0", "0.00"},
      {"0.000", "2", "2.000"},
      {"###.###", "1.5", "1.5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.pattern, Decimal::FromString(c.value)), c.text) << c.pattern << " " << c.value;
}

// Patterns of report templates: grouping, sections, literal text.
TEST(FormatNumber, PatternsOfReportTemplates) {
  // Semicolons split a pattern into sections for positive, negative and zero values. An empty
  // negative section falls back to the first one with a minus, a missing zero section to the first
  // as it is. The section is chosen before rounding, so -0.001 prints as (0.00). Inside quotes, #
  // and ; are plain text.
  const Case cases[] = {
      {"#,##0.00", "1234.5", "1 234.50"},
      {"#,##0.00", "-1234.567", "-1 234.57"},
      {"#,##0.00", "0", "0.00"},
      {"###.##", "12.5", "12.5"},
      {"###.##", "12.345", "12.35"},
      {"#,##0.###", "2.000", "2"},
      {"#,##0.###", "0.125", "0.125"},
      {"0.00", "2.675", "2.68"},
      {"0.00", "2.665", "2.67"},
      {"0.00", "-2.665", "-2.67"},
      {"0.00 грн", "15", "15.00 грн"},
      {"0.00;(0.00);нуль", "-3", "(3.00)"},
      {"0.00;(0.00);нуль", "0", "нуль"},
      {"0.00;(0.00);нуль", "2", "2.00"},
      {"0.00;;нуль", "-3", "-3.00"},
      {"0.00;(0.00)", "0", "0.00"},
      {"\"#\"0", "7", "#7"},
      {"'a;b' 0.0", "-1.25", "-a;b 1.3"},
      {"$0.00", "-3", "-$3.00"},
      {"0.00;(0.00);нуль", "-0.001", "(0.00)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.pattern, Decimal::FromString(c.value)), c.text) << c.pattern << " " << c.value;
}

TEST(FormatNumber, DoublesGoThroughTheirShortestDecimalText) {
  EXPECT_EQ(FormatNumber("##0.##", 2.505), "2.51");  // the binary value lies just below 2.505
  // The sum's shortest text is 0.30000000000000004, which rounds to 0.30 and loses its optional
  // zeros.
  EXPECT_EQ(FormatNumber("###.##", 0.1 + 0.2), ".3");
  EXPECT_EQ(FormatNumber("0.00", 2.5), "2.50");
  // Infinity has no decimal digits to format, so it must throw.
  EXPECT_THROW(FormatNumber("0.00", std::numeric_limits<double>::infinity()), std::overflow_error);
}

TEST(FormatNumber, LiteralTextAroundTheDigitsAndOtherSeparators) {
  EXPECT_EQ(FormatNumber("##0.00 грн", Decimal::FromString("5")), "5.00 грн");
  // The separators are given with the decimal one first, then the one for thousands.
  EXPECT_EQ(FormatNumber("#,##0.00", Decimal::FromString("1234.5"), {',', '.'}), "1.234,50");
}

}  // namespace
