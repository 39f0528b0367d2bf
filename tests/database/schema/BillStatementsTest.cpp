// The discount and save statements of a bill, run on a copy of the demo data.
#include "DemoDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using Value = FirebirdSession::Value;

// Bill 5101: two borscht at 85.00 (item discount 0) and an americano at 45.00,
// whose price is fixed at 40.00 for the regular-guest card group 900.
class BillStatements : public testing::Test {
protected:
  // The card hangs under group 900 through IDPARENT, which is where ApplyDiscount looks up the
  // discounts. With no date on the card the birthday comparison is null and its discount counts as
  // 0.
  void SetUp() override {
    // A card of the regular-guest group without a birthday, so that no test
    // depends on the day it runs.
    db_.Session().Execute("insert into DISCOUNTCARD (IDKEY, IDPARENT, IDDISCOUNTNO, TEXT, ISVALID) "
                          "values (920, 900, '1920', 'Тестова картка', 0)");
  }

  // Gives each line as percent/price in key order. Cancelled lines are included, as ISGO is not
  // looked at, and a null in either column would make the whole text null.
  std::vector<Value> Prices(const char* bill = "5101") {
    std::vector<Value> prices;
    for (auto& row : db_.Session().Query(
             "select SALEPRICEDISCOUNT || '/' || SALEPRICEDOC from DEALERSHIP03 where IDINVOICE03 = ? order by IDKEY",
             {bill}))
      prices.push_back(row[0]);
    return prices;
  }
  // The column name is spliced into the text because SQL takes no parameter there. The bill must
  // exist, or [0][0] reads past an empty result.
  Value Bill(const char* column, const char* bill = "5101") {
    return db_.Session().Query(std::string("select ") + column + " from INVOICE03 where IDKEY = ?", {bill})[0][0];
  }
  // Card "0" applies the discount stored in the bill. The card is taken from the argument, not
  // from the bill's IDDISCOUNTCARD.
  void Discount(const char* card) {
    db_.Execute("ApplyDiscount", {{"IDCARD", card}, {"IDINVOICE", "5101"}, {"SCRIPTDISCOUNT", "0"}});
  }
  // Type 0 saves and 1 cancels. With minus 0 a refused line fails the whole save; with 2 it is
  // marked and the save goes on.
  void Save(const char* bill, const char* type, const char* minus = "0") {
    db_.Execute("SaveInvoice", {{"IDKEY", bill}, {"IDSAVETYPE", type}, {"IDMINUS", minus}});
  }

  // GoogleTest makes a new fixture for each test, so every test gets its own database and may
  // change it freely.
  DemoDatabase db_;
};

TEST_F(BillStatements, BillDiscountWithoutCardGoesToEveryLine) {
  db_.Session().Execute("update INVOICE03 set INVOICEDISCOUNT = 10 where IDKEY = 5101");
  Discount("0");
  // 85.00 less 10 % is 76.50 and 45.00 less 10 % is 40.50. The fixed price of 40.00 belongs to the
  // card group and plays no part without a card.
  EXPECT_THAT(Prices(), ElementsAre("10.000/76.500", "10.000/40.500"));
}

TEST_F(BillStatements, DiscountLockedNewLineKeepsItsPrice) {
  db_.Session().Execute("update COMMODITY set LOCKDISCOUNT = -1 where IDKEY = 1012");
  db_.Session().Execute("update INVOICE03 set INVOICEDISCOUNT = 10 where IDKEY = 5101");
  Discount("0");
  EXPECT_THAT(Prices(), ElementsAre("10.000/76.500", "0.000/45.000"));
}

TEST_F(BillStatements, CardGivesItsGroupDiscountAndTheItemException) {
  db_.Session().Execute("update INVOICE03 set IDDISCOUNTCARD = 920 where IDKEY = 5101");
  Discount("920");
  EXPECT_EQ(Bill("INVOICEDISCOUNT"), "5.00");
  // 85.00 less 5 % is 80.75. The americano takes the fixed 40.00 of its exception row, and its
  // percentage is set to 0.
  EXPECT_THAT(Prices(), ElementsAre("5.000/80.750", "0.000/40.000"));
}

TEST_F(BillStatements, CardBandAboveTheGroupDiscountWins) {
  // The bill-amount band up to 2000.00 gives 7 % when the bill is above 500.00.
  db_.Session().Execute("update INVOICE03 set SALEAMOUNT = 600 where IDKEY = 5101");
  // The statement reads the stored SALEAMOUNT, not the sum of the lines, which is why setting 600
  // by hand is enough. The largest candidate wins, here 7 over the group's 5.
  Discount("920");
  EXPECT_EQ(Bill("INVOICEDISCOUNT"), "7.00");
}

TEST_F(BillStatements, NegativeGroupDiscountIsASurcharge) {
  db_.Session().Execute("update DISCOUNTCARD set DISCOUNT = -3 where IDKEY = 900");
  // A negative group discount skips the choice of the largest value, in which the script discount
  // of 0 would beat -3.
  Discount("920");
  EXPECT_EQ(Bill("INVOICEDISCOUNT"), "-3.00");
}

TEST_F(BillStatements, TwoExceptionRowsMakeTheStatementFail) {
  db_.Session().Execute("insert into DISCOUNT_EXCEPTION (IDKEY, IDCOMMODITY, IDDISCOUNT, SALEPRICE, DISCOUNT) "
                        "values (2, 1012, 900, 0, 20)");
  // The exception is read by a select that may return one row at most, so the second row for item
  // 1012 and group 900 raises an error and undoes the whole statement.
  EXPECT_THROW(Discount("920"), FirebirdError);
  EXPECT_THAT(Prices(), ElementsAre("0.000/85.000", "0.000/45.000"));  // nothing changed
}

TEST_F(BillStatements, SaveMarksTheBillAndBooksTheSalesBonus) {
  db_.Session().Execute("update INVOICE03 set IDDISCOUNTCARD = 920 where IDKEY = 5101");
  Discount("920");
  // The total must be brought up to date before the save, which copies SALEAMOUNT into the bonus
  // row: 2 x 80.75 + 40.00 = 201.50.
  db_.Execute("UpdateTotal", {{"IDKEY", "5101"}});
  EXPECT_EQ(Bill("SALEAMOUNT"), "201.50");
  Save("5101", "0");
  EXPECT_EQ(Bill("IDSAVE"), "-1");
  // A single distinct value shows that all the lines were marked.
  auto lines = db_.Session().Query("select distinct ISGO from DEALERSHIP03 where IDINVOICE03 = 5101");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][0], "-1");
  // 1.00 of bonus for every 100.00 of discountable sales.
  auto bonus = db_.Session().Query("select AMOUNT, BONUS, DESCRIPTION from XF_BONUS where IDMASTERKEY = 5101");
  ASSERT_EQ(bonus.size(), 1u);
  EXPECT_EQ(bonus[0][0], "201.50");
  // 201.50 x 1.00 / 100.00 is 2.015, rounded to 2.02.
  EXPECT_EQ(bonus[0][1], "2.02");
  EXPECT_EQ(bonus[0][2], "Бонуси  за продаж");
}

TEST_F(BillStatements, ChangeLeftOnTheCardIsBookedUnderTheNegativeKey) {
  db_.Session().Execute("update INVOICE03 set IDDISCOUNTCARD = 920, AMOUNTAVANS2 = 7 where IDKEY = 5101");
  Save("5101", "0");
  // The sales bonus uses the bill key itself, so the negative key keeps the two rows from
  // overwriting each other.
  auto change = db_.Session().Query("select AMOUNT, BONUS from XF_BONUS where IDMASTERKEY = -5101");
  ASSERT_EQ(change.size(), 1u);
  EXPECT_EQ(change[0][0], "7.00");
  EXPECT_EQ(change[0][1], "7.00");
}

TEST_F(BillStatements, CancelMarksEverythingAndRemovesPaymentsAndBonus) {
  Save("5001", "1");
  EXPECT_EQ(Bill("IDSAVE", "5001"), "2");
  EXPECT_EQ(db_.Session().Query("select count(*) from DEALERSHIP03 where IDINVOICE03 = 5001 and ISGO <> 2")[0][0], "0");
  EXPECT_EQ(db_.Session().Query("select count(*) from INVOICE03_PAY where IDINVOICE03 = 5001")[0][0], "0");
}

TEST_F(BillStatements, StockRefusalMarksOnlyThatLineWhenAsked) {
  // Stands in for a stock refusal: marking the americano as sold (-1) raises LMB_ERROR, while
  // marking it 3 passes.
  db_.Session().Execute(
      "create trigger TEST_REFUSE for DEALERSHIP03 before update as begin "
      "if (new.ISGO = -1 and new.IDCOMMODITY = 1012) then exception LMB_ERROR; end");
  EXPECT_THROW(Save("5101", "0", "0"), FirebirdError);  // not caught: the whole save fails
  EXPECT_EQ(Bill("IDSAVE"), "0");
  Save("5101", "0", "2");
  EXPECT_EQ(Bill("IDSAVE"), "-1");
  // The americano got 3 in the error handler. It still shows up because this select hides ISGO 2
  // and nothing else.
  EXPECT_THAT(db_.Column("DocInside select", "ISGO", {{"IDKEY", "5101"}}), ElementsAre("-1", "3"));
}

TEST_F(BillStatements, TotalOfABillWithoutLinesIsZero) {
  // With each line cancelled the sum has no rows and is null, which the statement turns into 0.
  db_.Session().Execute("update DEALERSHIP03 set ISGO = 2 where IDINVOICE03 = 5101");
  db_.Execute("UpdateTotal", {{"IDKEY", "5101"}});
  EXPECT_EQ(Bill("SALEAMOUNT"), "0.00");
}

TEST_F(BillStatements, NewBillAndLineGetTheirStateDefaults) {
  db_.Execute("Doctitle insert", {{"IDKEY", "7001"}, {"IDPARENT", "7001"}, {"IDCASHJORNAL", "2"}, {"IDDEPOT", "1"},
                                  {"XF_TABLE", "101"}, {"XF_CHAIR", "1"}, {"IDCLASS", "1"}});
  EXPECT_EQ(Bill("IDSAVE", "7001"), "0");
  EXPECT_EQ(Bill("XF_PRINT1", "7001"), "0");
  EXPECT_FALSE(Bill("IDNO", "7001")->empty());
  db_.Execute("DocInside insert", {{"IDKEY", "7002"}, {"IDINVOICE03", "7001"}, {"IDCOMMODITY", "1010"},
                                   {"QUANTITYFACTOR", "250"}, {"QUANTITYBOX", "1000"}, {"QUANTITY", "0.25"},
                                   {"SALEPRICE", "420"}, {"SALEPRICEEXPECT", "420"}, {"SALEPRICEDISCOUNT", "0"},
                                   {"SALEPRICEDOC", "420"}});
  auto ticket = db_.Records("xf_prn_slave", {{"IDKEY", "7001"}, {"IDDEPOT", "10"}, {"IDLANG", "1"}});
  ASSERT_EQ(ticket.size(), 1u);  // a new line counts as not yet sent
  // The ticket reads this from QUANTITYFROM, which the insert above does not give; the result
  // equals the QUANTITYFACTOR of 250. The amount below is 420 x 0.25.
  EXPECT_EQ(ticket[0]["QUANTITY"], "250.000000");
  EXPECT_EQ(ticket[0]["SALEAMOUNT"], "105.00");
  db_.Execute("kitchen send mark", {{"IDKEY", "7001"}});
  EXPECT_TRUE(db_.Records("xf_prn_slave", {{"IDKEY", "7001"}, {"IDDEPOT", "10"}, {"IDLANG", "1"}}).empty());
}

TEST_F(BillStatements, LineCancelAndItsTicket) {
  db_.Execute("line cancel", {{"IDKEY", "5102"}, {"XF_REASON", "Помилка офіціанта"}});
  // This ticket asks for ISGO 2 with XF_PRINT 1, so it lists cancelled lines that had been sent
  // before. The mark below moves XF_PRINT to 2 and so takes the line off the ticket.
  auto ticket = db_.Records("xf_prn_slave cancelled bill", {{"IDKEY", "5101"}, {"IDDEPOT", "10"}, {"IDLANG", "1"}});
  ASSERT_EQ(ticket.size(), 1u);
  EXPECT_EQ(ticket[0]["PAPERNAME"], "Скасування замовлення");
  db_.Execute("line cancel ticket mark", {{"IDKEY", "5102"}});
  EXPECT_TRUE(db_.Records("xf_prn_slave cancelled bill", {{"IDKEY", "5101"}, {"IDDEPOT", "10"}, {"IDLANG", "1"}}).empty());
  EXPECT_EQ(db_.Records("DocInside select", {{"IDKEY", "5101"}}).size(), 1u);
}

}  // namespace
