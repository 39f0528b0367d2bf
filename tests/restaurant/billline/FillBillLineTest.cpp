// A menu item becomes a new bill line: quantities, prices and state, and an
// item on the stop list adds nothing.
#include <gtest/gtest.h>

#include "../../appcore/billcore/BillTestSupport.h"
#include "appcore/DataSetHelpers.h"
#include "restaurant/UmdlSale.h"

namespace {

using namespace billtest;
using rtl::Decimal;

class FillBillLineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    database = new DemoDatabase;
    // A weighed item without a factor and a portion with a factor of 0.
    database->Exec("update commodity set quantityfactor = null where idkey = 1011");
    database->Exec("update commodity set ccol7 = '1', quantityfactor = 0 where idkey = 1008");
  }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override {
    SignInAndCheckShift(m());
    OpenTableSeat(m(), 106, -1);
  }
  // The menu as the order screen's name search reads it, on one item.
  db::DataSet& MenuItem(int key) {
    db::DataSet& menu = m().xf_menu;
    menu.Close();
    menu.ParamByName("cashplace").SetAsString("KASSA 1");
    menu.SetMacro("WhereSearch", " and a.idkey = ?aname");
    menu.ParamByName("aname").SetAsInteger(key);
    menu.ParamByName("idkey").SetAsInteger(-1);
    menu.ParamByName("IDViewType").SetAsInteger(2);
    EXPECT_TRUE(ReopenDataSetList({&menu}));
    EXPECT_FALSE(menu.IsEmpty()) << key;
    return menu;
  }
  TUniMainModule& m() { return *module; }
  static DemoDatabase* database;
  std::unique_ptr<TUniMainModule> module = NewModule(database->File());
};
DemoDatabase* FillBillLineTest::database = nullptr;

TEST_F(FillBillLineTest, QuantitiesAndPricesFromTheItem) {
  struct Case {
    int item;
    const char *factor, *box, *price;
  } cases[] = {
      {1004, "1", "1", "85"},         // a portion: the menu gives 1
      {1010, "1000", "1000", "420"},  // weighed: the factor stays for the waiter to change
      {1008, "1", "1", "80"},         // weighed with factor 0: 1
  };
  for (const Case& c : cases) {
    db::DataSet& line = m().DocInside;
    line.Append();
    TmdlSale::FillBillLine(line, MenuItem(c.item));
    EXPECT_EQ(line.FieldByName("IDCOMMODITY").AsInteger(), c.item);
    EXPECT_EQ(line.FieldByName("QUANTITYFACTOR").AsDecimal(), Decimal::FromString(c.factor)) << c.item;
    EXPECT_EQ(line.FieldByName("QUANTITYBOX").AsDecimal(), Decimal::FromString(c.box)) << c.item;
    // The quantity itself is factor over box, computed when the line is posted.
    EXPECT_EQ(line.FieldByName("QUANTITY").AsDecimal(), Decimal(1)) << c.item;
    for (const char* price : {"SALEPRICE", "SALEPRICEEXPECT", "SALEPRICEDOC"})
      EXPECT_EQ(line.FieldByName(price).AsDecimal(), Decimal::FromString(c.price)) << c.item << price;
    EXPECT_EQ(line.FieldByName("ISGO").AsInteger(), 0);  // the open bill's IDSAVE: a new line
    EXPECT_EQ(line.FieldByName("COSTPRICE").AsDecimal(), Decimal(0));
    line.Cancel();
  }
}

TEST_F(FillBillLineTest, AnItemWithoutFactorGetsOne) {
  db::DataSet& line = m().DocInside;
  line.Append();
  TmdlSale::FillBillLine(line, MenuItem(1011));
  EXPECT_EQ(line.FieldByName("QUANTITYFACTOR").AsDecimal(), Decimal(1));
  line.Post();
  EXPECT_EQ(database->Int("select count(*) from dealership03 d join invoice03 i on i.idkey = d.idinvoice03"
                          " where i.xf_table = 106 and i.idsave = 0 and d.idcommodity = 1011"),
            1);
}

TEST_F(FillBillLineTest, AStopListedItemCancelsTheNewLine) {
  db::DataSet& menu = MenuItem(1004);
  menu.Edit();
  menu.FieldByName("XF_STOP").SetAsInteger(-1);  // stopped since the menu was read
  db::DataSet& line = m().DocInside;
  line.Append();
  TmdlSale::FillBillLine(line, menu);
  EXPECT_EQ(line.State(), db::DataSetState::Browse);
  menu.Cancel();
}

}  // namespace
