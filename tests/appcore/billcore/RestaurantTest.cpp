// Halls, tables, seats, menu, open bills and card amounts, read the way the
// screens read them, with the calculated display cells.

#include <gtest/gtest.h>

#include "BillTestSupport.h"
#include "appcore/DataSetHelpers.h"

namespace {

using namespace billtest;

// Opens the module's datasets with parameters and macros set by hand and compares rows and
// calculated HTML cells with the demo data and with rows added by the tests. The usual path is to
// set the parameters, reopen through ReopenDataSetList and then collect a field with Column or
// look up one row. Each test has a new module, signed in and with its shift checked, but all share
// one database. Added rows and changed demo rows therefore stay for the later tests unless a test
// deletes them, and the added bills use keys of their own, 64000, 65000 and 66000.
class RestaurantTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { database = new DemoDatabase; }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override { SignInAndCheckShift(*module); }
  TUniMainModule& m() { return *module; }
  static DemoDatabase* database;
  std::unique_ptr<TUniMainModule> module = NewModule(database->File());
};
DemoDatabase* RestaurantTest::database = nullptr;

// Walks the dataset from its first row to the end, so it moves the cursor: a caller that needs a
// certain row afterwards has to locate it again.
std::vector<std::string> Column(db::DataSet& ds, const char* name) {
  std::vector<std::string> values;
  for (ds.First(); !ds.Eof(); ds.Next()) values.push_back(ds.FieldByName(name).AsString());
  return values;
}

TEST_F(RestaurantTest, HallHiddenAtACashPlaceShowsElsewhere) {
  // Only the cash place changes between the two passes, so the one hall missing at the second is
  // hidden by the place alone.
  for (const auto& [place, halls] : std::vector<std::pair<std::string, size_t>>{{"kassa 1", 3}, {"Kassa 2", 2}}) {
    m().POSSetting->CurrentPOS = place;
    m().PrepareTables();
    ASSERT_TRUE(ReopenDataSetList({&m().xf_halls}));
    EXPECT_EQ(Column(m().xf_halls, "TEXT").size(), halls) << place;
  }
}

TEST_F(RestaurantTest, TablesShowTheirOpenBillWaiterAndCount) {
  m().PrepareTables();
  ASSERT_TRUE(ReopenDataSetList({&m().xf_halls}));
  // The hall is made the current row before xf_tables opens, because the tables looked up next,
  // 201 and 202, are those of this hall.
  ASSERT_TRUE(m().xf_halls.Locate("IDKEY", db::Variant{std::int64_t{2}}));  // the terrace
  m().xf_tables.Open();
  ASSERT_TRUE(m().xf_tables.Locate("IDKEY", db::Variant{std::int64_t{201}}));
  EXPECT_EQ(m().xf_tables.FieldByName("USERNAME").AsString(), "Марія Шевченко");
  EXPECT_EQ(m().xf_tables.FieldByName("COUNTBIILS").AsInteger(), 1);
  EXPECT_FALSE(m().xf_tables.FieldByName("SALEAMOUNT").IsNull());
  ASSERT_TRUE(m().xf_tables.Locate("IDKEY", db::Variant{std::int64_t{202}}));
  // A table without an open bill has a null amount, not zero, while its bill count reads as 0.
  EXPECT_TRUE(m().xf_tables.FieldByName("SALEAMOUNT").IsNull());
  EXPECT_EQ(m().xf_tables.FieldByName("XF_PRINT1").AsInteger(), 0);
  EXPECT_EQ(m().xf_tables.FieldByName("COUNTBIILS").AsInteger(), 0);

  m().xf_table.ParamByName("idcashjornal").SetAsInteger(2);
  m().xf_table.ParamByName("idkey").SetAsInteger(202);
  m().xf_table.Open();
  // The single-table query differs from the list: for the same free table 202 it gives an amount
  // of 0.
  EXPECT_EQ(m().xf_table.FieldByName("SALEAMOUNT").AsDecimal(), rtl::Decimal(0));
  EXPECT_EQ(m().xf_table.FieldByName("PLACES").AsInteger(), 4);
}

TEST_F(RestaurantTest, SeatsAreTheWholeTableThenEachPlaceRedWhenOccupied) {
  // Far more places than the other tables have, to show that the seat list has no small upper
  // limit: 120 places and the row for the whole table make 121 rows.
  database->Exec("update xf_tables set places = 120 where idkey = 203");
  // Table 201 has four places and so five rows. Table 106 gives the whole-table row alone, with no
  // places after it. The language number changes only the word before the seat number.
  const struct {
    int table, lang;
    size_t rows;
    const char *first, *occupied;
  } cases[] = {
      {201, 1, 5, "Місце -1", "<font color=\"#FF0000\">Місце 1</font>"},
      {201, 0, 5, "Место -1", "<font color=\"#FF0000\">Место 1</font>"},
      {106, 3, 1, "Place -1", nullptr},
      {203, 2, 121, "Szék -1", nullptr},  // a big table still lists every seat
  };
  for (const auto& c : cases) {
    m().POSSetting->CurrentLang = c.lang;
    m().ChiarSQL.ParamByName("idtable").SetAsInteger(c.table);
    m().ChiarSQL.ParamByName("idcashjornal").SetAsInteger(2);
    m().ChiarSQL.ParamByName("idlang").SetAsInteger(m().POSSetting->CurrentLang);
    ASSERT_TRUE(ReopenDataSetList({&m().ChiarSQL}));
    const auto cells = Column(m().ChiarSQL, "html_text");
    ASSERT_EQ(cells.size(), c.rows) << c.table;
    EXPECT_EQ(cells[0], c.first);
    // Row 0 is the whole table, seat -1, so row 1 is place 1. It is red because an open bill of
    // shift 2 occupies it.
    if (c.occupied) {
      EXPECT_EQ(cells[1], c.occupied);
    }
  }
}

TEST_F(RestaurantTest, MenuListsActiveItemsOfTheChosenGroupsWithTheBillsQuantity) {
  // Written in capitals here and in small letters in the hall test.
  m().xf_menu.ParamByName("cashplace").SetAsString("KASSA 1");
  m().xf_menu.ParamByName("IDKey").SetAsInteger(-1);
  m().xf_menu.ParamByName("IDViewType").SetAsInteger(2);  // everywhere
  ASSERT_TRUE(ReopenDataSetList({&m().xf_menu}));
  const auto names = Column(m().xf_menu, "TEXT");
  EXPECT_EQ(names.size(), 20u);  // 22 items less the stopped one and the inactive group's
  // The names are checked as well as the number, since 20 rows could also come out with the wrong
  // two items left out.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Окрошка"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Штрудель яблучний"), 0);

  // The macro puts a condition into the statement's text, and that text brings the parameter aname
  // with it; so the macro is set first and the value after it.
  m().xf_menu.SetMacro("WhereSearch", " and a.text containing ?aname");
  // CONTAINING ignores case in Firebird, so capitals find names written in small letters.
  m().xf_menu.ParamByName("aname").SetAsString("САЛАТ");
  ASSERT_TRUE(ReopenDataSetList({&m().xf_menu}));
  EXPECT_EQ(Column(m().xf_menu, "TEXT").size(), 3u);
  // Takes the condition out again, so that the next reopening lists the items of the bill test
  // below without a search.
  m().xf_menu.SetMacro("WhereSearch", "");

  OpenTableSeat(m(), 202, 4);
  AddLine(m(), 1020, "0.5", "1");
  // The menu shows the quantities of the module's current bill, so it is read again after the line
  // was added.
  ASSERT_TRUE(ReopenDataSetList({&m().xf_menu}));
  ASSERT_TRUE(m().xf_menu.Locate("IDKEY", db::Variant{std::int64_t{1020}}));
  EXPECT_EQ(m().xf_menu.FieldByName("html_text").AsString(), "<font color=\"#FF0000\">Торт &quot;Медовик&quot;</font>");
  // Price 75, then the quantity on the bill in brackets; one half is written as .5, without a
  // leading zero.
  EXPECT_EQ(m().xf_menu.FieldByName("html_priceqt").AsString(), "<font color=\"#FF0000\">75 (.5)</font>");
  ASSERT_TRUE(m().xf_menu.Locate("IDKEY", db::Variant{std::int64_t{1012}}));
  // An item that is not on the bill shows its price alone, without brackets or colour.
  EXPECT_EQ(m().xf_menu.FieldByName("html_priceqt").AsString(), "45");
}

TEST_F(RestaurantTest, OwnBillsFilterTakesTheWaitersNameAsAParameter) {
  // The stored name is O'Brien' or '1'='1. Pasted into the filter as text, it would break the
  // statement or widen it to other waiters' bills.
  database->Exec(
      "insert into userprivilage (idkey, username, text, idpassword, idactive, usertype)"
      " values (30, 'obrien', 'O''Brien'' or ''1''=''1', '7777', 0, 0)");
  // Open (idsave 0), in shift 2, and under exactly the name of the user above, so the filter has
  // one bill to find.
  database->Exec(
      "insert into invoice03 (idkey, idparent, idparam, iddate, username, iddepot, idcashjornal, saleamount,"
      " idsave, idclass, xf_table, xf_chair) values (64000, 64000, 1, current_date,"
      " 'O''Brien'' or ''1''=''1', 1, 2, 12.5, 0, 1, 203, 1)");
  std::string message;
  // Signs in over the user from SetUp, so xf_UserName now holds the awkward name.
  ASSERT_TRUE(m().LoginCheck("7777", message));
  m().ActiveBills.ParamByName("IDKey").SetAsInteger(2);
  // The main menu's own-bills condition, with the waiter's name as a parameter.
  m().ActiveBills.SetMacro("FILTER1", " and inv.USERNAME = :OWNERNAME");
  m().ActiveBills.ParamByName("OWNERNAME").SetValue(m().xf_UserName.FieldByName("TEXT").Value());
  ASSERT_TRUE(ReopenDataSetList({&m().ActiveBills}));
  EXPECT_EQ(Column(m().ActiveBills, "IDKEY"), std::vector<std::string>{"64000"});
  // Column has run to the end of the list, where the cursor still stands on the last row, here the
  // only one.
  EXPECT_EQ(m().ActiveBills.FieldByName("PAYTEXT").AsString(), "Кредитна картка");
  EXPECT_EQ(m().ActiveBills.FieldByName("HTML_SALEAMOUNT").AsString(), "12.5");
  m().ActiveBills.SetMacro("FILTER1", "");
  ASSERT_TRUE(ReopenDataSetList({&m().ActiveBills}));
  // Without the filter every open bill of the shift is listed, except those whose amount is not
  // above zero.
  EXPECT_EQ(static_cast<std::int64_t>(Column(m().ActiveBills, "IDKEY").size()),
            database->Int("select count(*) from invoice03 where idcashjornal = 2 and idsave = 0 and saleamount > 0"));
}

TEST_F(RestaurantTest, CardAmountOfAColourList) {
  m().BankSQL.ParamByName("idkey").SetAsInteger(5101);  // the demo bill of table 102
  // The macro narrows the sum to lines of certain colours: 215 for the whole bill, 45 for colour
  // 1. For colours without any line the amount is null, not zero.
  const struct {
    const char* macro;
    bool empty;
    const char* amount;
  } cases[] = {{"", false, "215"}, {" and dea.idcolor in (1)", false, "45"}, {" and dea.idcolor in (7, 8)", true, ""}};
  for (const auto& c : cases) {
    m().BankSQL.SetMacro("bankmacro", c.macro);
    ASSERT_TRUE(ReopenDataSetList({&m().BankSQL}));
    EXPECT_EQ(m().BankSQL.FieldByName("AMOUNT").IsNull(), c.empty) << c.macro;
    if (!c.empty) {
      EXPECT_EQ(m().BankSQL.FieldByName("AMOUNT").AsDecimal(), rtl::Decimal::FromString(c.amount)) << c.macro;
    }
  }
}

TEST_F(RestaurantTest, BillLinesShowPriceQuantityAndAmountRedOnceSent) {
  InsertBill(*database, {.key = 65000, .table = 104, .seat = 4, .saleamount = "1"});
  // A name with tags and an ampersand, to show that the cell displays them as text and does not
  // take them as markup.
  database->Exec(
      "insert into commodity (idkey, idcommoditytree, idclass, text, saleprices, lockdiscount, ccol7)"
      " values (1099, 11, 1, '<b>Bold</b> & co', 0, 0, '0')");
  // The values go into the statement as they stand, so the text null becomes an SQL null. A null
  // print mark counts as not sent, like 0.
  const struct {
    int key, item;
    const char *expect, *factor, *print;
  } lines[] = {
      {65001, 1020, "12.5", "2", "0"},    {65002, 1099, "0", "1", "null"},    {65003, 1020, "12.5", "2", "1"},
      {65004, 1020, "12.5", "null", "1"}, {65005, 1020, "12.5", "null", "0"},
  };
  for (const auto& l : lines)
    database->Exec(
        "insert into dealership03 (idkey, idinvoice03, idcommodity, quantityfactor, quantitybox, quantity,"
        " salepriceexpect, salepricediscount, salepricedoc, isgo, xf_print) values (" +
        std::to_string(l.key) + ", 65000, " + std::to_string(l.item) + ", " + l.factor + ", 1, 2, " + l.expect +
        ", 0, " + l.expect + ", 0, " + l.print + ")");
  // The bill is opened after its lines are inserted, so that DocInside reads all five.
  ASSERT_TRUE(m().OpenBill(65000, 104, 4));
  const std::string red = "<font color=\"#FF0000\">", end = "</font>";
  const struct {
    const char *text, *priceqt, *amount;
  } expected[] = {
      {"Торт &quot;Медовик&quot;", "12.5 X 2", "25"},
      {"&lt;b&gt;Bold&lt;/b&gt; &amp; co", "0 X 1", "0"},
      {"", "", ""},  // sent: filled below with the highlight
      {"", "", ""},
      {"Торт &quot;Медовик&quot;", "", "25"},
  };
  const auto cells = [&](int row) {
    m().DocInside.SetRecNo(row);
    return std::vector<std::string>{m().DocInside.FieldByName("html_text").AsString(),
                                    m().DocInside.FieldByName("html_priceqt").AsString(),
                                    m().DocInside.FieldByName("Html_amount").AsString()};
  };
  // 12.5 times a factor of 2 gives 25.
  EXPECT_EQ(cells(1), (std::vector<std::string>{expected[0].text, expected[0].priceqt, expected[0].amount}));
  EXPECT_EQ(cells(2), (std::vector<std::string>{expected[1].text, expected[1].priceqt, expected[1].amount}));
  EXPECT_EQ(cells(3), (std::vector<std::string>{red + "Торт &quot;Медовик&quot;" + end, red + "12.5 X 2" + end,
                                                red + "25" + end}));
  // A sent line without quantity: its name in red, no price, no amount.
  EXPECT_EQ(cells(4), (std::vector<std::string>{red + "Торт &quot;Медовик&quot;" + end, "", ""}));
  EXPECT_EQ(cells(5), (std::vector<std::string>{expected[4].text, expected[4].priceqt, expected[4].amount}));
}

// A name longer than its cell is cut as plain text, before it is escaped
// and highlighted: no cut falls inside an escape or the closing tag.
TEST_F(RestaurantTest, ALongNameIsCutBeforeItIsEscaped) {
  const std::string name = "B" + std::string(100, '&') + std::string(149, 'C');  // 250 characters, the column's width
  // Each ampersand grows to five characters, so the cell holds 1 + 500 + 149 = 650. Cutting the
  // escaped text at 250 would leave B, 49 whole escapes and a broken "&amp" without its semicolon.
  std::string escaped = "B";
  for (int i = 0; i < 100; ++i) escaped += "&amp;";
  escaped += std::string(149, 'C');
  InsertBill(*database, {.key = 66000, .table = 104, .seat = 3, .saleamount = "1"});
  database->Exec(
      "insert into commodity (idkey, idcommoditytree, idclass, text, saleprices, lockdiscount, ccol7)"
      " values (1098, 11, 1, '" +
      name + "', 0, 0, '0')");
  // The same name once unsent and once sent; the second also needs its closing tag intact after
  // the long text.
  const struct {
    int key;
    const char* print;
    std::string cell;
  } lines[] = {{66001, "0", escaped}, {66002, "1", "<font color=\"#FF0000\">" + escaped + "</font>"}};
  for (const auto& l : lines)
    database->Exec(
        "insert into dealership03 (idkey, idinvoice03, idcommodity, quantityfactor, quantitybox, quantity,"
        " salepriceexpect, salepricediscount, salepricedoc, isgo, xf_print) values (" +
        std::to_string(l.key) + ", 66000, 1098, 1, 1, 1, 5, 0, 5, 0, " + l.print + ")");
  ASSERT_TRUE(m().OpenBill(66000, 104, 3));
  for (const auto& l : lines) {
    // Found by key, so the check does not depend on the order of the lines.
    ASSERT_TRUE(m().DocInside.Locate("IDKEY", db::Variant{std::int64_t{l.key}}));
    EXPECT_EQ(m().DocInside.FieldByName("html_text").AsString(), l.cell) << "xf_print " << l.print;
  }
}

TEST_F(RestaurantTest, GroupsListedForACashPlaceAreHiddenThereOnly) {
  // Hides group 20 at this cash place. The menu below is asked for group 21, whose items disappear
  // with it.
  database->Exec("insert into xf_menu_pos (idkey, cashplace) values (20, 'KASSA 9')");
  const auto menu = [&](const char* place) {
    m().xf_menu.ParamByName("cashplace").SetAsString(place);
    m().xf_menu.ParamByName("IDKey").SetAsInteger(21);
    m().xf_menu.ParamByName("IDViewType").SetAsInteger(0);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a lambda
    // that returns a size.
    EXPECT_TRUE(ReopenDataSetList({&m().xf_menu}));
    return Column(m().xf_menu, "IDKEY").size();
  };
  EXPECT_EQ(menu("KASSA 9"), 0u);
  EXPECT_EQ(menu("KASSA 1"), 3u);
  m().xf_groups.ParamByName("cashplace").SetAsString("KASSA 9");
  ASSERT_TRUE(ReopenDataSetList({&m().xf_groups}));
  // The exact list is compared, order included, so the hidden group must be missing and the other
  // two must stay.
  EXPECT_EQ(Column(m().xf_groups, "TEXT"), (std::vector<std::string>{"Кухня", "Десерти"}));
  // Removes the row again, because the database is shared with the tests that follow.
  database->Exec("delete from xf_menu_pos where cashplace = 'KASSA 9'");
}

TEST_F(RestaurantTest, DiscountCardsListCardsNotTheirGroups) {
  ASSERT_TRUE(ReopenDataSetList({&m().DiscountCards}));
  const auto cards = Column(m().DiscountCards, "TEXT");
  EXPECT_EQ(std::count(cards.begin(), cards.end(), "Ольга Петренко"), 1);
  // A row whose key equals its parent's key is a group. The count leaves those out, so a group
  // listed by mistake would make the numbers differ.
  EXPECT_EQ(static_cast<std::int64_t>(cards.size()),
            database->Int("select count(*) from discountcard where idkey <> idparent"));
}

}  // namespace
