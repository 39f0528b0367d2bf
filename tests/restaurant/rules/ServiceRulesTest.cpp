/*
 * Pins down the service rules with tables of inputs and expected results: the state and badge of a
 * table, waiter names, layout shares, change of cash and the stored reason. Each test calls
 * functions of the service namespace directly, so no database or screen is needed. Empty variants
 * stand for database fields without a value.
 */
#include "restaurant/ServiceRules.h"
#include "platform/rtl/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using rtl::Decimal;
using service::TableState;

// Amounts are given as text so that they become exact decimals and never pass through a double.
db::Variant Amount(const char* text) { return db::Variant{Decimal::FromString(text)}; }
db::Variant Int(std::int64_t v) { return db::Variant{v}; }

// Only an amount above zero makes a table busy, and the printed flag then tells PreBilled from
// Open. With an amount of zero, below zero or empty the flag has no effect, and an empty flag
// counts as not printed.
TEST(TableLook, StateFollowsAmountAndPreBill) {
  struct Case {
    db::Variant amount, printed;
    TableState expected;
  } cases[] = {
      {Amount("125.50"), Int(1), TableState::PreBilled},
      {Amount("125.50"), Int(0), TableState::Open},
      {Amount("125.50"), db::Variant{}, TableState::Open},
      {Amount("0.00"), Int(1), TableState::Free},
      {Amount("-5"), Int(0), TableState::Free},
      {db::Variant{}, Int(1), TableState::Free},
  };
  for (const Case& c : cases) EXPECT_EQ(service::TableStateOf(c.amount, c.printed), c.expected);
}

// Trailing zeros go, and so does a bare decimal point; a negative zero loses its sign.
TEST(TableLook, AmountIsPlainDecimalText) {
  const std::pair<const char*, const char*> cases[] = {{"125.50", "125.5"}, {"125.00", "125"},    {"0.05", "0.05"},
                                                       {"1000", "1000"},    {"156.75", "156.75"}, {"-0.00", "0"}};
  for (const auto& [amount, text] : cases) EXPECT_EQ(service::PlainAmount(Decimal::FromString(amount)), text) << amount;
  EXPECT_EQ(service::TableBadge(Decimal::FromString("215.00"), "Андрій Мельник"), "215 Андрій Мельник");
}

TEST(Waiter, OnlyLatinLettersIgnoreCase) {
  EXPECT_TRUE(service::SameWaiter("Anna Smith", "ANNA smith"));
  EXPECT_TRUE(service::SameWaiter("Андрій Мельник", "Андрій Мельник"));
  EXPECT_FALSE(service::SameWaiter("Андрій Мельник", "андрій мельник"));  // Cyrillic case counts
  EXPECT_FALSE(service::SameWaiter("Anna", "Anna "));
}

// An exact half goes to the even neighbour: 247.5 becomes 248, but 346.5 becomes 346.
TEST(Layout, SharesRoundHalfToEven) {
  EXPECT_EQ(service::ShareOf(250, 0.99), 248);  // 247.5
  EXPECT_EQ(service::ShareOf(350, 0.99), 346);  // 346.5
  EXPECT_EQ(service::ShareOf(390, 0.30), 117);
  EXPECT_EQ(service::ShareOf(0, 0.25), 0);
}

// Change is the cash paid less the amount to pay and less what was credited: 150 - 120 - 10 = 20.
// It never falls below zero, the sign of the amount to pay is ignored, and an empty payment gives
// 0.
TEST(Payment, ChangeOfCash) {
  struct Case {
    db::Variant paid;
    const char* toPay;
    db::Variant credited;
    const char* change;
  } cases[] = {
      {Amount("300"), "245.50", Amount("0"), "54.50"},
      {Amount("245.50"), "245.50", Amount("0"), "0"},
      {Amount("100"), "120", Amount("0"), "0"},
      {Amount("150"), "120", Amount("0"), "30"},
      {Amount("150"), "-120", Amount("0"), "30"},
      {db::Variant{}, "120", Amount("0"), "0"},
      {Amount("150"), "120", Amount("10"), "20"},
      // Nothing credited to a card yet: the whole change goes back.
      {Amount("150"), "120", db::Variant{}, "30"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(service::CashChange(c.paid, Decimal::FromString(c.toPay), c.credited), Decimal::FromString(c.change))
        << c.toPay << " " << c.change;
}

// Single quotes are removed and the rest is cut to the limit, which counts characters and not
// bytes.
TEST(Reason, StoredWithoutQuotesWithinTheColumn) {
  EXPECT_EQ(service::StoredReason("гість 'пішов'", 50), "гість пішов");
  EXPECT_EQ(service::StoredReason("''", 50), "");
  const std::string longReason(60, 'x');
  EXPECT_EQ(service::StoredReason(longReason, 50), std::string(50, 'x'));
  std::string cyrillic;
  // Each of these letters takes two bytes in UTF-8, so a cut at 50 bytes would leave only 25 of
  // them.
  for (int i = 0; i < 55; ++i) cyrillic += "ї";
  EXPECT_EQ(rtl::CharCount(service::StoredReason(cyrillic, 50)), 50u);
}

}  // namespace
