// Item search data sets with the condition of the search text, as the stock
// search frame and the goods-receipt screen open them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BillTestSupport.h"
#include "appcore/DataSetHelpers.h"
#include "appcore/SearchCondition.h"

namespace {

using billtest::DemoDatabase;
using billtest::NewModule;
using rtl::Decimal;

// Opens the module's two item search sets against a demo database and checks which rows and cells
// they give. ItemSearch adds its rows once for the suite and makes a fresh module for each test.
// Search and ReceiptSearch set up the text, reopen a set and return a reference to the module's
// own set, so the next search replaces the rows behind an earlier reference. The second fixture
// swaps the stock procedure in a database of its own, to show that the stock rows come from its
// answers.
db::Variant Today() { return db::Variant{rtl::DateTime::Now().DateOnly()}; }

// An inventory count is offered items without stock too; transfers,
// write-offs and the price check only items in stock.
constexpr bool kWithoutStock = true;
constexpr bool kStockOnly = false;

// The tests of the suite share one database, so a change made by one is seen by those that run
// after it. The measure factor test, for instance, leaves its ncol10 values in place.
class ItemSearch : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    database = new DemoDatabase;
    // A second stock row of buckwheat in an unnamed colour, and an item
    // without code in stock.
    database->Exec(
        "insert into remainder_quick (idkey, idcompany, iddepot, idcommodity, iddate, quantity_rem,"
        " costprice, saleprice, idcolor, barcode) values (101, 1, 1, 2003, current_date - 1, 2, 52, 70, 7,"
        " '4820000000035')");
    // The null code1 is what DisplayCellsOfTheResultGrid needs: the salt's text cell has to cope
    // without a code.
    database->Exec(
        "insert into commodity (idkey, idcommoditytree, idclass, code1, barcode, text, idmeasure,"
        " idcurrency, deliveryprice, saleprices) values (2100, 51, 0, null, '4829999999999', 'Сіль без коду',"
        " 'шт', 'UAH', 5, 8)");
    // Without this row the salt could not be found with kStockOnly. It also adds one to the count
    // of the listing without search text.
    database->Exec(
        "insert into remainder_quick (idkey, idcompany, iddepot, idcommodity, iddate, quantity_rem,"
        " costprice, saleprice, idcolor, barcode) values (102, 1, 1, 2100, current_date - 1, 3, 5, 8, 1,"
        " '4829999999999')");
  }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  // A new module starts without the macros and parameters that the previous test gave its sets.
  void SetUp() override { m = NewModule(database->File()); }

  // The reopen is checked with EXPECT_TRUE because a googletest ASSERT_ cannot be used in a
  // function that returns a value. After a failure the set is still returned and the test goes on.
  db::DataSet& Search(const std::string& text, bool withoutStock) {
    db::DataSet& s = m->ItemsSearch_Inv;
    m->GiveItemsSearch_Inv(text, m->POSSetting->CurrrentDepot, withoutStock);
    EXPECT_TRUE(ReopenDataSetList({&s}));
    return s;
  }

  // Fills the macros itself, where Search leaves that to GiveItemsSearch_Inv. Both macros must
  // come from the same text, as they act together in one statement.
  db::DataSet& ReceiptSearch(const std::string& text, const std::string& currency = "UAH") {
    db::DataSet& s = m->ItemsSearch_Inv01;
    s.SetMacro("SearchMacro", MakeSearchCondition(text));
    s.SetMacro("SearchItems", MakeSearchItems(text));
    s.ParamByName("IDDate").SetValue(Today());
    s.ParamByName("IDCompany").SetAsInteger(1);
    s.ParamByName("IDCurrency").SetAsString(currency);
    EXPECT_TRUE(ReopenDataSetList({&s}));
    return s;
  }

  // Keeps duplicates, so an item with two stock rows appears twice, and sorts, so that expected
  // lists can be written in ascending order. The set is left at its end: move to a row again
  // before reading fields.
  static std::vector<int> Items(db::DataSet& s) {
    std::vector<int> items;
    for (s.First(); !s.Eof(); s.Next()) items.push_back(s.FieldByName("IDCOMMODITY").AsInteger());
    std::sort(items.begin(), items.end());
    return items;
  }

  static DemoDatabase* database;
  // Destroyed with each test object, and so before TearDownTestSuite deletes the database it works
  // on.
  std::unique_ptr<TUniMainModule> m;
};
DemoDatabase* ItemSearch::database = nullptr;

// The items must be given in ascending order, one entry for each expected row, because they are
// compared with the sorted result of Items.
struct Case {
  const char* text;
  bool withoutStock;
  std::vector<int> items;
};

TEST_F(ItemSearch, TheShapeOfTheTextDecidesWhatIsFound) {
  // A case with an empty list still demands a statement that runs, since Search expects the reopen
  // to succeed. Quotes, colons and @ signs in the text must therefore not be read as SQL,
  // parameters or macros.
  const Case cases[] = {
      {"2900042012345", kWithoutStock, {2007}},  // weight barcode: the cheese by its code 42
      {"2900042012345", kStockOnly, {2007}},
      {"4820000000011", kWithoutStock, {2001}},  // main barcode
      {"4820000000097", kWithoutStock, {2001}},  // extra barcode
      {"48200001", kStockOnly, {2004}},          // extra barcode of 8 digits
      {"101", kWithoutStock, {2001}},            // item code
      {"Кефір", kWithoutStock, {2008}},          // no stock in the depot: offered to a count only
      {"Кефір", kStockOnly, {}},
      {"Крупа", kStockOnly, {2003, 2003}},  // once per stock row
      {"2,5%", kWithoutStock, {2006}},      // digits and signs: the whole text in the name
      {"%", kWithoutStock, {2006, 2008}},   // a percent sign is no wildcard: 2,5% and 1%
      {"1022", kWithoutStock, {}},          // a dish: another item class
      {"O'Brien", kWithoutStock, {}},
      {"x'); delete from commodity; --", kWithoutStock, {}},
      {"a:IDDepot @@EmptyRem@", kWithoutStock, {}},
  };
  // Counted before the searches and again after them: the text holding a delete statement may only
  // be searched for, and the number of items shows that it was not run.
  const auto items = database->Int("select count(*) from commodity");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + (c.withoutStock ? "with items without stock" : "stock only"));
    EXPECT_EQ(Items(Search(c.text, c.withoutStock)), c.items);
  }
  EXPECT_EQ(database->Int("select count(*) from commodity"), items);
}

TEST_F(ItemSearch, WithoutSearchTextEveryGoodIsListed) {
  // Eight goods in stock (buckwheat twice), the salt without code, and kefir without stock.
  EXPECT_EQ(Search("", kWithoutStock).RecordCount(), 11);
  // Clears only this macro and keeps what Search set before. An empty condition must list the same
  // 11 rows as the condition made from an empty text.
  m->ItemsSearch_Inv.SetMacro("SearchMacro", "");
  ASSERT_TRUE(ReopenDataSetList({&m->ItemsSearch_Inv}));
  EXPECT_EQ(m->ItemsSearch_Inv.RecordCount(), 11);
  // One row for each item here, not for each stock row: eight goods in stock, the salt and the
  // kefir make 10, with buckwheat counted once.
  EXPECT_EQ(ReceiptSearch("").RecordCount(), 10);  // the catalogue's goods
}

// With no stock row to read, the quantity, colour and prices need values from elsewhere. Colour 0
// is a named colour, so its cell is filled, while the unnamed colour 7 in the next test gives an
// empty one.
TEST_F(ItemSearch, ItemWithoutStockComesAtCataloguePricesWithQuantityOne) {
  db::DataSet& s = Search("Кефір", kWithoutStock);
  ASSERT_EQ(s.RecordCount(), 1);
  EXPECT_EQ(s.FieldByName("QUANTITY").AsDecimal(), Decimal(1));
  EXPECT_EQ(s.FieldByName("IDCOLOR").AsInteger(), 0);
  EXPECT_EQ(s.FieldByName("COSTPRICE").AsDecimal(), Decimal(18));
  EXPECT_EQ(s.FieldByName("SALEPRICE").AsDecimal(), Decimal::FromString("24.9"));
  EXPECT_TRUE(s.FieldByName("USEBYDATE").IsNull());
  EXPECT_EQ(s.FieldByName("html_idcolor").AsString(), "<font color=\"#FF0000\">Червоний</font>");
}

TEST_F(ItemSearch, DisplayCellsOfTheResultGrid) {
  db::DataSet& s = Search("2900042012345", kWithoutStock);
  ASSERT_EQ(s.RecordCount(), 1);
  // The cell is code, name and barcode with blanks between them. A missing barcode leaves no blank
  // at the end.
  EXPECT_EQ(s.FieldByName("html_text").AsString(), "42 Сир твердий ваговий");  // no barcode in stock
  EXPECT_EQ(s.FieldByName("html_quantity").AsString(), "4.35");
  EXPECT_EQ(s.FieldByName("html_saleprice").AsString(), "420");
  EXPECT_EQ(s.FieldByName("html_idcolor").AsString(), "<font color=\"#FF00FF\">Фіолетовий</font>");
  EXPECT_EQ(s.FieldByName("GROUPABC1").DataType(), s.FieldByName("GROUPABC").DataType());

  // The returned reference is not needed: s already refers to the set that this call reopens.
  Search("Сіль без коду", kStockOnly);
  ASSERT_EQ(s.RecordCount(), 1);
  // A missing code, unlike a missing barcode, does leave its blank, here at the front.
  EXPECT_EQ(s.FieldByName("html_text").AsString(), " Сіль без коду 4829999999999");
  EXPECT_EQ(s.FieldByName("html_idcolor").AsString(), "<font color=\"#0000FF\">Синій</font>");

  Search("Крупа", kStockOnly);
  // Buckwheat has two rows, so the one in colour 7 is looked up instead of relying on the order of
  // the rows.
  ASSERT_TRUE(s.Locate("IDCOLOR", db::Variant{std::int64_t{7}}));
  EXPECT_EQ(s.FieldByName("html_idcolor").AsString(), "");
  EXPECT_EQ(s.FieldByName("html_saleprice").AsString(), "70");
}

TEST_F(ItemSearch, ReceiptSearchConvertsCataloguePricesToTheDocumentCurrency) {
  db::DataSet& s = ReceiptSearch("Оливкова");
  ASSERT_EQ(s.RecordCount(), 1);
  // The catalogue's 6.5 becomes 291.2, which is 6.5 times 44.8. DELIVERYPRICE, checked below,
  // keeps the unconverted 6.5.
  EXPECT_EQ(s.FieldByName("DELIVERYPRICE_CURRENCY").AsDecimal(), Decimal::FromString("291.2"));
  EXPECT_EQ(s.FieldByName("SALEPRICES_CURRENCY").AsDecimal(), Decimal::FromString("405.9"));
  EXPECT_EQ(s.FieldByName("SALEPRICEDOC").AsDecimal(), Decimal::FromString("405.9"));
  EXPECT_EQ(s.FieldByName("DELIVERYPRICE").AsDecimal(), Decimal::FromString("6.5"));

  // For a document in euros the same price comes back unchanged, with a rate of 1.
  ReceiptSearch("Оливкова", "EUR");
  EXPECT_EQ(s.FieldByName("DELIVERYPRICE_CURRENCY").AsDecimal(), Decimal::FromString("6.5"));
  EXPECT_EQ(s.FieldByName("RATEAMOUNT").AsDecimal(), Decimal(1));
}

TEST_F(ItemSearch, ReceiptSearchCountsTheStockOfEveryDepotOfTheCompany) {
  db::DataSet& s = ReceiptSearch("101");
  ASSERT_EQ(s.RecordCount(), 1);
  // One row with the sum over the depots, where the stock search would list the stock rows of a
  // single depot.
  EXPECT_EQ(s.FieldByName("QUANTITY").AsDecimal(), Decimal(225));
  EXPECT_EQ(Items(ReceiptSearch("2900042012345")), std::vector<int>{2007});
  EXPECT_TRUE(ReceiptSearch("1022").IsEmpty());
  EXPECT_TRUE(ReceiptSearch("it's 100%").IsEmpty());
}

TEST_F(ItemSearch, ReceiptMeasureFactorIsOneUnlessPositive) {
  // A negative and a zero factor must both come out as 1. The first case, with factor 6, shows
  // that a positive one is passed on as it is.
  database->Exec("update commodity set ncol10 = -2 where idkey = 2003");
  database->Exec("update commodity set ncol10 = 0 where idkey = 2005");
  const std::pair<const char*, const char*> cases[] = {{"4820000000042", "6"},
                                                       {"4820000000011", "1"},
                                                       {"4820000000028", "1"},
                                                       {"4820000000035", "1"},
                                                       {"4820000000059", "1"}};
  for (const auto& [barcode, factor] : cases) {
    SCOPED_TRACE(barcode);
    db::DataSet& s = ReceiptSearch(barcode);
    ASSERT_EQ(s.RecordCount(), 1);
    EXPECT_EQ(s.FieldByName("IDMEASUREFACTOR").AsDecimal(), Decimal::FromString(factor));
  }
}

TEST_F(ItemSearch, ReceiptSearchIsOrderedByName) {
  db::DataSet& s = ReceiptSearch("о");
  // Read directly and not through a sorting helper, which would hide the order under test. At
  // least three names are required, so that the check means something.
  std::vector<std::string> names;
  for (s.First(); !s.Eof(); s.Next()) names.push_back(s.FieldByName("TEXT").AsString());
  ASSERT_GT(names.size(), 2u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

// The stock figures belong to the business database: its procedure, asked
// for the depot, the scheme and the date, decides what the search lists, one
// row for each row it answers, whatever the stock table holds.
class ItemSearchThroughTheStockProcedure : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    database = new DemoDatabase;
    // A call with another scheme, another date or a discount argument gets a single row with
    // quantity 999, which no case expects. "Is distinct from" also catches a null argument, where
    // a plain comparison would give null and skip the branch. Each suspend sends the current
    // values as a row, so two in a row send the same one twice. Values stay set between rows,
    // which is why BARCODE is emptied for item 2003.
    database->Exec(R"(alter procedure SP_QUICK_REMAINDER (
  AIDDEPOT INTEGER, AIDSCHEME INTEGER, AIDDATE DATE, ALSHOWDISCOUNT INTEGER)
returns (
  IDCOMMODITY INTEGER, IDDEPOT INTEGER, COSTPRICE NUMERIC(18,3), SALEPRICE NUMERIC(18,3),
  USEBYDATE DATE, IDCOLOR SMALLINT, BARCODE VARCHAR(50), PARAM1 VARCHAR(50),
  PARAM2 NUMERIC(18,3), QUANTITY NUMERIC(18,6))
as
begin
  IDDEPOT = AIDDEPOT;
  if (AIDSCHEME is distinct from 67 or ALSHOWDISCOUNT is not null or AIDDATE is distinct from current_date) then
  begin
    IDCOMMODITY = 2001; SALEPRICE = 1; QUANTITY = 999; suspend;
    exit;
  end
  IDCOMMODITY = 2001; COSTPRICE = 27; SALEPRICE = 33.3; IDCOLOR = 2; BARCODE = '4820000000011'; QUANTITY = 7.25;
  suspend;
  suspend;
  IDCOMMODITY = 2003; COSTPRICE = 50; SALEPRICE = 61; IDCOLOR = 5; BARCODE = null; PARAM1 = 'lot 3'; QUANTITY = 0;
  suspend;
end)");
  }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override { m = NewModule(database->File()); }

  // Item, quantity, sale price, colour and lot of every hit, sorted.
  std::vector<std::string> Hits(const std::string& text, bool withoutStock) {
    db::DataSet& s = m->ItemsSearch_Inv;
    m->GiveItemsSearch_Inv(text, m->POSSetting->CurrrentDepot, withoutStock);
    EXPECT_TRUE(ReopenDataSetList({&s}));
    std::vector<std::string> hits;
    for (s.First(); !s.Eof(); s.Next()) {
      std::string hit;
      // Blanks go between the fields even when one is empty. The rows of item 2001 have no PARAM1,
      // so their expected texts end in a blank.
      for (const char* name : {"IDCOMMODITY", "html_quantity", "html_saleprice", "IDCOLOR", "PARAM1"})
        hit += (hit.empty() ? "" : " ") + s.FieldByName(name).AsString();
      hits.push_back(hit);
    }
    std::sort(hits.begin(), hits.end());
    return hits;
  }

  static DemoDatabase* database;
  std::unique_ptr<TUniMainModule> m;
};
DemoDatabase* ItemSearchThroughTheStockProcedure::database = nullptr;

TEST_F(ItemSearchThroughTheStockProcedure, ListsTheRowsTheProcedureAnswersForTheScheme) {
  // An item the procedure answers must not be added again as one without stock: 101 gives two
  // rows, not three, and buckwheat stays at one row even though its quantity is 0.
  const struct {
    const char* text;
    bool withoutStock;
    std::vector<std::string> hits;
  } cases[] = {
      {"Цукор", kStockOnly, {"2001 7.25 33.3 2 ", "2001 7.25 33.3 2 "}},  // the same row twice: listed twice
      {"101", kWithoutStock, {"2001 7.25 33.3 2 ", "2001 7.25 33.3 2 "}},
      {"Крупа", kStockOnly, {"2003 0 61 5 lot 3"}},  // a row of nothing in stock is still the procedure's
      {"Крупа", kWithoutStock, {"2003 0 61 5 lot 3"}},
      {"Молоко", kStockOnly, {}},  // stock rows the procedure does not answer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.withoutStock ? " / with items without stock" : " / stock only"));
    EXPECT_EQ(Hits(c.text, c.withoutStock), c.hits);
  }
}

}  // namespace
