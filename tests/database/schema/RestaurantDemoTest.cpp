// The restaurant's statements return sensible rows on the demo data.
#include "DemoDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;
using Value = FirebirdSession::Value;

// The two names follow each other with nothing between them and are matched as one run, so their
// order and adjacency in the stored list matter too.
const std::string kWaiterRights = "lmbresource.vel_res_kassalmbresource.vel_res_mw_sale\r";
const std::string kPrefix = "lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_";

// The shared database is for reading only. Tests that insert rows create a DemoDatabase of their
// own, because the exact counts and sums expected here depend on unchanged demo data.
class RestaurantDemo : public testing::Test {
protected:
  static void SetUpTestSuite() { db_ = new DemoDatabase(); }
  static void TearDownTestSuite() { delete db_; db_ = nullptr; }
  static DemoDatabase* db_;
};
DemoDatabase* RestaurantDemo::db_ = nullptr;

struct LoginCase {
  const char* typed;
  Value user;  // display name of the row found, nullopt for none
  // The IDACTIVE expected in the row, as text. The user of 4444 is still found, with -1, so the
  // statement doesn't filter such users out and its caller has to look at this column.
  Value active;
};
void PrintTo(const LoginCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class SignIn : public RestaurantDemo, public testing::WithParamInterface<LoginCase> {};

// A password that matches nobody gives no row. So does 222, although it is a part of 2222: a
// fragment shorter than four characters must not sign anyone in.
TEST_P(SignIn, FindsTheUserByWholePasswordOrItsLastFour) {
  auto rows = db_->Records("xf_UserName select", {{"IDPASSWORD", GetParam().typed}});
  if (!GetParam().user) {
    EXPECT_TRUE(rows.empty());
    return;
  }
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["TEXT"], GetParam().user);
  EXPECT_EQ(rows[0]["IDACTIVE"], GetParam().active);
}

// No name generator is given, so the cases are numbered, and PrintTo shows the typed text when one
// fails.
INSTANTIATE_TEST_SUITE_P(DemoUsers, SignIn,
                         testing::Values(LoginCase{"1111", "Олена Коваль", "0"},
                                         LoginCase{"2222", "Андрій Мельник", "0"},
                                         LoginCase{"3333", "Ірина Бондар", "0"},
                                         LoginCase{"4444", "Петро Звільнений", "-1"},
                                         LoginCase{"5555", "Марія Шевченко", "0"},
                                         LoginCase{"9999", std::nullopt, std::nullopt},
                                         LoginCase{"222", std::nullopt, std::nullopt}));

TEST_F(RestaurantDemo, DemoUsersHoldTheirRights) {
  auto users = db_->Select("select IDPASSWORD, USERTYPE, PRIVILAGELIST from USERPRIVILAGE order by IDKEY");
  ASSERT_EQ(users.size(), 5u);
  EXPECT_EQ(users[0]["USERTYPE"], "1");  // the manager holds every right
  const std::string waiter = *users[1]["PRIVILAGELIST"];
  EXPECT_THAT(waiter, HasSubstr(kWaiterRights));
  // The closing \r belongs to the searched text, so a longer right that merely begins with this
  // name doesn't match.
  EXPECT_THAT(waiter, HasSubstr("lmbresource.lmb_cash_List\r"));
  EXPECT_THAT(waiter, HasSubstr(kPrefix + "edititem\r"));
  // Searched without the closing \r, so any right beginning with this text would fail the test.
  EXPECT_THAT(waiter, testing::Not(HasSubstr(kPrefix + "NOTOWNERTABLE")));
  const std::string clerk = *users[2]["PRIVILAGELIST"];
  for (const char* key : {"lmbresource.lmb_invoiceinv\r", "lmbresource.lmb_invoice01\r",
                          "lmbresource.lmb_invoice05\r", "lmbresource.lmb_invoice04\r"})
    EXPECT_THAT(clerk, HasSubstr(key));
  EXPECT_THAT(clerk, testing::Not(HasSubstr(kWaiterRights)));
}

struct ShiftCase {
  const char* name;
  const char* cashplace;
  const char* depot;
  const char* state;
};
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

class ShiftCheck : public RestaurantDemo, public testing::WithParamInterface<ShiftCase> {};

// The statement gives exactly one row even when the cash place has no shift in the depot; state 2
// then stands for none. The cash place is compared without regard to case, but the depot must
// match as well.
TEST_P(ShiftCheck, GivesTheStateOfTheLastShiftOfTheCashPlace) {
  auto rows = db_->Records("xc_cashjornal_check", {{"CASHPLACE", GetParam().cashplace}, {"IDDEPOT", GetParam().depot}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["NEEDCLOSE"], GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(DemoShifts, ShiftCheck,
                         testing::Values(ShiftCase{"DemoTerminalOpenToday", "kassa 1", "1", "0"},
                                         ShiftCase{"CashPlaceInAnyCase", "KASSA 1", "1", "0"},
                                         ShiftCase{"OtherCashPlaceHasNone", "kassa 2", "1", "2"},
                                         ShiftCase{"OtherDepotHasNone", "kassa 1", "2", "2"}),
                         [](const testing::TestParamInfo<ShiftCase>& info) { return std::string(info.param.name); });

TEST_F(RestaurantDemo, TheOpenShiftIsTodaysAndReadable) {
  auto check = db_->Records("xc_cashjornal_check", {{"CASHPLACE", "kassa 1"}, {"IDDEPOT", "1"}});
  auto today = db_->Session().Query("select current_date from rdb$database");
  EXPECT_EQ(check[0]["IDKEY"], "2");
  // The date is compared with the server's own current_date, so both texts come from the same
  // clock and in the same format.
  EXPECT_EQ(check[0]["IDDATE"], today[0][0]);
  auto shift = db_->Records("xc_cashjornal select", {{"IDKEY", "2"}});
  ASSERT_EQ(shift.size(), 1u);
  EXPECT_EQ(shift[0]["DEPOTTEXT"], "Ресторан \"Калина\"");
  EXPECT_EQ(shift[0]["AMOUNTSER"], "0.00");
  EXPECT_EQ(db_->Column("CheckCashJornal depot", "IDKEY", {{"IDKEY", "1"}}), std::vector<Value>{"1"});
  EXPECT_TRUE(db_->Column("CheckCashJornal depot", "IDKEY", {{"IDKEY", "-1"}}).empty());
}

// Up to two days after opening, a shift is in state 0. One opened three days ago or dated tomorrow
// gives 1, and a closed one gives 2. The rows of earlier cases stay in the table, so each case
// also shows that the check picks the shift with the highest key: key 104 is chosen although 101
// was opened later.
TEST_F(RestaurantDemo, ShiftStatesByOpeningDay) {
  DemoDatabase own;
  struct Case { int daysAgo; bool closed; const char* state; } cases[] = {
      {0, false, "0"}, {1, false, "0"}, {2, false, "0"}, {3, false, "1"}, {-1, false, "1"}, {3, true, "2"}};
  int key = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.daysAgo) + (c.closed ? " closed" : " open"));
    // Parameters are passed as text, and the casts make them integers for the date arithmetic and
    // the comparison. The last one selects between today as closing date and null for a shift
    // still open. The key is raised first, so the rows get 101 to 106 and the variable still holds
    // the inserted key below.
    own.Session().Execute("insert into CASHJORNAL (IDKEY, IDDEPOT, CASHPLACE, IDDATEOPEN, IDDATECLOSE) "
                          "values (?, 1, 'kassa 1', current_date - cast(? as integer), iif(cast(? as integer) = 1, current_date, null))",
                          {std::to_string(++key), std::to_string(c.daysAgo), c.closed ? "1" : "0"});
    auto rows = own.Records("xc_cashjornal_check", {{"CASHPLACE", "kassa 1"}, {"IDDEPOT", "1"}});
    EXPECT_EQ(rows[0]["NEEDCLOSE"], c.state);
    EXPECT_EQ(rows[0]["IDKEY"], std::to_string(key));
  }
}

// The VIP hall is offered at kassa 1 but not at kassa 2. The order of the halls is left open.
TEST_F(RestaurantDemo, HallsOfTheCashPlace) {
  EXPECT_THAT(db_->Column("xf_halls", "TEXT", {{"CASHPLACE", "kassa 1"}}),
              UnorderedElementsAre("Основний зал", "Літня тераса", "VIP-зал"));
  EXPECT_THAT(db_->Column("xf_halls", "TEXT", {{"CASHPLACE", "kassa 2"}}),
              UnorderedElementsAre("Основний зал", "Літня тераса"));
}

// IDKEY is the hall here and IDCASHJORNAL the shift whose bills are shown. Table 102 is the one in
// this hall with an open bill; the others must still be listed, with a null amount, an empty user
// name and a count of 0.
TEST_F(RestaurantDemo, TablesOfAHallShowTheirOpenBill) {
  auto tables = db_->Records("xf_tables", {{"IDKEY", "1"}, {"IDCASHJORNAL", "2"}});
  ASSERT_EQ(tables.size(), 6u);  // the table under repair is inactive
  for (auto& t : tables) {
    SCOPED_TRACE(*t["TEXT"]);
    // Both position columns must be non-null for every table.
    EXPECT_TRUE(t["TABLEFT"] && t["TABTOP"]);
    if (t["IDKEY"] == "102") {
      EXPECT_EQ(t["SALEAMOUNT"], "215.00");
      EXPECT_EQ(t["USERNAME"], "Андрій Мельник");
      EXPECT_EQ(t["COUNTBIILS"], "1");
      EXPECT_EQ(t["XF_PRINT1"], "0");
    } else {
      EXPECT_EQ(t["SALEAMOUNT"], std::nullopt);
      EXPECT_EQ(t["USERNAME"], "");
      EXPECT_EQ(t["COUNTBIILS"], "0");
    }
  }
  auto terrace = db_->Records("xf_tables", {{"IDKEY", "2"}, {"IDCASHJORNAL", "2"}});
  auto t1 = std::find_if(terrace.begin(), terrace.end(), [](auto& r) { return r["IDKEY"] == "201"; });
  ASSERT_NE(t1, terrace.end());
  EXPECT_EQ((*t1)["XF_PRINT1"], "1");  // pre-bill printed: shown green
  // The statement for a single table gives 0.00 here, unlike the null that the hall's list gives
  // for tables without a bill.
  auto one = db_->Records("xf_table", {{"IDKEY", "101"}, {"IDCASHJORNAL", "2"}});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]["SALEAMOUNT"], "0.00");
  EXPECT_EQ(one[0]["PLACES"], "4");
}

// The first row is the seat -1, so from then on the index in the result equals the seat number.
// Table 201 gives five rows: -1 and four seats.
TEST_F(RestaurantDemo, SeatsOfATable) {
  auto seats = db_->Records("ChiarSQL", {{"IDTABLE", "201"}, {"IDCASHJORNAL", "2"}, {"IDLANG", "1"}});
  ASSERT_EQ(seats.size(), 5u);
  EXPECT_EQ(seats[0]["IDCHAIR"], "-1");
  EXPECT_EQ(seats[0]["TEXT"], "Місце -1");
  EXPECT_EQ(seats[1]["TEXT"], "Місце 1");
  EXPECT_EQ(seats[1]["IDOPENCHECK"], "1");  // Марія's bill
  EXPECT_EQ(seats[2]["IDOPENCHECK"], "0");
  // IDLANG selects the language of the seat's label: 1 gives Ukrainian, 0 Russian.
  auto russian = db_->Records("ChiarSQL", {{"IDTABLE", "103"}, {"IDCASHJORNAL", "2"}, {"IDLANG", "0"}});
  EXPECT_EQ(russian[2]["TEXT"], "Место 2");
  EXPECT_EQ(db_->Records("ChiarSQL", {{"IDTABLE", "106"}, {"IDCASHJORNAL", "2"}, {"IDLANG", "1"}}).size(), 1u);
}

// IDVIEWTYPE works like the mode of SP_GETALLCHILD: 0 lists the items of the group itself, 1 those
// of everything below it, and 2 is used with a name search. Key -1 therefore gives nothing with
// view type 0.
TEST_F(RestaurantDemo, MenuByCategoryLeafAndSearch) {
  DemoDatabase::Params kitchen{{"CASHPLACE", "KASSA 1"}, {"IDKEY", "10"}, {"IDVIEWTYPE", "1"}, {"IDINVOICE", "5101"}};
  auto items = db_->Records("xf_menu", kitchen);
  EXPECT_EQ(items.size(), 11u);
  EXPECT_EQ(items.front()["GROUPTEXT"], "01 Салати");
  auto borscht = std::find_if(items.begin(), items.end(), [](auto& r) { return r["IDKEY"] == "1004"; });
  ASSERT_NE(borscht, items.end());
  EXPECT_EQ((*borscht)["SALEPRICE"], "85.000");
  // The quantity already on the bill given as IDINVOICE. Two portions at 85.000 make the 170.00 of
  // that bill's first line.
  EXPECT_EQ((*borscht)["QUANTITYBILL"], "2.000000");
  EXPECT_THAT(db_->Column("xf_menu", "TEXT", {{"CASHPLACE", "KASSA 1"}, {"IDKEY", "30"}, {"IDVIEWTYPE", "1"}}),
              ElementsAre("Сирники зі сметаною", "Торт \"Медовик\""));  // the strudel is on the stop list
  EXPECT_EQ(db_->Column("xf_menu", "IDKEY", {{"CASHPLACE", "KASSA 1"}, {"IDKEY", "21"}, {"IDVIEWTYPE", "0"}}).size(), 3u);
  EXPECT_TRUE(db_->Column("xf_menu", "IDKEY", {{"CASHPLACE", "KASSA 1"}, {"IDKEY", "-1"}, {"IDVIEWTYPE", "0"}}).empty());
  EXPECT_TRUE(db_->Column("xf_menu", "IDKEY", {{"CASHPLACE", "KASSA 1"}, {"IDKEY", "40"}, {"IDVIEWTYPE", "1"}}).empty());
  // The name is matched without regard to case, in Cyrillic too: САЛАТ finds Салат.
  EXPECT_THAT(db_->Column("xf_menu name search", "TEXT",
                          {{"CASHPLACE", "KASSA 1"}, {"IDKEY", "10"}, {"IDVIEWTYPE", "2"}, {"ANAME", "САЛАТ"}}),
              ElementsAre("Салат \"Олів'є\"", "Салат грецький", "Салат \"Цезар\" з куркою"));
  auto weighed = db_->Records("xf_menu refresh", {{"OLD_IDKEY", "1010"}});
  ASSERT_EQ(weighed.size(), 1u);
  EXPECT_EQ(weighed[0]["QUANTITYBOX"], "1000.000");
  EXPECT_EQ(weighed[0]["IDSCALE"], "1");
}

// An entry for group 20 also hides the items of group 21 at that cash place. The same query for
// KASSA 1 still gives three items, which shows that the entry and not missing data empties the
// first result.
TEST_F(RestaurantDemo, MenuHidesGroupsListedForTheCashPlace) {
  DemoDatabase own;
  own.Session().Execute("insert into XF_MENU_POS (IDKEY, CASHPLACE) values (20, 'KASSA 9')");
  DemoDatabase::Params bar{{"CASHPLACE", "KASSA 9"}, {"IDKEY", "21"}, {"IDVIEWTYPE", "0"}};
  EXPECT_TRUE(own.Column("xf_menu", "IDKEY", bar).empty());
  bar["CASHPLACE"] = "KASSA 1";
  EXPECT_EQ(own.Column("xf_menu", "IDKEY", bar).size(), 3u);
  // The bar, group 20, is gone from the top categories of both statements. The cash place was
  // stored in capitals and is found in small letters as well.
  EXPECT_THAT(own.Column("DynSQL top categories", "TEXT", {{"CASHPLACE", "kassa 9"}}),
              UnorderedElementsAre("Кухня", "Десерти"));
  EXPECT_THAT(own.Column("xf_groups", "TEXT", {{"CASHPLACE", "KASSA 9"}}), ElementsAre("Кухня", "Десерти"));
}

TEST_F(RestaurantDemo, MenuCategories) {
  EXPECT_THAT(db_->Column("DynSQL top categories", "TEXT", {{"CASHPLACE", "kassa 1"}}),
              UnorderedElementsAre("Кухня", "Бар", "Десерти"));
  EXPECT_THAT(db_->Column("DynSQL child categories", "TEXT", {{"CASHPLACE", "kassa 1"}, {"IDKEY", "10"}}),
              UnorderedElementsAre("Салати", "Перші страви", "Гарячі страви"));
  // With LASTIDKEY the statement gives the children of that group; without it, the top groups. Its
  // order is checked, while the two statements above may return theirs in any order.
  EXPECT_THAT(db_->Column("xf_groups", "TEXT", {{"CASHPLACE", "KASSA 1"}, {"LASTIDKEY", "20"}}),
              ElementsAre("Гарячі напої", "Холодні напої"));
}

TEST_F(RestaurantDemo, OpenBillsOfTheShift) {
  auto bills = db_->Records("ActiveBills", {{"IDKEY", "2"}, {"IDLANG", "1"}});
  ASSERT_EQ(bills.size(), 2u);
  for (auto& b : bills) {
    EXPECT_EQ(b["PAYTEXT"], "Готівка");
    EXPECT_EQ(b["OPENTEXT"], "Відкритий");
    EXPECT_EQ(b["DEPOTTEXT"], "Ресторан \"Калина\"");
  }
  // The name joins the table and the seat. A bill for the whole table has no seat text, which
  // leaves the space at the end of "Стіл 2 ".
  EXPECT_THAT(db_->Column("ActiveBills", "TABLENAME", {{"IDKEY", "2"}, {"IDLANG", "1"}}),
              UnorderedElementsAre("Стіл 2 ", "Т-1 Місце 1"));
  // This form narrows the list to the bills of the named user, so only one of the two remains.
  EXPECT_THAT(db_->Column("ActiveBills own bills", "IDKEY",
                          {{"IDKEY", "2"}, {"IDLANG", "3"}, {"USERNAME", "Марія Шевченко"}}),
              ElementsAre("5201"));
  EXPECT_TRUE(db_->Records("ActiveBills", {{"IDKEY", "1"}, {"IDLANG", "1"}}).empty());
}

// The header can be found by the bill's key or by table and seat, where -1 stands for no seat. The
// amounts of bill 5101 have to agree across statements: the first line is 170.00, the colours
// query gives 45.00, and together they make the 215.00 of the header and of BankSQL. A change to
// the demo lines must keep these in step.
TEST_F(RestaurantDemo, BillHeaderAndLines) {
  auto title = db_->Records("Doctitle select bill key",
                            {{"IDCASHJORNAL", "2"}, {"IDBILL", "5101"}, {"XF_TABLE", "102"}, {"XF_CHAIR", "-1"}, {"IDLANG", "0"}});
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0]["PAYTEXT"], "Наличные");
  EXPECT_EQ(title[0]["TABLENAME"], "Стіл 2 ");
  EXPECT_EQ(title[0]["AMOUNTTOPAY"], "215.00");
  // A bill without a bonus balance gives null, not zero.
  EXPECT_EQ(title[0]["BONUSBALANCE"], std::nullopt);
  EXPECT_FALSE(title[0]["IDNO"]->empty());
  auto bySeat = db_->Records("Doctitle select", {{"IDCASHJORNAL", "2"}, {"XF_TABLE", "201"}, {"XF_CHAIR", "1"}, {"IDLANG", "1"}});
  ASSERT_EQ(bySeat.size(), 1u);
  EXPECT_EQ(bySeat[0]["TABLENAME"], "Т-1 Місце 1");
  auto lines = db_->Records("DocInside select", {{"IDKEY", "5101"}});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["SALEAMOUNT"], "170.00");
  EXPECT_EQ(lines[0]["GROUPTEXT"], "Перші страви");
  EXPECT_EQ(lines[1]["IDSCALE"], "0");
  EXPECT_EQ(db_->Column("BankSQL colours", "AMOUNT", {{"IDKEY", "5101"}}), std::vector<Value>{"45.00"});
  EXPECT_EQ(db_->Column("BankSQL", "AMOUNT", {{"IDKEY", "5101"}}), std::vector<Value>{"215.00"});
  EXPECT_EQ(db_->Column("lines not sent", "COUNT", {{"IDKEY", "5101"}}), std::vector<Value>{"1"});
}

TEST_F(RestaurantDemo, DiscountCardsAndCompany) {
  // The search ignores case in names and also accepts digits.
  EXPECT_THAT(db_->Column("DiscountCards search", "TEXT", {{"SEARCHTEXT", "ольга"}}), ElementsAre("Ольга Петренко"));
  EXPECT_THAT(db_->Column("DiscountCards search", "DISCOUNT", {{"SEARCHTEXT", "2001"}}), ElementsAre("10.00"));
  EXPECT_EQ(db_->Records("DiscountCards").size(), 4u);  // cards, not their groups
  EXPECT_FALSE(db_->Records("valid card exists").empty());
  auto company = db_->Records("Company");
  ASSERT_EQ(company.size(), 1u);
  EXPECT_EQ(company[0]["OP16"], "1");
}

// Bill 5101 has one line not sent yet, the coffee, and it belongs to department 20. That
// department gets a ticket with it, and department 10 gets none.
TEST_F(RestaurantDemo, KitchenTicketsGoToTheDepartmentsPrinters) {
  auto printers = db_->Records("xf_prn_master", {{"TERMINALNAME", "KASSA 1"}});
  ASSERT_EQ(printers.size(), 3u);
  EXPECT_EQ(printers[0]["PRINTERNAME"], "kitchen");
  EXPECT_EQ(printers[1]["PRINTERNAME"], "bar");
  auto bar = db_->Records("xf_prn_slave", {{"IDKEY", "5101"}, {"IDDEPOT", "20"}, {"IDLANG", "1"}});
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0]["TEXT"], "Кава американо");
  EXPECT_EQ(bar[0]["QUANTITY"], "1.000000");
  EXPECT_EQ(bar[0]["PAPERNAME"], "Замовлення");
  EXPECT_EQ(bar[0]["DESCRIPTION"], "без цукру");
  EXPECT_EQ(bar[0]["TABLENAME"], "Стіл 2 ");
  EXPECT_TRUE(db_->Records("xf_prn_slave", {{"IDKEY", "5101"}, {"IDDEPOT", "10"}, {"IDLANG", "1"}}).empty());
  auto cancelled = db_->Records("xf_prn_slave cancelled bill", {{"IDKEY", "5001"}, {"IDDEPOT", "20"}, {"IDLANG", "0"}});
  EXPECT_TRUE(cancelled.empty());  // its cancelled line's ticket was printed already (XF_PRINT 2)
  // The same line is still there on a second read, because the select doesn't mark it as printed.
  // IDLANG 3 gives the ticket's title in English.
  auto served = db_->Records("xf_prn_slave", {{"IDKEY", "5101"}, {"IDDEPOT", "20"}, {"IDLANG", "3"}});
  EXPECT_EQ(served[0]["PAPERNAME"], "Request");
}

}  // namespace
