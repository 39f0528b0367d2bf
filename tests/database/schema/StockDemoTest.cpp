// Stock documents, goods receipts, item search and shift reports on the demo data.
#include "DemoDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;
using Value = FirebirdSession::Value;

class StockDemo : public testing::Test {
protected:
  static void SetUpTestSuite() {
    db_ = new DemoDatabase();
    today_ = *db_->Session().Query("select current_date from rdb$database")[0][0];
    yesterday_ = *db_->Session().Query("select current_date - 1 from rdb$database")[0][0];
  }
  static void TearDownTestSuite() { delete db_; db_ = nullptr; }
  static DemoDatabase* db_;
  static std::string today_, yesterday_;
};
DemoDatabase* StockDemo::db_ = nullptr;
std::string StockDemo::today_, StockDemo::yesterday_;

TEST_F(StockDemo, TodaysDocumentsWithTheirDepots) {
  auto counts = db_->Records("Inventory select", {{"IDDATE", today_}});
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0]["DEPOTTEXT"], "Ресторан \"Калина\"");
  EXPECT_EQ(counts[0]["SALEAMOUNT"], "1008.00");
  auto transfers = db_->Records("Invoice05 select", {{"IDDATE", today_}});
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0]["DEPOTTEXTOUT"], "Центральний склад");
  EXPECT_EQ(transfers[0]["DEPOTTEXTIN"], "Ресторан \"Калина\"");
  EXPECT_EQ(db_->Records("Invoice04 select", {{"IDDATE", today_}}).size(), 1u);
  EXPECT_TRUE(db_->Records("Inventory select", {{"IDDATE", yesterday_}}).empty());
  EXPECT_EQ(db_->Records("Depots").size(), 3u);
}

TEST_F(StockDemo, DocumentLinesWithAmounts) {
  auto counted = db_->Records("InventoryData select", {{"IDKEY", "6001"}});
  ASSERT_EQ(counted.size(), 2u);
  EXPECT_THAT(db_->Column("InventoryData select", "SALEAMOUNT", {{"IDKEY", "6001"}}),
              UnorderedElementsAre("840.000000000", "168.000000000"));
  EXPECT_EQ(counted[0]["QUANTITY04"], std::nullopt);
  EXPECT_EQ(counted[0]["NESTEDTEXT"], "");
  auto one = db_->Records("InvRec select", {{"IDKEY", "6002"}});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]["TEXT"], "Цукор білий 4820000000011");
  EXPECT_TRUE(db_->Records("InvRec select", {{"IDKEY", "-1"}}).empty());
  auto moved = db_->Records("Dealership05Data select", {{"IDKEY", "6201"}});
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0]["SALEAMOUNT"], "350.000");
  EXPECT_EQ(db_->Column("Dealership04Data select", "COSTAMOUNT", {{"IDKEY", "6101"}}),
            std::vector<Value>{"58.000000000"});
}

TEST_F(StockDemo, ReceiptsWithSupplierAndStock) {
  auto receipts = db_->Records("Invoice01 select", {{"IDDATE", today_}});
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0]["SUPPLIERTEXT"], "ПП \"Молочний край\"");
  EXPECT_EQ(receipts[0]["COSTAMOUNT"], "850.00");
  EXPECT_EQ(receipts[0]["COSTAMOUNT1"], "850.0000");
  EXPECT_EQ(receipts[0]["COSTAMOUNTFULL"], "1020.0000");
  auto lines = db_->Records("Dealership01Data select", {{"IDKEY", "6301"}});
  ASSERT_EQ(lines.size(), 2u);
  for (auto& line : lines) {
    SCOPED_TRACE(*line["TEXT"]);
    EXPECT_EQ(line["TAXAMOUNT"], line["COSTAMOUNT"]);
    if (line["IDCOMMODITY"] == "2006") {
      EXPECT_EQ(line["QUANTITY_REM"], "30.000000");
      EXPECT_EQ(line["SALEPRICE_CATALOG"], "36.900");
      EXPECT_EQ(line["FFWEIGHT"], "18.000000000");
    } else {
      EXPECT_EQ(line["QUANTITY_REM"], std::nullopt);  // no kefir in the restaurant's depot
    }
  }
  EXPECT_THAT(db_->Column("Supplier", "TEXT"),
              ElementsAre("ПП \"Молочний край\"", "ТОВ \"Хлібодар\"", "ФОП Коваленко І. П."));
}

TEST_F(StockDemo, ItemSearchInTheTerminalsDepot) {
  DemoDatabase::Params search{{"IDDEPOT", "1"}, {"IDSCHEME", "67"}, {"IDDATE", today_}};
  auto all = db_->Records("ItemsSearch_Inv", search);
  EXPECT_EQ(all.size(), 9u);  // eight goods in stock and kefir without stock
  auto kefir = std::find_if(all.begin(), all.end(), [](auto& r) { return r["IDCOMMODITY"] == "2008"; });
  ASSERT_NE(kefir, all.end());
  EXPECT_EQ((*kefir)["QUANTITY"], "1.000000");
  EXPECT_EQ((*kefir)["COSTPRICE"], "18.000");
  EXPECT_EQ((*kefir)["IDCOLOR"], "0");
  EXPECT_THAT(db_->Column("ItemsSearch_Inv by weight barcode", "TEXT", search), ElementsAre("Сир твердий ваговий"));
  EXPECT_TRUE(db_->Records("ItemsSearch_Inv by code", search).empty());
  EXPECT_TRUE(db_->Records("ItemsSearch_Inv stock only", search).empty());
  EXPECT_THAT(db_->Column("ItemsSearch_Inv by name", "TEXT", search), testing::IsEmpty());
}

TEST_F(StockDemo, ReceiptSearchConvertsPricesToTheDocumentCurrency) {
  DemoDatabase::Params search{{"IDCURRENCY", "UAH"}, {"IDDATE", today_}, {"IDCOMPANY", "1"}};
  auto items = db_->Records("ItemsSearch_Inv01", search);
  EXPECT_EQ(items.size(), 9u);  // the goods; menu dishes are of another class
  auto oil = std::find_if(items.begin(), items.end(), [](auto& r) { return r["IDKEY"] == "2009"; });
  ASSERT_NE(oil, items.end());
  EXPECT_EQ((*oil)["DELIVERYPRICE_CURRENCY"], "291.200");
  EXPECT_EQ((*oil)["SALEPRICES_CURRENCY"], "405.900");
  auto sugar = std::find_if(items.begin(), items.end(), [](auto& r) { return r["IDKEY"] == "2001"; });
  ASSERT_NE(sugar, items.end());
  EXPECT_EQ((*sugar)["QUANTITY"], "225.000000");  // every depot of the company
  EXPECT_EQ((*sugar)["IDMEASUREFACTOR"], "1.000");
}

TEST_F(StockDemo, ShiftReports) {
  auto shifts = db_->Records("SCashJornalSQL", {{"IDDATE", yesterday_}});
  ASSERT_EQ(shifts.size(), 1u);
  EXPECT_EQ(shifts[0]["AMOUNTBON"], "20.00");
  EXPECT_EQ(shifts[0]["AMOUNTSER"], "0.00");
  EXPECT_EQ(shifts[0]["AMOUNTDISCOUNT"], "25.00");
  EXPECT_EQ(shifts[0]["IDINVOICE15"], "0");

  std::vector<std::string> totals;
  for (auto& r : db_->Records("SCashTotal", {{"IDKEY", "1"}, {"IDLANG", "1"}}))
    totals.push_back(r["TEXT"].value_or("-") + "|" + r["PAYTEXT"].value_or("-") + "|" + r["AVALUE"].value_or("-"));
  EXPECT_THAT(totals, UnorderedElementsAre("Статистика|К-сть чеків|1.00", "Статистика|Середній чек|540.00",
                                           "Андрій Мельник|Готівка|540.00", "Кухня|Готівка|475.00",
                                           "Бар|Готівка|65.00", "Червоний|Готівка|475.00", "Синій|Готівка|65.00"));
  EXPECT_TRUE(db_->Records("SCashTotal", {{"IDKEY", "2"}, {"IDLANG", "1"}}).empty());

  DemoDatabase::Params range{{"IDDATESTART", yesterday_}, {"IDDATEEND", today_}, {"IDLANG", "1"}};
  EXPECT_THAT(db_->Column("SSoldItems", "SALEAMOUNT", range), ElementsAre("65.00", "161.50", "313.50"));
  auto cancelled = db_->Records("SCanceledItems", range);
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0]["XF_REASON"], "Гість передумав");
  EXPECT_EQ(cancelled[0]["GROUPTEXT"], "Бар");
}

}  // namespace
