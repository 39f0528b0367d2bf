// Goods-receipt data sets: header columns computed by the database, line
// completion before a post, the receipt's totals after every line change,
// and the supplier and depot lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BillTestSupport.h"
#include "appcore/DataSetHelpers.h"

namespace {

using billtest::DemoDatabase;
using billtest::NewModule;
using rtl::Decimal;

// Works through the module's receipt sets as a user's entry would, then compares the sets and the
// stored rows with expected amounts. For a line, InsertReceipt stores a header, OpenReceipt reads
// the receipts of today and moves to it, NewLine starts a line for it, and Post completes the line
// and brings the header's totals up to date. The order matters, because NewLine takes the
// receipt's key from the current row of Invoice01. The suite shares one database, so tests that
// insert receipts use keys of their own.
db::Variant Today() { return db::Variant{rtl::DateTime::Now().DateOnly()}; }
// Built from text so that a value such as 87.5 or 10.1267 is taken as written, without passing
// through a binary floating-point number.
db::Variant Dec(const char* text) { return db::Variant{Decimal::FromString(text)}; }

class Receipts : public testing::Test {
 protected:
  static void SetUpTestSuite() { database = new DemoDatabase; }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override { m = NewModule(database->File()); }

  // A receipt of today into the restaurant's depot, arranged with plain SQL.
  static void InsertReceipt(int key, const std::string& costAmount = "0", const std::string& taxAmount = "0",
                            int taxType = 0) {
    // The amounts are put into the statement as SQL text, so they need a decimal point and may
    // have more than two places. The date is today's because OpenReceipt asks for today.
    database->Exec(
        "insert into invoice01 (idkey, idparent, idcompany, iddate, idcurrency, rateamount, iddepot,"
        " idsupplier, costamount, taxamount, taxndstype, saleamount, idsave) values (" +
        std::to_string(key) + ", " + std::to_string(key) + ", 1, current_date, 'UAH', 1, 1, 2, " + costAmount + ", " +
        taxAmount + ", " + std::to_string(taxType) + ", 0, 0)");
  }

  // Leaves Invoice01 on the wanted receipt. NewLine and the header checks read whatever row is
  // current there.
  void OpenReceipt(int key) {
    m->Invoice01.ParamByName("IDDate").SetValue(Today());
    ASSERT_TRUE(ReopenDataSetList({&m->Invoice01}));
    ASSERT_TRUE(m->Invoice01.Locate("IDKEY", db::Variant{std::int64_t{key}}));
  }

  // A new line of the open receipt in the line dialog's set.
  db::DataSet& NewLine(int item) {
    // Opened for key -1 so that no stored line is loaded. The line comes back unposted: the caller
    // sets further fields and then calls Post, or Cancel.
    db::DataSet& line = m->Inv01Rec;
    line.ParamByName("IDKey").SetAsInteger(-1);
    EXPECT_TRUE(ReopenDataSetList({&line}));
    line.Append();
    line.FieldByName("IDINVOICE01").SetValue(m->Invoice01.FieldByName("IDKEY").Value());
    line.FieldByName("IDCOMMODITY").SetAsInteger(item);
    line.FieldByName("ISGO").SetAsInteger(1);
    return line;
  }

  // Asks the database itself and not the module's sets, so it shows what was really written.
  Decimal Stored(const std::string& sql) { return database->Dec(sql); }

  static DemoDatabase* database;
  std::unique_ptr<TUniMainModule> m;
};
DemoDatabase* Receipts::database = nullptr;

TEST_F(Receipts, LineIsCompletedBeforeItsPostAndTheReceiptTotalled) {
  InsertReceipt(7001);
  OpenReceipt(7001);
  db::DataSet& line = NewLine(2005);
  line.FieldByName("DELIVERYPRICEEXPECT").SetValue(Dec("100"));
  line.FieldByName("DELIVERYDISCOUNT").SetValue(Dec("12.5"));
  line.FieldByName("SALEPRICEDOC").SetValue(Dec("150"));
  line.FieldByName("QUANTITY").SetValue(Dec("2"));
  line.FieldByName("AWEIGHT").SetValue(Dec("1.5"));
  line.Post();
  // A weight of 1.5 times the quantity 2.
  EXPECT_EQ(line.FieldByName("FFWEIGHT").AsDecimal(), Decimal::FromString("3"));
  // The test never sets the line's key, so it is read from the set after the post.
  const std::string where = " from dealership01 where idkey = " + line.FieldByName("IDKEY").AsString();
  // 100 less the discount of 12.5 percent is 87.5, which serves as both delivery price and cost
  // price.
  EXPECT_EQ(Stored("select deliveryprice" + where), Decimal::FromString("87.5"));
  EXPECT_EQ(Stored("select costprice" + where), Decimal::FromString("87.5"));
  EXPECT_EQ(Stored("select saleprice" + where), Decimal::FromString("150"));

  // The receipt has this one line: 2 times 87.5 is 175 at cost, and 2 times 150 is 300 at sale
  // prices.
  EXPECT_EQ(Stored("select costamount from invoice01 where idkey = 7001"), Decimal::FromString("175"));
  EXPECT_EQ(Stored("select saleamount from invoice01 where idkey = 7001"), Decimal::FromString("300"));
  // The header set was not reopened, so the post of the line must have renewed its current row as
  // well.
  EXPECT_EQ(m->Invoice01.FieldByName("COSTAMOUNT").AsDecimal(), Decimal::FromString("175"));  // refreshed
  EXPECT_EQ(m->Invoice01.FieldByName("html_costamount").AsString(), "175");

  line.Refresh();  // a line of the receipt it was read with stays
  EXPECT_EQ(line.RecordCount(), 1);
  line.Delete();
  // Once its only line is gone, the receipt's cost amount is null and not 0, like an SQL sum over
  // no rows.
  EXPECT_TRUE(db::IsNull(database->Value("select costamount from invoice01 where idkey = 7001")));
}

TEST_F(Receipts, EmptyValuesOfANewLineAreCompleted) {
  InsertReceipt(7002);
  OpenReceipt(7002);
  db::DataSet& line = NewLine(2006);
  // Only the receipt, the item and ISGO are set by now; the values checked below are filled in by
  // the post.
  line.Post();
  for (const char* zero : {"DELIVERYDISCOUNT", "SALEPRICEDOC", "NCOL5", "DELIVERYPRICEEXPECT", "DELIVERYPRICE",
                           "COSTPRICE", "SALEPRICE", "FFWEIGHT", "FFVOLUME"}) {
    SCOPED_TRACE(zero);
    // Null is ruled out first, so that an empty field cannot pass for a zero.
    ASSERT_FALSE(line.FieldByName(zero).IsNull());
    EXPECT_TRUE(line.FieldByName(zero).AsDecimal().IsZero());
  }
  // The quantity is the exception among the completed values: it becomes 1, not 0.
  EXPECT_EQ(line.FieldByName("QUANTITY").AsDecimal(), Decimal(1));
}

TEST_F(Receipts, LineWithoutItsItemIsRefused) {
  InsertReceipt(7003);
  OpenReceipt(7003);
  db::DataSet& line = NewLine(2006);
  line.FieldByName("IDCOMMODITY").Clear();
  EXPECT_THROW(line.Post(), db::Error);
  // A refused post keeps the line in the set, still being inserted, so it could be corrected and
  // posted again. Cancel gives it up, and the count shows that nothing was stored.
  EXPECT_EQ(line.State(), db::DataSetState::Insert);
  line.Cancel();
  EXPECT_EQ(database->Int("select count(*) from dealership01 where idinvoice01 = 7003"), 0);
}

// Both receipts have a cost of 100 and a tax of 20 and differ only in taxndstype: type 0 gives
// 100, type 1 gives 120.
TEST_F(Receipts, FullCostAddsTheTaxUnlessTheTaxTypeIsZero) {
  InsertReceipt(7004, "100", "20", 0);
  InsertReceipt(7005, "100", "20", 1);
  OpenReceipt(7004);
  EXPECT_EQ(m->Invoice01.FieldByName("COSTAMOUNTFULL").AsDecimal(), Decimal(100));
  ASSERT_TRUE(m->Invoice01.Locate("IDKEY", db::Variant{std::int64_t{7005}}));
  EXPECT_EQ(m->Invoice01.FieldByName("COSTAMOUNTFULL").AsDecimal(), Decimal(120));
}

TEST_F(Receipts, CostAmountIsWrittenBackRoundedToTwoPlaces) {
  InsertReceipt(7006, "10.1267");
  OpenReceipt(7006);
  EXPECT_EQ(m->Invoice01.FieldByName("COSTAMOUNT1").AsDecimal(), Decimal::FromString("10.1267"));
  // Only the description is changed, yet the post also writes the cost amount, so 10.1267 is
  // stored as 10.13. COSTAMOUNT1 showed the unrounded value before that.
  m->Invoice01.Edit();
  m->Invoice01.FieldByName("DESCRIPTION").SetAsString("Накладна № 5");
  m->Invoice01.Post();
  EXPECT_EQ(Stored("select costamount from invoice01 where idkey = 7006"), Decimal::FromString("10.13"));
}

TEST_F(Receipts, LinesShowCostAsTaxAndTheStockOfTheDepot) {
  OpenReceipt(6301);
  // IDKey takes the key of the receipt, not of a line: both lines of receipt 6301 are expected.
  m->Dealership01Data.ParamByName("IDKey").SetAsInteger(6301);
  ASSERT_TRUE(ReopenDataSetList({&m->Dealership01Data}));
  ASSERT_EQ(m->Dealership01Data.RecordCount(), 2);
  ASSERT_TRUE(m->Dealership01Data.Locate("IDCOMMODITY", db::Variant{std::int64_t{2006}}));
  EXPECT_EQ(m->Dealership01Data.FieldByName("QUANTITY_REM").AsDecimal(), Decimal(30));
  EXPECT_EQ(m->Dealership01Data.FieldByName("SALEPRICE_CATALOG").AsDecimal(), Decimal::FromString("36.9"));
  // Compared with the other column and not with a number: on these lines the tax column has to
  // repeat the cost.
  EXPECT_EQ(m->Dealership01Data.FieldByName("TAXAMOUNT").AsDecimal(),
            m->Dealership01Data.FieldByName("COSTAMOUNT").AsDecimal());
  ASSERT_TRUE(m->Dealership01Data.Locate("IDCOMMODITY", db::Variant{std::int64_t{2008}}));
  // An item without stock in the depot shows null here, which keeps it apart from a stock of 0.
  EXPECT_TRUE(m->Dealership01Data.FieldByName("QUANTITY_REM").IsNull());  // no kefir in the restaurant
  EXPECT_EQ(m->Dealership01Data.FieldByName("IDMARK").AsString(), "0");
}

TEST_F(Receipts, SupplierListHoldsTheRealSuppliersByName) {
  ASSERT_TRUE(ReopenDataSetList({&m->Supplier}));
  std::vector<std::string> names;
  for (m->Supplier.First(); !m->Supplier.Eof(); m->Supplier.Next())
    names.push_back(m->Supplier.FieldByName("TEXT").AsString());
  // The names are compared in the order read, without sorting, so this checks the order as well as
  // the list being complete.
  EXPECT_EQ(names, (std::vector<std::string>{"ПП \"Молочний край\"", "ТОВ \"Хлібодар\"", "ФОП Коваленко І. П."}));
}

TEST_F(Receipts, DepotListsHoldEveryDepot) {
  ASSERT_TRUE(ReopenDataSetList({&m->Depots, &m->DepotsAdd}));
  EXPECT_EQ(m->Depots.RecordCount(), 3);
  EXPECT_EQ(m->DepotsAdd.RecordCount(), 3);
  EXPECT_EQ(m->Depots.FieldByName("IDCOMPANY").AsInteger(), 1);
}

}  // namespace
