// Shift reports on the demo data. (The stock documents, receipts and item
// search are checked on the demo data by the data module's tests.)
#include "DemoDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;
using Value = FirebirdSession::Value;

// The suite shares one database, built once before its first test. Both dates come from the
// server's current_date, so they follow the same clock as the SQL and not that of the test
// program.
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

TEST_F(StockDemo, ShiftReports) {
  auto shifts = db_->Records("SCashJornalSQL", {{"IDDATE", yesterday_}});
  // An assertion that ends the test, because indexing an empty result below would be undefined.
  ASSERT_EQ(shifts.size(), 1u);
  EXPECT_EQ(shifts[0]["AMOUNTBON"], "20.00");
  EXPECT_EQ(shifts[0]["AMOUNTSER"], "0.00");
  EXPECT_EQ(shifts[0]["AMOUNTDISCOUNT"], "25.00");
  EXPECT_EQ(shifts[0]["IDINVOICE15"], "0");

  std::vector<std::string> totals;
  // Columns may be null; "-" stands in for a null, so that it shows up in the joined text.
  for (auto& r : db_->Records("SCashTotal", {{"IDKEY", "1"}, {"IDLANG", "1"}}))
    totals.push_back(r["TEXT"].value_or("-") + "|" + r["PAYTEXT"].value_or("-") + "|" + r["AVALUE"].value_or("-"));
  // The order of rows is left open. The figures agree with each other: 475.00 and 65.00 make
  // 540.00 in both splits, and with one receipt the average is 540.00 too.
  EXPECT_THAT(totals, UnorderedElementsAre("Статистика|К-сть чеків|1.00", "Статистика|Середній чек|540.00",
                                           "Андрій Мельник|Готівка|540.00", "Кухня|Готівка|475.00",
                                           "Бар|Готівка|65.00", "Червоний|Готівка|475.00", "Синій|Готівка|65.00"));
  EXPECT_TRUE(db_->Records("SCashTotal", {{"IDKEY", "2"}, {"IDLANG", "1"}}).empty());

  DemoDatabase::Params range{{"IDDATESTART", yesterday_}, {"IDDATEEND", today_}, {"IDLANG", "1"}};
  // Here the order counts as well. The three amounts add up to the same 540.00 as the shift
  // totals.
  EXPECT_THAT(db_->Column("SSoldItems", "SALEAMOUNT", range), ElementsAre("65.00", "161.50", "313.50"));
  auto cancelled = db_->Records("SCanceledItems", range);
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0]["XF_REASON"], "Гість передумав");
  EXPECT_EQ(cancelled[0]["GROUPTEXT"], "Бар");
}

}  // namespace
