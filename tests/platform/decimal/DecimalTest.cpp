/*
 * Pins down exact decimal arithmetic: a number carries its count of decimal places, and that count
 * shows in its text. Sums and products are exact, while division and rounding take the wanted
 * places from the caller and send ties to the even digit unless asked otherwise. Most cases
 * compare text instead of values, because 2.5 and 2.50 are equal and a wrong scale would go
 * unnoticed.
 */
#include "platform/rtl/Decimal.h"

#include <gtest/gtest.h>

using rtl::Decimal;

namespace {

Decimal D(const char* text) { return Decimal::FromString(text); }

}  // namespace

// Trailing zeros are kept, a missing leading zero is added, and spaces around the number are
// dropped. Zero has no sign, so -0.000 is written 0.000.
TEST(Decimal, ParsesAndWritesPlainDecimalText) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"2.50", "2.50"}, {"-0.5", "-0.5"}, {".5", "0.5"},       {"7.", "7"},
      {"+3", "3"},      {" 3.1 ", "3.1"}, {"-0.000", "0.000"}, {"123456789012345678.123", "123456789012345678.123"},
  };
  for (const auto& c : cases) EXPECT_EQ(D(c.in).ToString(), c.out) << c.in;
}

TEST(Decimal, RejectsWhatIsNotADecimalNumber) {
  // Parse answers bad text with an empty optional, while FromString throws. Exponents, decimal
  // commas and inner spaces are all refused.
  for (const char* bad : {"", "-", ".", "abc", "1.2.3", "1,5", "1e3", "12 3", "0x10"})
    EXPECT_FALSE(Decimal::Parse(bad).has_value()) << bad;
  EXPECT_THROW(D("x"), std::invalid_argument);
}

TEST(Decimal, RoundsHalfToEven) {
  // Only an exact tie looks at the digit before: 2.345 goes down to 2.34 because 4 is even, 2.355
  // goes up to 2.36, and 2.3451 is past the tie and becomes 2.35. Asking for more places than the
  // value has adds zeros.
  const struct {
    const char* value;
    int places;
    const char* expected;
  } cases[] = {
      {"2.345", 2, "2.34"},   {"2.355", 2, "2.36"},   {"0.125", 2, "0.12"},   {"0.135", 2, "0.14"},
      {"-2.345", 2, "-2.34"}, {"-0.125", 2, "-0.12"}, {"-0.135", 2, "-0.14"}, {"2.3451", 2, "2.35"},
      {"1.0005", 3, "1.000"}, {"0.0015", 3, "0.002"}, {"0.0005", 3, "0.000"}, {"0.3335", 3, "0.334"},
      {"2.5", 0, "2"},        {"3.5", 0, "4"},        {"1.5", 3, "1.500"},    {"0.004999", 2, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(D(c.value).Round(c.places).ToString(), c.expected) << c.value;
  EXPECT_EQ(D("2.5").ToInt64(), 2);
  EXPECT_EQ(D("-3.5").ToInt64(), -4);
  // Trunc cuts toward zero, where ToInt64 rounds.
  EXPECT_EQ(D("-3.9").Trunc(), -3);
}

// The rule of number formats: ties go away from zero, whatever the digit before.
TEST(Decimal, RoundsHalfAwayFromZeroWhenAsked) {
  // 2.345 gives 2.35 here and 2.34 under the half-to-even rule. Negative ties move away from zero
  // as well, and -0.004 loses its sign when it rounds to zero.
  const struct {
    const char* value;
    int places;
    const char* expected;
  } cases[] = {
      {"2.345", 2, "2.35"}, {"2.355", 2, "2.36"}, {"-2.345", 2, "-2.35"}, {"2.3449", 2, "2.34"},
      {"2.5", 0, "3"},      {"-2.5", 0, "-3"},    {"1.5", 3, "1.500"},    {"-0.004", 2, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(D(c.value).RoundHalfAway(c.places).ToString(), c.expected) << c.value;
}

TEST(Decimal, AddsAndMultipliesExactly) {
  EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
  EXPECT_EQ((D("0.1") + D("0.2")).ToString(), "0.3");
  // A product has the places of both factors together, 2 + 3 = 5; a sum or difference has those of
  // the longer operand.
  EXPECT_EQ((D("2.50") * D("3.000")).ToString(), "7.50000");
  EXPECT_EQ((D("10.00") - D("10.005")).ToString(), "-0.005");
  EXPECT_EQ((Decimal(3) * D("0.333")).ToString(), "0.999");
  EXPECT_EQ((-D("1.20")).ToString(), "-1.20");
}

TEST(Decimal, DividesToAGivenScaleHalfToEven) {
  // The scale asked for decides the result, whatever the places of the operands. Ties are judged
  // on the quotient: 12.5 / 100 is 0.125 and gives 0.12, 3 / 8 is 0.375 and gives 0.38, and 7 / -2
  // is -3.5 and gives -4.
  const struct {
    const char *a, *b;
    int scale;
    const char* expected;
  } cases[] = {
      {"1", "3", 3, "0.333"},   {"250", "1000", 3, "0.250"}, {"2", "3", 2, "0.67"},       {"-2", "3", 2, "-0.67"},
      {"1.5", "1", 3, "1.500"}, {"0.0005", "1", 3, "0.000"}, {"0.0015", "1", 3, "0.002"}, {"12.5", "100", 2, "0.12"},
      {"1", "8", 2, "0.12"},    {"3", "8", 2, "0.38"},       {"7", "-2", 0, "-4"},        {"1", "0.3", 4, "3.3333"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Decimal::Divide(D(c.a), D(c.b), c.scale).ToString(), c.expected) << c.a << "/" << c.b;
  // A zero divisor is refused even when it is written with decimal places.
  EXPECT_THROW(Decimal::Divide(D("1"), D("0.00"), 2), std::domain_error);
}

TEST(Decimal, MoneyAtTwoPlacesAndQuantitiesAtThree) {
  // A price after a discount in percent: the discount amount is rounded first.
  auto discounted = [](const char* price, const char* percent) {
    const Decimal p = D(price);
    // The order of rounding matters. For a price of 0.05 at 10 percent the discount 0.005 rounds
    // to 0.00 and the price stays 0.05, while rounding 0.045 in one step would give 0.04. Six
    // places hold the discount exactly for the prices and percents used here, so it is rounded
    // only once.
    return rtl::Round2(p - rtl::Round2(Decimal::Divide(p * D(percent), 100, 6)));
  };
  EXPECT_EQ(discounted("2.50", "5").ToString(), "2.38");  // 0.125 rounds to 0.12
  EXPECT_EQ(discounted("10.00", "12.5").ToString(), "8.75");
  EXPECT_EQ(discounted("3.30", "15").ToString(), "2.80");  // 0.495 rounds to 0.50
  // Quantities: typed amount over the box size, at three places.
  EXPECT_EQ(Decimal::Divide(D("250"), D("1000"), 3).ToString(), "0.250");
  EXPECT_EQ(Decimal::Divide(D("1"), D("3"), 3).ToString(), "0.333");
  EXPECT_EQ(Decimal::Divide(D("0.0005"), D("1"), 3).ToString(), "0.000");
}

// Operands of different scale must be compared by value. The last pair has whole parts beyond 64
// bits, so a comparison through ToInt64 would not do.
TEST(Decimal, ComparesValuesNotRepresentations) {
  EXPECT_EQ(D("2.5"), D("2.50"));
  EXPECT_LT(D("2.49"), D("2.5"));
  EXPECT_LT(D("-1"), D("0"));
  EXPECT_GT(D("-0.5"), D("-0.51"));
  EXPECT_LT(D("99999999999999999999.5"), D("100000000000000000000"));
}

TEST(Decimal, ConvertsFromDoubleThroughItsShortestText) {
  // The second argument is the number of places. The double's shortest text is rounded, not its
  // binary value, so 0.1 brings no stray digits along.
  EXPECT_EQ(Decimal::FromDouble(0.1, 2).ToString(), "0.10");
  EXPECT_EQ(Decimal::FromDouble(2.675, 2).ToString(), "2.68");  // written 2.675: a tie, to even
  EXPECT_EQ(Decimal::FromDouble(-1.005, 2).ToString(), "-1.00");
  EXPECT_DOUBLE_EQ(D("12.34").ToDouble(), 12.34);
}

TEST(Decimal, ReportsOverflowInsteadOfWrapping) {
  const Decimal big = D("100000000000000000000");  // 1e20: the square needs 41 digits
  EXPECT_THROW(big * big, std::overflow_error);
  // The value fits a Decimal but exceeds the 64-bit result of Trunc, which ends near 9.2e18.
  EXPECT_THROW(D("100000000000000000000").Trunc(), std::overflow_error);
}
