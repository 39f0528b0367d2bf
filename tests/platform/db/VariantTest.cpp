/*
 * Checks how a Variant changes kind: directly between numbers, text and dates, and through
 * CoerceToField, which fits a value to a column's type and scale. Conversions that make no sense
 * or run out of range must end in db::Error, the one error type expected here.
 */
#include "platform/db/Variant.h"

#include <gtest/gtest.h>

#include "platform/db/Error.h"
#include "platform/db/Field.h"

using db::Variant;

TEST(Variant, ConvertsBetweenKinds) {
  const Variant dec = db::Decimal::FromString("2.50");
  EXPECT_EQ(db::ToString(dec), "2.50");
  EXPECT_EQ(db::ToInt64(dec), 2);  // half to even
  // Text is read as an exact number first and then rounded, so 3.5 gives 4.
  EXPECT_EQ(db::ToInt64(Variant{std::string("3.5")}), 4);
  EXPECT_EQ(db::ToDecimal(Variant{0.1}).ToString(), "0.1");
  // Null reads as empty text and as zero instead of raising an error.
  EXPECT_EQ(db::ToString(Variant{}), "");
  EXPECT_EQ(db::ToInt64(Variant{}), 0);
  EXPECT_TRUE(db::ToBoolean(Variant{std::string("True")}));
  EXPECT_THROW(db::ToInt64(Variant{std::string("twelve")}), db::Error);
  EXPECT_THROW(db::ToInt64(Variant{db::DateTime::Date(2026, 1, 1)}), db::Error);
}

TEST(Variant, WritesAndReadsDatesAndTimes) {
  // Each pair is tested in both directions. The day 1899-12-30 marks a bare time and is left out
  // of the text, while midnight on another day leaves out the time.
  const struct {
    const char* text;
    db::DateTime value;
  } cases[] = {
      {"2026-12-17", {2026, 12, 17}},
      {"2026-12-17 08:05:09", {2026, 12, 17, 8, 5, 9}},
      {"2026-12-17 08:05:09.250", {2026, 12, 17, 8, 5, 9, 250}},
      {"00:00:00", {1899, 12, 30}},
      {"23:59:58", {1899, 12, 30, 23, 59, 58}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db::ToString(Variant{c.value}), c.text);
    EXPECT_EQ(db::ToDateTime(Variant{std::string(c.text)}), c.value) << c.text;
  }
  // Dates must exist in the calendar, hours end at 23, and nothing may follow the value.
  for (const char* bad : {"2026-02-30", "2026-13-01", "24:00:00", "17.12.2026", "2026-12-17x"})
    EXPECT_THROW(db::ToDateTime(Variant{std::string(bad)}), db::Error) << bad;
}

TEST(Variant, FieldsKeepTheirTypeWhenSet) {
  db::FieldInfo money{"PRICE", "", db::FieldType::Decimal, 2, 0, false};
  // The double is taken as written, 2.675, a tie that goes to the even 2.68; its binary value lies
  // slightly lower and would give 2.67.
  EXPECT_EQ(db::ToString(db::CoerceToField(money, Variant{2.675})), "2.68");
  EXPECT_EQ(db::ToString(db::CoerceToField(money, Variant{std::int64_t{3}})), "3.00");
  db::FieldInfo date{"IDDATE", "", db::FieldType::Date, 0, 0, false};
  EXPECT_EQ(db::ToString(db::CoerceToField(date, Variant{db::DateTime{2026, 12, 17, 13, 30}})), "2026-12-17");
  db::FieldInfo number{"N", "", db::FieldType::Integer, 0, 0, false};
  // Null stays null and does not become 0.
  EXPECT_TRUE(db::IsNull(db::CoerceToField(number, Variant{})));
}

TEST(Variant, OutOfRangeNumbersAreDatabaseLayerErrors) {
  db::FieldInfo money{"PRICE", "", db::FieldType::Decimal, 2, 0, false};
  EXPECT_THROW(db::CoerceToField(money, Variant{1e300}), db::Error);
  // This number fits a Decimal as it stands, but at the column's two places it would need 40
  // digits.
  EXPECT_THROW(db::CoerceToField(money, Variant{db::Decimal::FromString("1" + std::string(37, '0'))}), db::Error);
  EXPECT_THROW(db::ToInt64(Variant{db::Decimal::FromString("1" + std::string(30, '0'))}), db::Error);
}
