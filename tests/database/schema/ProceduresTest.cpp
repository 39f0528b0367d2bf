// The stored procedures give what the statements expect of them, on the demo data.
#include "DemoDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using testing::ElementsAre;

// Tests that only read share one demo database, which is built before a suite's first test and
// deleted after its last. The derived parameterised suites use the same static pointer, and this
// works because suites run one after another. A test that changes data has to build its own
// DemoDatabase, or its changes would reach the tests after it.
class Procedures : public testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new DemoDatabase(); }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  // Returns the keys as the procedure yields them, repeats included, so that a test can count
  // rows.
  static std::vector<std::string> GroupRows(DemoDatabase& db, int key, int mode) {
    std::vector<std::string> keys;
    for (const auto& row : db.Session().Query("select IDCOMMODITYTREE from SP_GETALLCHILD(?, ?)",
                                              {std::to_string(key), std::to_string(mode)}))
      keys.push_back(*row[0]);
    return keys;
  }
  // Puts the rows into a set, so order and repeats don't matter to the comparison. The default
  // argument is evaluated at each call and therefore means the database of the running suite.
  static std::set<std::string> Groups(int key, int mode, DemoDatabase& db = *db_) {
    std::vector<std::string> rows = GroupRows(db, key, mode);
    return {rows.begin(), rows.end()};
  }

  static DemoDatabase* db_;
};
DemoDatabase* Procedures::db_ = nullptr;

struct GroupCase {
  const char* name;
  int key;
  int mode;
  std::set<std::string> groups;
};
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class GetAllChild : public Procedures, public testing::WithParamInterface<GroupCase> {};

TEST_P(GetAllChild, YieldsTheGroupsOfItsMode) { EXPECT_EQ(Groups(GetParam().key, GetParam().mode), GetParam().groups); }

const std::set<std::string> kAllGroups{"10", "11", "12", "13", "20", "21", "22", "30", "40", "50", "51", "52", "53"};

// Mode 0 gives the group itself, 1 the group with all below it, 2 every group whatever the key,
// and 3 the group with its parents. A key without a group, such as -1 or 999, gives no rows and no
// error.
INSTANTIATE_TEST_SUITE_P(
    Modes, GetAllChild,
    testing::Values(GroupCase{"LeafItself", 11, 0, {"11"}}, GroupCase{"RootItselfOnly", 10, 0, {"10"}},
                    GroupCase{"NoGroupForStartKey", -1, 0, {}},
                    GroupCase{"SubtreeOfRoot", 10, 1, {"10", "11", "12", "13"}},
                    GroupCase{"SubtreeOfLeaf", 21, 1, {"21"}}, GroupCase{"EveryGroupForSearch", 11, 2, kAllGroups},
                    GroupCase{"LeafAndItsParents", 13, 3, {"10", "13"}}, GroupCase{"RootAlone", 30, 3, {"30"}},
                    GroupCase{"MissingGroupUpwards", 999, 3, {}}),
    [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST_F(Procedures, GetAllChildStopsOnACycle) {
  DemoDatabase own;
  // Group 13 is a child of 10, so this closes the ring 10, 13, 10, in which a walk without a limit
  // would never end.
  own.Session().Execute("update COMMODITYTREE set IDPARENT = 13 where IDKEY = 10");
  // The walk ends after a bounded depth and yields the groups of the cycle only.
  EXPECT_EQ(Groups(10, 1, own), (std::set<std::string>{"10", "11", "12", "13"}));
  EXPECT_EQ(Groups(13, 3, own), (std::set<std::string>{"10", "13"}));
  // The set above hides repeats, so the raw rows are counted here. Going down, 65 rows are allowed
  // for each of the four groups, 260 in all; going up, a group has one parent, so 65 cover the
  // whole walk.
  EXPECT_LE(GroupRows(own, 10, 1).size(), 4u * 65);
  EXPECT_LE(GroupRows(own, 13, 3).size(), 65u);
}

// The two dates differ by the stock rows of the last five days: 48 before them and 42 today, so
// they sum to -6.
TEST_F(Procedures, QuickRemainderSumsTheStockRowsUpToTheDate) {
  auto today = db_->Session().Query(
      "select IDCOMMODITY, QUANTITY, IDDEPOT from SP_QUICK_REMAINDER(1, 67, current_date, null) where IDCOMMODITY = "
      "2004");
  ASSERT_EQ(today.size(), 1u);
  EXPECT_EQ(today[0][1], "42.000000");
  EXPECT_EQ(today[0][2], "1");
  auto earlier = db_->Session().Query(
      "select QUANTITY from SP_QUICK_REMAINDER(1, 67, current_date - 5, null) where IDCOMMODITY = 2004");
  ASSERT_EQ(earlier.size(), 1u);
  EXPECT_EQ(earlier[0][0], "48.000000");
}

TEST_F(Procedures, QuickRemainderListsOnlyTheDepotsStock) {
  auto items = db_->Session().Query("select IDCOMMODITY from SP_QUICK_REMAINDER(3, 67, current_date, null) order by 1");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0][0], "2001");
  EXPECT_EQ(items[1][0], "2008");
}

struct RateCase {
  const char* name;
  const char* from;
  const char* to;
  const char* rate;
  const char* rateSale;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class GetRateFull : public Procedures, public testing::WithParamInterface<RateCase> {};

// The cross rate is the quotient of two rates to UAH. 1.08738 times 41.20 gives 44.80 UAH for one
// EUR, and 1 / 44.80 gives the 0.02232 of the opposite direction. The sale rates follow the same
// way from 41.50 and 45.10.
TEST_P(GetRateFull, ConvertsThroughTheBaseCurrency) {
  auto rows = db_->Session().Query(
      "select RATEAMOUNT, RATEAMOUNTSALE, RATEAMOUNT1, RATEAMOUNT5 from SP_GET_RATE_FULL(?, ?, current_date, 1)",
      {GetParam().from, GetParam().to});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], GetParam().rate);
  EXPECT_EQ(rows[0][1], GetParam().rateSale);
  EXPECT_EQ(rows[0][2], GetParam().rate);  // no rate of its own: the main rate
  EXPECT_EQ(rows[0][3], GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Currencies, GetRateFull,
                         testing::Values(RateCase{"SameCurrency", "UAH", "UAH", "1.00000", "1.00000"},
                                         RateCase{"ForeignToBase", "USD", "UAH", "41.20000", "41.50000"},
                                         RateCase{"BaseToForeign", "UAH", "EUR", "0.02232", "0.02217"},
                                         RateCase{"ForeignToForeign", "EUR", "USD", "1.08738", "1.08675"}),
                         [](const testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// Relies on the demo data having no USD rate as old as 31 days; an older one would change the
// result.
TEST_F(Procedures, GetRateFullTakesTheRateValidOnTheDate) {
  auto before = db_->Session().Query("select RATEAMOUNT from SP_GET_RATE_FULL('USD', 'UAH', current_date - 31, 1)");
  EXPECT_EQ(before[0][0], "1.00000");  // no rate known yet: taken as the base
}

}  // namespace
