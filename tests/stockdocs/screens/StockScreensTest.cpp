#include <gtest/gtest.h>

#include "stockdocs/DocType.h"
#include "stockdocs/GridShares.h"
#include "stockdocs/UfrmInv01DataEdit.h"

namespace {

struct ShareCase {
  int width, percent, expected;
};

class ShareWidthTest : public testing::TestWithParam<ShareCase> {};

TEST_P(ShareWidthTest, RoundsHalvesToEven) {
  const ShareCase& c = GetParam();
  EXPECT_EQ(ShareWidth(c.width, c.percent), c.expected) << c.width << " x " << c.percent << "%";
}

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
TEST(MissingHeaderEntry, TransferNeedsItsReceivingDepotAndReceiptItsSupplier) {
  struct Case {
    int docType;
    const char* emptyField;  // nullptr: every field filled
    std::string expected;
  };
  const Case cases[] = {
      {dtTransfer, "IDDEPOTIN", "docnodepotin"},
      {dtTransfer, "IDDEPOTOUT", ""},
      {dtTransfer, nullptr, ""},
      {dtReceipt, "IDSUPPLIER", "docnosupplier"},
      {dtReceipt, "IDDEPOT", ""},
      {dtReceipt, nullptr, ""},
      {dtInventory, "IDDEPOT", ""},
      {dtWriteOff, "IDDEPOT", ""},
  };
  for (const Case& c : cases) {
    const auto isEmpty = [&c](const char* field) { return c.emptyField && std::string(field) == c.emptyField; };
    EXPECT_EQ(MissingHeaderEntry(c.docType, isEmpty), c.expected)
        << c.docType << " " << (c.emptyField ? c.emptyField : "-");
  }
}

}  // namespace
