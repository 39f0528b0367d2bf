// The open bill: creation for a table and seat, line arithmetic, totals,
// the discount statement and the save statement.

#include <gtest/gtest.h>

#include "BillTestSupport.h"
#include "platform/db/Error.h"

namespace {

using namespace billtest;
using rtl::Decimal;

// Expected amounts go from text straight to Decimal, so a value such as 0.333 does not pass
// through a binary float before it is compared.
Decimal D(const char* text) { return Decimal::FromString(text); }

// The suite shares one demo database, while each test gets a module of its own that is signed in
// before the test body. Rows written by one test stay for the next ones, so the tests keep to
// different tables, seats and row keys. A new test needs a table and seat, or keys, that are still
// free here.
class BillsTest : public testing::Test {
 protected:
  // Runs before the first fixture object is built. The `module` initializer needs that, because it
  // asks the database for its file name.
  static void SetUpTestSuite() { database = new DemoDatabase; }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override { SignInAndCheckShift(*module); }

  // Counts the open bills (idsave 0) of the demo shift 2 at one table and seat. Saved and
  // cancelled bills are left out, as they carry another idsave.
  std::int64_t Bills(int table, int seat) {
    return database->Int("select count(*) from invoice03 where idcashjornal = 2 and idsave = 0 and xf_table = " +
                         std::to_string(table) + " and xf_chair = " + std::to_string(seat));
  }
  // Reads through the test's own connection, which sees only what the module has committed.
  // `column` is pasted into the SQL text, so an expression works there too.
  Decimal LineValue(int line, const std::string& column) {
    return database->Dec("select " + column + " from dealership03 where idkey = " + std::to_string(line));
  }
  // The key comes from the header row the module stands on, so a bill must be open, and the result
  // changes as soon as another one is opened.
  int BillKey() { return m().Doctitle.FieldByName("IDKEY").AsInteger(); }
  TUniMainModule& m() { return *module; }

  static DemoDatabase* database;
  // Built anew with each fixture object and destroyed with it, so the session has ended before
  // TearDownTestSuite deletes the database.
  std::unique_ptr<TUniMainModule> module = NewModule(database->File());
};
DemoDatabase* BillsTest::database = nullptr;

TEST_F(BillsTest, OpeningATableSeatWithoutBillCreatesExactlyOne) {
  // The seat has to be free at the start; with a bill already there, the count of 1 below would
  // not show that opening created it.
  ASSERT_EQ(Bills(102, 3), 0);
  OpenTableSeat(m(), 102, 3);
  EXPECT_EQ(Bills(102, 3), 1);
  db::DataSet& h = m().Doctitle;
  EXPECT_EQ(h.FieldByName("USERNAME").AsString(), "Андрій Мельник");
  EXPECT_EQ(h.FieldByName("IDCURRENCY").AsString(), "UAH");
  EXPECT_EQ(h.FieldByName("IDDEPOT").AsInteger(), 1);
  EXPECT_EQ(h.FieldByName("IDCASHJORNAL").AsInteger(), 2);
  EXPECT_EQ(h.FieldByName("IDCLASS").AsInteger(), 1);
  // A new bill is its own parent: IDPARENT holds the bill's own key.
  EXPECT_EQ(h.FieldByName("IDPARENT").AsInteger(), BillKey());
  EXPECT_EQ(h.FieldByName("IDDATE").AsDate(), rtl::DateTime::Now().DateOnly());
  EXPECT_TRUE(h.FieldByName("IDNO").AsString().size() > 0);  // numbered by the database
  EXPECT_TRUE(m().LockTransaction.Active()) << "the bill tests run with the lock on";

  // Kept in a variable because BillKey() reads the current header, which the second opening loads
  // again.
  const int key = BillKey();
  OpenTableSeat(m(), 102, 3);  // again: the same bill
  EXPECT_EQ(Bills(102, 3), 1);
  EXPECT_EQ(BillKey(), key);
}

// No bill has the key 999999. The call still succeeds and leaves an empty header, and the table
// and seat passed along do not lead to a new bill as they do in OpenTableSeat.
TEST_F(BillsTest, OpeningByKeyNeverCreatesABill) {
  ASSERT_TRUE(m().OpenBill(999999, 102, 4));
  EXPECT_TRUE(m().Doctitle.IsEmpty());
  EXPECT_EQ(Bills(102, 4), 0);
}

// Two bills of yesterday, both by another waiter. The first has no lines and no amount, so it is
// taken over: waiter and date change, card 901 and the 7 % discount are dropped. The second has a
// line and an amount of 50, so only its date moves to today and its waiter stays.
TEST_F(BillsTest, EmptyBillOfYesterdayPassesToTheWaiterWhoOpensIt) {
  InsertBill(*database, {.key = 60001,
                         .table = 103,
                         .seat = 1,
                         .card = "901",
                         .discount = "7",
                         .date = "current_date - 1",
                         .username = "'Інший'"});
  InsertBill(
      *database,
      {.key = 60002, .table = 103, .seat = 2, .saleamount = "50", .date = "current_date - 1", .username = "'Інший'"});
  // This line, with the amount of 50 on the bill, is what makes the second bill count as used.
  InsertLine(*database, {.key = 60003, .bill = 60002, .item = 1020, .expect = "50"});
  OpenTableSeat(m(), 103, 1);
  EXPECT_EQ(m().Doctitle.FieldByName("USERNAME").AsString(), "Андрій Мельник");
  EXPECT_EQ(m().Doctitle.FieldByName("IDDATE").AsDate(), rtl::DateTime::Now().DateOnly());
  EXPECT_TRUE(m().Doctitle.FieldByName("IDDISCOUNTCARD").IsNull());
  EXPECT_EQ(m().Doctitle.FieldByName("INVOICEDISCOUNT").AsDecimal(), 0);
  OpenTableSeat(m(), 103, 2);
  EXPECT_EQ(m().Doctitle.FieldByName("USERNAME").AsString(), "Інший");
  EXPECT_EQ(m().Doctitle.FieldByName("IDDATE").AsDate(), rtl::DateTime::Now().DateOnly());
}

// The typed quantity is divided by the box size: 250 / 1000 gives 0.25 and 2 / 3 gives 0.667. Two
// cases end as 1 instead: a box of 0, which cannot be divided by, and 0.0005, which lies halfway
// between 0 and 0.001 and is not stored as either of them.
TEST_F(BillsTest, QuantityIsTypedQuantityOverBoxRoundedToThreeDecimals) {
  const struct {
    const char *factor, *box, *quantity;
  } cases[] = {
      {"1.5", "1", "1.5"},  {"250", "1000", "0.25"},  {"1", "3", "0.333"}, {"2", "3", "0.667"},
      {"0.0005", "1", "1"}, {"0.0015", "1", "0.002"}, {"3", "0", "1"},
  };
  OpenTableSeat(m(), 104, 1);
  for (const auto& c : cases) {
    AddLine(m(), 1020, c.factor, c.box);
    // After AddLine the lines dataset stands on the line just posted, so its key identifies the
    // row to check.
    const int line = m().DocInside.FieldByName("IDKEY").AsInteger();
    EXPECT_EQ(LineValue(line, "quantity"), D(c.quantity)) << c.factor << "/" << c.box;
  }
}

// 2.50 less 5 % is 2.375, exactly between 2.37 and 2.38, and the even last digit wins: 2.38. The
// other cases come out exact at two decimals, such as 10.00 less 12.5 % = 8.75.
TEST_F(BillsTest, LinePriceRoundsTheDiscountHalfToEven) {
  const struct {
    const char *price, *discount, *priceDoc;
  } cases[] = {{"2.50", "5", "2.38"}, {"10.00", "12.5", "8.75"}, {"0.30", "50", "0.15"}, {"7.77", "0", "7.77"}};
  // Each case gets its own bill and seat. The initializers of a braced list run from left to
  // right, so `++seat` in the key has taken effect when `.seat` is set: the first case is bill
  // 60101 at seat 1.
  int seat = 0;
  for (const auto& c : cases) {
    // A bill with an amount keeps its discount when it is opened.
    InsertBill(*database,
               {.key = 60100 + ++seat, .table = 105, .seat = seat, .discount = c.discount, .saleamount = "1"});
    OpenTableSeat(m(), 105, seat);
    Decimal written;
    // The hook records the price at the moment the line is posted. Reading the row later would not
    // tell this price from one set by the discount statement.
    m().DocInside.AfterPost = [&](db::DataSet& d) { written = d.FieldByName("SALEPRICEDOC").AsDecimal(); };
    AddLine(m(), 1019, "1", "1", c.price);  // discounted as soon as it is billed
    // The hook holds a reference to `written`, which ends with this round of the loop, so it must
    // be removed before then.
    m().DocInside.AfterPost = nullptr;
    EXPECT_EQ(written, D(c.priceDoc)) << c.price << " at " << c.discount;
  }
}

// Each item is checked twice: the discount posted with the line, and the one stored once AddLine
// has returned. Item 1020 costs 75, so it is posted with 0 and ends at 75 less 10 % = 67.50. The
// bill is inserted with an amount of 1 so that opening it keeps the 10 % discount.
TEST_F(BillsTest, DiscountOfALineFollowsItsItemsLock) {
  InsertBill(*database, {.key = 61000, .table = 301, .seat = 1, .discount = "10", .saleamount = "1"});
  OpenTableSeat(m(), 301, 1);
  const struct {
    int item;
    const char *writtenDiscount, *finalDiscount, *finalPrice;
  } cases[] = {
      {1020, "0", "10", "67.50"},   // ordinary: written at full price, discounted by the statement after
      {1019, "10", "10", "81.00"},  // discounted as soon as billed
      {1018, "0", "0", "65.00"},    // takes no discount
  };
  for (const auto& c : cases) {
    Decimal written;
    m().DocInside.AfterPost = [&](db::DataSet& d) { written = d.FieldByName("SALEPRICEDISCOUNT").AsDecimal(); };
    AddLine(m(), c.item);
    m().DocInside.AfterPost = nullptr;
    const int line = m().DocInside.FieldByName("IDKEY").AsInteger();
    EXPECT_EQ(written, D(c.writtenDiscount)) << c.item;
    EXPECT_EQ(LineValue(line, "salepricediscount"), D(c.finalDiscount)) << c.item;
    EXPECT_EQ(LineValue(line, "salepricedoc"), D(c.finalPrice)) << c.item;
  }
  // The bill's total follows its lines, and the header shows it.
  EXPECT_EQ(database->Dec("select saleamount from invoice03 where idkey = 61000"), D("213.50"));
  // 67.50 + 81.00 + 65.00 = 213.50. The header is read without opening the bill again, so the
  // module has to refresh it after the lines.
  EXPECT_EQ(m().Doctitle.FieldByName("SALEAMOUNT").AsDecimal(), D("213.50"));
}

TEST_F(BillsTest, CancelledLineLeavesTheBillAndItsTotal) {
  OpenTableSeat(m(), 301, 2);
  AddLine(m(), 1020);
  AddLine(m(), 1016);
  // The cursor stands on the line added last, so it is moved to the first, item 1020 at 75.
  // Cancelling that one leaves the 30 of item 1016 as the total.
  m().DocInside.First();
  m().CancelBillLine("spilt");
  EXPECT_FALSE(m().DocTr.Active());
  EXPECT_EQ(m().DocInside.RecordCount(), 1);
  EXPECT_EQ(m().Doctitle.FieldByName("SALEAMOUNT").AsDecimal(), D("30"));
  // A cancelled line is not deleted: its row stays with isgo 2 and the reason, and only drops out
  // of the lines the module shows.
  EXPECT_EQ(database->Int("select count(*) from dealership03 where isgo = 2 and xf_reason = 'spilt' and"
                          " idinvoice03 = " +
                          std::to_string(BillKey())),
            1);
}

// The cancelled state and the bill's total become durable together: when the
// total cannot be stored, the line stays on the bill as it was.
TEST_F(BillsTest, LineCancellationIsStoredTogetherWithTheTotal) {
  // The trigger refuses a changed total only when a line of the bill carries this test's reason.
  // The totals stored by the two AddLine calls therefore pass, and the one that follows the
  // cancellation fails.
  database->Exec(
      "create trigger refuse_total_for_test for invoice03 before update as begin"
      " if (new.saleamount is distinct from old.saleamount and exists(select 1 from dealership03 d"
      " where d.idinvoice03 = new.idkey and d.xf_reason = 'refuse the total')) then exception lmb_error; end");
  // The fixture's module was attached before the trigger existed. This one attaches after it and
  // must sign in again, since SetUp signed in the old one.
  module = NewModule(database->File());
  SignInAndCheckShift(m());
  OpenTableSeat(m(), 301, 4);
  AddLine(m(), 1020);
  AddLine(m(), 1016);
  // The key is needed after the module is gone, when there is no header left to read it from.
  const std::string bill = std::to_string(BillKey());
  m().DocInside.First();
  EXPECT_THROW(m().CancelBillLine("refuse the total"), std::exception);
  EXPECT_FALSE(m().DocTr.Active());
  EXPECT_EQ(m().DocInside.RecordCount(), 2);
  // The session ends before the trigger is dropped, so it no longer has the table in use, and the
  // checks below see only what was committed.
  module.reset();
  database->Exec("drop trigger refuse_total_for_test");
  EXPECT_EQ(database->Int("select count(*) from dealership03 where isgo = 2 and idinvoice03 = " + bill), 0);
  // Both lines still count, so the stored total has to match 75 + 30 = 105.
  EXPECT_EQ(
      database->Dec("select saleamount from invoice03 where idkey = " + bill),
      database->Dec("select sum(salepricedoc * quantity) from dealership03 where isgo <> 2 and idinvoice03 = " + bill));
}

// The total must stay at 75, the full price of the one line. Had the abandoned discount of 50 %
// reached it, it would be 37.50.
TEST_F(BillsTest, CancellingAHeaderEditRollsBackAndRecomputes) {
  OpenTableSeat(m(), 301, 3);
  AddLine(m(), 1020);
  m().Doctitle.Edit();
  m().Doctitle.FieldByName("INVOICEDISCOUNT").SetAsInteger(50);
  m().Doctitle.Cancel();
  EXPECT_FALSE(m().DocTr.Active());
  EXPECT_EQ(m().Doctitle.FieldByName("SALEAMOUNT").AsDecimal(), D("75"));
}

TEST_F(BillsTest, HeaderSpeaksTheSessionLanguageWhileTheOpenBillsListMapsRussianToUkrainian) {
  // Language 0 gives the Russian texts. The replaced module took its sign-in with it, so signing
  // in is repeated here.
  module = NewModule(database->File(), 0);
  SignInAndCheckShift(*module);
  OpenTableSeat(m(), 202, 2);
  OpenTableSeat(m(), 202, 2);  // an empty bill opened again is set to cash
  EXPECT_EQ(m().Doctitle.FieldByName("PAYTEXT").AsString(), "Наличные");
  EXPECT_EQ(m().Doctitle.FieldByName("TABLENAME").AsString(), "Т-2 Место 2");
  AddLine(m(), 1020);
  m().ActiveBills.ParamByName("IDKey").SetAsInteger(2);
  m().ActiveBills.Open();
  // The list can hold open bills left by other tests, so the cursor is put on this one before its
  // texts are compared.
  ASSERT_TRUE(m().ActiveBills.Locate("IDKEY", db::Variant{std::int64_t{BillKey()}}));
  EXPECT_EQ(m().ActiveBills.FieldByName("PAYTEXT").AsString(), "Готівка");
  EXPECT_EQ(m().ActiveBills.FieldByName("TABLENAME").AsString(), "Т-2 Місце 2");
  EXPECT_EQ(m().ActiveBills.FieldByName("OPENTEXT").AsString(), "Відкритий");
}

// The discount statement ----------------------------------------------------

class DiscountTest : public BillsTest {
 protected:
  // A bill of the given card with one line of each kind; runs the statement.
  void Apply(int bill, const std::string& card) {
    // The text "null" becomes a null parameter, any other text must be a number. The statement
    // gets only the card and the bill key, so the bill and its lines have to be inserted before
    // the call.
    m().ApplyDiscount.ParamByName("idcard").SetValue(card == "null" ? db::Variant{}
                                                                    : db::Variant{std::int64_t{std::stoi(card)}});
    m().ApplyDiscount.ParamByName("IDInvoice").SetAsInteger(bill);
    m().ApplyDiscount.ParamByName("ScriptDiscount").SetAsInteger(0);
    m().ApplyDiscount.ExecQuery();
    // The commit makes the result visible to the test's own connection. When the statement throws,
    // this line is not reached and the transaction stays open for the caller to roll back.
    if (m().DocTr.Active()) m().DocTr.Commit();
  }
  Decimal BillDiscount(int bill) {
    return database->Dec("select invoicediscount from invoice03 where idkey = " + std::to_string(bill));
  }
  // Hides the base version, which therefore has to be called first to create the database.
  // SaveTest inherits this one and so has the same cards, in a database of its own.
  static void SetUpTestSuite() {
    BillsTest::SetUpTestSuite();
    // Groups: 5 % with 15 % on the birthday; -3 % whatever else; bill-amount bands.
    database->Exec(
        "insert into discountcard (idkey, idparent, text, discount, b_discount, b_amount, b_bonus)"
        " values (950, 950, 'Birthday', 5, 15, 0, 0)");
    database->Exec(
        "insert into discountcard (idkey, idparent, text, iddate) values (951, 950, 'Born today',"
        " dateadd(-30 year to current_date))");
    // The birthday was 40 days ago, so this card gets the group's ordinary 5 % and not the 15 %.
    database->Exec(
        "insert into discountcard (idkey, idparent, text, iddate) values (952, 950, 'Born earlier',"
        " dateadd(-40 day to dateadd(-30 year to current_date)))");
    // Birthday and amount discounts are set as well, with limits of 1000000 that any small bill
    // stays under. A result of -3 thus shows that a negative group discount wins over all of them.
    database->Exec(
        "insert into discountcard (idkey, idparent, text, discount, b_discount, c_amount1, c_discount1,"
        " amount1, discount1) values (960, 960, 'Surcharge', -3, 20, 1000000, 30, 1000000, 30)");
    database->Exec(
        "insert into discountcard (idkey, idparent, text, iddate) values (961, 960, 'Surcharged',"
        " dateadd(-30 year to current_date))");
    // The c_ columns are the bands for the amount of the bill, up to 100 giving 1 % and so on up
    // to 500 giving 5 %. The 9 % in discount1 belongs to accumulated sales and would stand out if
    // it were applied by mistake.
    database->Exec(
        "insert into discountcard (idkey, idparent, text, discount, c_amount1, c_discount1, c_amount2,"
        " c_discount2, c_amount3, c_discount3, c_amount4, c_discount4, c_amount5, c_discount5, amount1,"
        " discount1) values (970, 970, 'Bands', 0, 100, 1, 200, 2, 300, 3, 400, 4, 500, 5, 100000, 9)");
    database->Exec("insert into discountcard (idkey, idparent, text) values (971, 970, 'Banded')");
  }
};

TEST_F(DiscountTest, BillWithoutCardDiscountsEveryLineButNewLinesOfLockedItems) {
  InsertBill(*database, {.key = 62000, .discount = "10"});
  InsertLine(*database, {.key = 62001, .bill = 62000, .item = 1020, .expect = "75"});
  InsertLine(*database, {.key = 62002, .bill = 62000, .item = 1020, .expect = "75", .isgo = -1});
  InsertLine(*database, {.key = 62003, .bill = 62000, .item = 1020, .expect = "75", .isgo = 2});
  InsertLine(*database, {.key = 62004, .bill = 62000, .item = 1018, .expect = "65"});
  InsertLine(*database, {.key = 62005, .bill = 62000, .item = 1018, .expect = "65", .ccol2 = "'lock'"});
  InsertLine(*database, {.key = 62006, .bill = 62000, .item = 1018, .expect = "65", .isgo = -1});
  Apply(62000, "0");
  const struct {
    int line;
    const char *discount, *price;
  } expected[] = {{62001, "10", "67.5"}, {62002, "10", "67.5"}, {62003, "10", "67.5"},
                  {62004, "0", "65"},    {62005, "10", "58.5"}, {62006, "10", "58.5"}};
  for (const auto& e : expected) {
    EXPECT_EQ(LineValue(e.line, "salepricediscount"), D(e.discount)) << e.line;
    EXPECT_EQ(LineValue(e.line, "salepricedoc"), D(e.price)) << e.line;
  }
}

// The single line costs 100, so its price is 100 minus the percentage. The surcharge of -3 raises
// it to 103, and the unknown card 999999 gives 0.
TEST_F(DiscountTest, CardDiscountByGroupBirthdayAndSurcharge) {
  const struct {
    int bill;
    const char* card;
    const char* discount;
  } cases[] = {{62100, "951", "15"}, {62110, "952", "5"}, {62120, "961", "-3"}, {62130, "999999", "0"}};
  for (const auto& c : cases) {
    InsertBill(*database, {.key = c.bill, .card = c.card, .saleamount = "100"});
    InsertLine(*database, {.key = c.bill + 1, .bill = c.bill, .item = 1020, .expect = "100"});
    Apply(c.bill, c.card);
    EXPECT_EQ(BillDiscount(c.bill), D(c.discount)) << c.card;
    EXPECT_EQ(LineValue(c.bill + 1, "salepricediscount"), D(c.discount)) << c.card;
    EXPECT_EQ(LineValue(c.bill + 1, "salepricedoc"), D("100") - D(c.discount)) << c.card;
  }
}

// An upper bound belongs to its own band: 200 still gets 2 %, 200.01 already 3 %. Above the last
// bound of 500 no band applies and the discount is 0, not 5. The bills have no lines, so the
// inserted amount alone decides.
TEST_F(DiscountTest, BillAmountBandsTakeTheBandWhoseUpperBoundIsReached) {
  const struct {
    int bill;
    const char *amount, *discount;
  } cases[] = {
      {62200, "50", "1"}, {62210, "200", "2"}, {62220, "200.01", "3"}, {62230, "500", "5"}, {62240, "500.01", "0"}};
  for (const auto& c : cases) {
    InsertBill(*database, {.key = c.bill, .card = "971", .saleamount = c.amount});
    Apply(c.bill, "971");  // no bonus rows: no accumulated-sales band
    EXPECT_EQ(BillDiscount(c.bill), D(c.discount)) << c.amount;
  }
}

TEST_F(DiscountTest, ExceptionRowsOfTheCardGroupAndLockedItems) {
  // A price in the exception row is taken as it is: the line becomes 12.50 with discount 0, the 3
  // % beside it is not used, and the 'lock' mark on the line does not prevent it.
  database->Exec(
      "insert into discount_exception (idkey, idcommodity, iddiscount, saleprice, discount) values"
      " (9501, 1001, 950, 12.50, 3)");
  database->Exec(
      "insert into discount_exception (idkey, idcommodity, iddiscount, saleprice, discount) values"
      " (9502, 1002, 950, 0, 20)");
  // A row with neither a price nor a discount takes the item out of the statement, so its line
  // keeps what it had.
  database->Exec(
      "insert into discount_exception (idkey, idcommodity, iddiscount, saleprice, discount) values"
      " (9503, 1003, 950, 0, null)");
  InsertBill(*database, {.key = 62300, .card = "952", .saleamount = "100"});
  InsertLine(*database, {.key = 62301, .bill = 62300, .item = 1001, .expect = "95", .ccol2 = "'lock'"});
  InsertLine(*database, {.key = 62302, .bill = 62300, .item = 1002, .expect = "120"});
  InsertLine(*database, {.key = 62303, .bill = 62300, .item = 1003, .expect = "145"});
  InsertLine(*database, {.key = 62304, .bill = 62300, .item = 1018, .expect = "65"});
  InsertLine(*database, {.key = 62305, .bill = 62300, .item = 1018, .expect = "65", .ccol2 = "'lock'"});
  // Values no rule here would produce, used as markers. A line still at 7 and 60 was left alone
  // (62303, 62305), while 62304 was reset to discount 0 and its full price of 65.
  database->Exec(
      "update dealership03 set salepricediscount = 7, salepricedoc = 60 where idkey in (62303, 62304, 62305)");
  Apply(62300, "952");
  const struct {
    int line;
    const char *discount, *price;
  } expected[] = {
      {62301, "0", "12.5"}, {62302, "20", "96"}, {62303, "7", "60"}, {62304, "0", "65"}, {62305, "7", "60"}};
  for (const auto& e : expected) {
    EXPECT_EQ(LineValue(e.line, "salepricediscount"), D(e.discount)) << e.line;
    EXPECT_EQ(LineValue(e.line, "salepricedoc"), D(e.price)) << e.line;
  }
  database->Exec(
      "insert into discount_exception (idkey, idcommodity, iddiscount, saleprice, discount) values"
      " (9504, 1002, 950, 0, 25)");
  EXPECT_THROW(Apply(62300, "952"), db::Error);  // two rows for one item and group
  // Apply throws before its commit, so the open transaction is ended here.
  if (m().DocTr.Active()) m().DocTr.Rollback();
  // Other tests of this suite use group 950 as well and would get these exceptions if the rows
  // stayed.
  database->Exec("delete from discount_exception where idkey between 9501 and 9504");
}

// Two exception rows for item 1020 and group 950 make the discount statement fail. Adding the line
// must still succeed, with the transaction closed and the total stored at the undiscounted 75.
TEST_F(DiscountTest, UpdateDiscountSwallowsAFailingStatementAndStillStoresTheTotal) {
  database->Exec(
      "insert into discount_exception (idkey, idcommodity, iddiscount, saleprice, discount) values"
      " (9601, 1020, 950, 0, 10)");
  database->Exec(
      "insert into discount_exception (idkey, idcommodity, iddiscount, saleprice, discount) values"
      " (9602, 1020, 950, 0, 20)");
  // The amount of 1 lets the bill keep its card when it is opened; without the card the doubled
  // exception would not be met.
  InsertBill(*database, {.key = 62400, .table = 202, .seat = 3, .card = "952", .saleamount = "1"});
  OpenTableSeat(m(), 202, 3);
  AddLine(m(), 1020);  // the statement fails on the doubled exception; the post stands
  EXPECT_FALSE(m().DocTr.Active());
  EXPECT_EQ(database->Dec("select saleamount from invoice03 where idkey = 62400"), D("75"));
  // Item 1020 is billed with cards of group 950 elsewhere in this suite, where the leftover rows
  // would make the statement fail.
  database->Exec("delete from discount_exception where idkey in (9601, 9602)");
}

// The save statement ----------------------------------------------------------

class SaveTest : public DiscountTest {
 protected:
  // Type 0 saves the bill and type 1 cancels it. With `minus` 2 a line that the database refuses
  // is marked instead of failing the save.
  void Save(int bill, int type, int minus = 0) {
    m().SaveInvoice.ParamByName("idkey").SetAsInteger(bill);
    m().SaveInvoice.ParamByName("idsavetype").SetAsInteger(type);
    m().SaveInvoice.ParamByName("idminus").SetAsInteger(minus);
    try {
      m().SaveInvoice.ExecQuery();
    } catch (...) {
      // Ends the failed transaction before the error goes on to the test, so the same bill can be
      // saved again in a new one.
      m().DocTr.Rollback();
      throw;
    }
    m().DocTr.Commit();
  }
  std::int64_t Count(const std::string& where) { return database->Int("select count(*) from " + where); }
};

// Only 2 x 100 and 50 earn a bonus, 250 in all, which gives 2.5. Item 1018 takes no discount, the
// 25 is locked and the 99 is cancelled. The amount booked with the bonus is still the whole bill,
// 200 + 50 + 65 + 25 = 340.
TEST_F(SaveTest, SavingACardBillBooksSalesAndChangeBonuses) {
  // Regular guests: 1 of bonus for every 100 of sales that take a discount.
  InsertBill(*database, {.key = 63000, .card = "902", .saleamount = "340", .amountavans2 = "7"});
  InsertLine(*database, {.key = 63001, .bill = 63000, .item = 1020, .expect = "100", .quantity = "2"});
  InsertLine(*database, {.key = 63002, .bill = 63000, .item = 1019, .expect = "50"});
  InsertLine(*database, {.key = 63003, .bill = 63000, .item = 1018, .expect = "65"});  // no discount
  InsertLine(*database, {.key = 63004, .bill = 63000, .item = 1020, .expect = "25", .ccol2 = "'lock'"});
  InsertLine(*database, {.key = 63005, .bill = 63000, .item = 1020, .expect = "99", .isgo = 2});
  Save(63000, 0);
  EXPECT_EQ(database->Int("select idsave from invoice03 where idkey = 63000"), -1);
  EXPECT_EQ(Count("dealership03 where idinvoice03 = 63000 and isgo = -1"), 4);
  EXPECT_EQ(database->Dec("select bonus from xf_bonus where idmasterkey = 63000"), D("2.5"));
  EXPECT_EQ(database->Dec("select amount from xf_bonus where idmasterkey = 63000"), D("340"));
  // The text is compared exactly, including the two spaces after the first word.
  EXPECT_EQ(database->Value("select description from xf_bonus where idmasterkey = 63000"),
            db::Variant{std::string("Бонуси  за продаж")});
  // The change bonus, taken from amountavans2, is stored under the negated bill key, which keeps
  // it apart from the sales bonus of the same bill.
  EXPECT_EQ(database->Dec("select bonus from xf_bonus where idmasterkey = -63000"), D("7"));
}

TEST_F(SaveTest, PaidBillBooksNoSalesBonusAndZeroBandBooksZero) {
  InsertBill(*database, {.key = 63100, .card = "902", .saleamount = "100"});
  InsertLine(*database, {.key = 63101, .bill = 63100, .item = 1020, .expect = "100"});
  // A single payment row of 10 on a bill of 100 is enough for the sales bonus to be left out
  // entirely.
  database->Exec("insert into invoice03_pay (idkey, idinvoice03, idmastertype, amount) values (63102, 63100, 2, 10)");
  Save(63100, 0);
  EXPECT_EQ(Count("xf_bonus where idmasterkey = 63100"), 0);

  InsertBill(*database, {.key = 63200, .card = "951", .saleamount = "100"});  // group with b_amount 0
  InsertLine(*database, {.key = 63201, .bill = 63200, .item = 1020, .expect = "100"});
  Save(63200, 0);
  EXPECT_EQ(database->Dec("select bonus from xf_bonus where idmasterkey = 63200"), D("0"));
}

TEST_F(SaveTest, CancellingABillCancelsEveryLineAndRemovesPaymentsAndItsSalesBonus) {
  InsertBill(*database, {.key = 63300, .card = "902", .saleamount = "100", .amountavans2 = "3"});
  InsertLine(*database, {.key = 63301, .bill = 63300, .item = 1020, .expect = "100"});
  Save(63300, 0);
  // Sets only the bill back to open. Its line keeps isgo -1 from the save, so the cancellation
  // below has to deal with a line that was already booked and a bonus that already exists.
  database->Exec("update invoice03 set idsave = 0 where idkey = 63300");
  database->Exec("insert into invoice03_pay (idkey, idinvoice03, idmastertype, amount) values (63302, 63300, 1, 10)");
  Save(63300, 1);
  EXPECT_EQ(database->Int("select idsave from invoice03 where idkey = 63300"), 2);
  EXPECT_EQ(Count("dealership03 where idinvoice03 = 63300 and isgo <> 2"), 0);
  EXPECT_EQ(Count("invoice03_pay where idinvoice03 = 63300"), 0);
  EXPECT_EQ(Count("xf_bonus where idmasterkey = 63300"), 0);
  EXPECT_EQ(Count("xf_bonus where idmasterkey = -63300"), 1);  // the change bonus stays
}

TEST_F(SaveTest, StockRefusalFailsTheSaveOrMarksOnlyThatLineWhenAsked) {
  // Refuses item 1018 only when isgo becomes -1, so the same line can still be updated to isgo 3
  // by the second save.
  database->Exec(
      "create trigger test_refuse for dealership03 before update as begin "
      "if (new.isgo = -1 and new.idcommodity = 1018) then exception lmb_error; end");
  InsertBill(*database, {.key = 63400, .saleamount = "165"});
  InsertLine(*database, {.key = 63401, .bill = 63400, .item = 1020, .expect = "100"});
  InsertLine(*database, {.key = 63402, .bill = 63400, .item = 1018, .expect = "65"});
  EXPECT_THROW(Save(63400, 0), db::Error);  // the whole save fails
  // The bill is still open, so the save that marks refused lines can be run on the same rows.
  EXPECT_EQ(database->Int("select idsave from invoice03 where idkey = 63400"), 0);
  Save(63400, 0, 2);
  EXPECT_EQ(database->Int("select idsave from invoice03 where idkey = 63400"), -1);
  EXPECT_EQ(database->Int("select isgo from dealership03 where idkey = 63401"), -1);
  EXPECT_EQ(database->Int("select isgo from dealership03 where idkey = 63402"), 3);
  // Another test of this suite saves a bill with item 1018, which the trigger would refuse.
  database->Exec("drop trigger test_refuse");
}

}  // namespace
