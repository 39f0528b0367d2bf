/*
 * Checks three rules behind the stock document screens without opening a screen: how a grid
 * column's width follows from a percentage, which entry of a receipt line is reported as wrong,
 * and which entry of a document header is reported as missing. Each rule is a plain function fed
 * from a table of cases. Where several entries are wrong at once, the tables also fix which one is
 * named first.
 */
#include <gtest/gtest.h>

#include "stockdocs/DocType.h"
#include "stockdocs/GridShares.h"
#include "stockdocs/UfrmInv01DataEdit.h"

namespace {

struct ShareCase {
  int width, percent, expected;
};

class ShareWidthTest : public testing::TestWithParam<ShareCase> {};

// The share is width times percent over 100, and the message repeats both inputs so a failing case
// can be told from its neighbours.
TEST_P(ShareWidthTest, RoundsHalvesToEven) {
  const ShareCase& c = GetParam();
  EXPECT_EQ(ShareWidth(c.width, c.percent), c.expected) << c.width << " x " << c.percent << "%";
}

// Halves are covered in both directions: 390 x 15 % = 58.5 goes down to 58, while 410 x 15 % =
// 61.5 goes up to 62. Other fractions go to the nearest whole number, as 204.6 does to 205.
INSTANTIATE_TEST_SUITE_P(Widths, ShareWidthTest,
                         testing::Values(ShareCase{390, 20, 78}, ShareCase{390, 15, 58},  // 58.5
                                         ShareCase{410, 15, 62},                          // 61.5
                                         ShareCase{391, 50, 196},                         // 195.5
                                         ShareCase{393, 50, 196},                         // 196.5
                                         ShareCase{1024, 25, 256}, ShareCase{1023, 20, 205}, ShareCase{0, 50, 0}));

struct CheckCase {
  const char* name;
  db::Variant cost, sale, quantity;
  ReceiptLineCheck expected;
};

db::Variant Dec(const char* text) { return db::Variant{rtl::Decimal::FromString(text)}; }

// The entries are checked in the order cost, sale price, quantity, so a cost of -1 beside a
// quantity of 0 reports the cost. Cost and quantity must be above zero; a sale price may be zero
// but neither negative nor empty.
TEST(CheckReceiptLine, StopsAtTheFirstEntryThatFails) {
  const db::Variant empty;
  const CheckCase cases[] = {
      {"all good", Dec("17.5"), Dec("24.9"), Dec("10"), ReceiptLineCheck::Ok},
      {"sale price 0 is allowed", Dec("0.01"), Dec("0"), Dec("0.001"), ReceiptLineCheck::Ok},
      {"cost 0", Dec("0"), Dec("24.9"), Dec("10"), ReceiptLineCheck::CostPrice},
      {"cost empty", empty, Dec("24.9"), Dec("10"), ReceiptLineCheck::CostPrice},
      {"cost negative before a bad quantity", Dec("-1"), Dec("1"), Dec("0"), ReceiptLineCheck::CostPrice},
      {"sale negative", Dec("18"), Dec("-0.01"), Dec("10"), ReceiptLineCheck::SalePrice},
      {"sale empty", Dec("18"), empty, Dec("10"), ReceiptLineCheck::SalePrice},
      {"quantity 0", Dec("18"), Dec("24.9"), Dec("0"), ReceiptLineCheck::Quantity},
      {"quantity empty", Dec("18"), Dec("24.9"), empty, ReceiptLineCheck::Quantity},
      {"quantity negative", Dec("18"), Dec("24.9"), Dec("-2"), ReceiptLineCheck::Quantity},
  };
  for (const CheckCase& c : cases) EXPECT_EQ(CheckReceiptLine(c.cost, c.sale, c.quantity), c.expected) << c.name;
}

// The header dialog refuses what the document lists could never show again.
TEST(MissingHeaderEntry, EveryDocumentNeedsItsDateAndExistingDepots) {
  // One row describes a header by what is wrong with it. The expected value is the key of the
  // message, or empty when the header is accepted.
  struct Case {
    int docType;
    const char* emptyField;  // nullptr: every field filled
    const char* strayDepot;  // a field holding no depot of the pick list (-1 from a missing setting)
    std::string expected;
  };
  // The date comes before the depots when both are wrong. A transfer names its two depots by
  // separate keys, a receipt also needs a supplier, and a price check is accepted even with the
  // date empty and the depot unknown.
  const Case cases[] = {
      {dtInventory, nullptr, nullptr, ""},
      {dtInventory, "IDDATE", nullptr, "docnodate"},
      {dtInventory, nullptr, "IDDEPOT", "docnodepot"},
      {dtInventory, "IDDATE", "IDDEPOT", "docnodate"},  // in the order the dialog shows them
      {dtWriteOff, nullptr, "IDDEPOT", "docnodepot"},
      {dtWriteOff, "IDDATE", nullptr, "docnodate"},
      {dtTransfer, nullptr, nullptr, ""},
      {dtTransfer, "IDDEPOTIN", "IDDEPOTIN", "docnodepotin"},
      {dtTransfer, nullptr, "IDDEPOTIN", "docnodepotin"},
      {dtTransfer, nullptr, "IDDEPOTOUT", "docnodepotout"},
      {dtTransfer, "IDDATE", nullptr, "docnodate"},
      {dtReceipt, nullptr, nullptr, ""},
      {dtReceipt, "IDSUPPLIER", nullptr, "docnosupplier"},
      {dtReceipt, nullptr, "IDDEPOT", "docnodepot"},
      {dtReceipt, "IDDATE", nullptr, "docnodate"},
      {dtPriceCheck, "IDDATE", "IDDEPOT", ""},
  };
  for (const Case& c : cases) {
    // A null name means that the case has no such field, so it matches nothing; the test for null
    // must come first because a string cannot be compared with a null pointer.
    const auto named = [](const char* name, const char* field) { return name && std::string(field) == name; };
    const auto isEmpty = [&](const char* field) { return named(c.emptyField, field); };
    // A stray depot is filled in, so isEmpty says false for it and only this check turns it down.
    // An empty field fails both.
    const auto holdsDepot = [&](const char* field) {
      return !named(c.emptyField, field) && !named(c.strayDepot, field);
    };
    EXPECT_EQ(MissingHeaderEntry(c.docType, isEmpty, holdsDepot), c.expected)
        << c.docType << " " << (c.emptyField ? c.emptyField : "-") << " " << (c.strayDepot ? c.strayDepot : "-");
  }
}

}  // namespace
