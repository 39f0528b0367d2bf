// The bill lock between sessions: each module has its own connection, as
// each browser session has.

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "BillTestSupport.h"
#include "appcore/UserErrors.h"

namespace {

using namespace billtest;

// A signed-in session on the demo terminal, with its own connection.
std::unique_ptr<TUniMainModule> SignedIn(const DemoDatabase& d, const std::string& password) {
  auto m = NewModule(d.File());
  SignInAndCheckShift(*m, password);
  return m;
}

// What the tables screen does before it opens a table's bill.
bool TryOpen(TUniMainModule& m, int table, int seat) {
  return m.CheckLockBill(TUniMainModule::BillOfTableSeat, table, seat) &&
         m.OpenBill(TUniMainModule::BillOfTableSeat, table, seat);
}

class LockTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { database = new DemoDatabase; }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  std::unique_ptr<TUniMainModule> Session(const std::string& password) { return SignedIn(*database, password); }
  static DemoDatabase* database;
};
DemoDatabase* LockTest::database = nullptr;

TEST_F(LockTest, SecondSessionIsRefusedWhileTheFirstHoldsTheBill) {
  auto first = Session("2222"), second = Session("5555");
  ASSERT_TRUE(TryOpen(*first, 103, 2));
  const int bill = first->Doctitle.FieldByName("IDKEY").AsInteger();
  EXPECT_TRUE(first->LockTransaction.Active());

  EXPECT_FALSE(second->CheckLockBill(TUniMainModule::BillOfTableSeat, 103, 2));
  EXPECT_FALSE(second->CheckLockBill(bill, 103, 2));
  EXPECT_TRUE(second->CheckLockBill(TUniMainModule::BillOfTableSeat, 103, 1));  // another seat is free
  EXPECT_FALSE(second->LockTransaction.Active());                               // a trial keeps no lock

  first->Doctitle.Close();  // leaving the order screen releases the bill
  EXPECT_FALSE(first->LockTransaction.Active());
  EXPECT_TRUE(second->CheckLockBill(bill, 103, 2));
  EXPECT_TRUE(TryOpen(*second, 103, 2));
  EXPECT_EQ(second->Doctitle.FieldByName("IDKEY").AsInteger(), bill);
}

// The lock object's states, step by step against a real second session.
TEST_F(LockTest, LockStatesFollowTakeWritesReleaseAndATakeOver) {
  using S = BillLock::State;
  auto first = Session("2222"), second = Session("5555");
  InsertBill(*database, {.key = 970001, .table = 108, .seat = 1});
  const db::Variant bill{std::int64_t{970001}};
  BillLock lock(first->LockDocument, first->LockTransaction);
  lock.SetHolder({"first session", "2"});
  const int a = 0, b = 0;  // two writers, known by their addresses
  // The server's table of bill holders names the session while it owns the bill.
  const auto expect = [&](S state, bool dbLock, const char* step) {
    EXPECT_EQ(lock.Current(), state) << step << ": " << BillLock::Name(lock.Current());
    EXPECT_EQ(first->LockTransaction.Active(), dbLock) << step;
    const auto holder = billholders::Of("970001");
    EXPECT_EQ(holder.has_value(), state == S::Held || state == S::ReleasedForWrite) << step;
    EXPECT_EQ(holder.value_or(billholders::Holder{}).session, holder ? "first session" : "") << step;
  };
  expect(S::None, false, "at first");
  lock.WriteStarts(&a);
  EXPECT_FALSE(lock.WriteEnded(&a, false));
  expect(S::None, false, "a write without a bill takes nothing");
  EXPECT_EQ(lock.Take(bill), BillLock::Outcome::Held);
  expect(S::Held, true, "taken");
  EXPECT_FALSE(second->CheckLockBill(970001, 108, 1));
  lock.WriteStarts(&a);
  lock.WriteStarts(&b);
  lock.WriteStarts(&a);  // the same writer counts once
  expect(S::ReleasedForWrite, false, "two writes run");
  EXPECT_FALSE(lock.WriteEnded(&a, false));
  expect(S::ReleasedForWrite, false, "one write still runs");
  EXPECT_FALSE(lock.WriteEnded(&b, false));
  expect(S::Held, true, "the last write ended");
  lock.WriteStarts(&a);
  EXPECT_TRUE(TryOpen(*second, 108, 1)) << "the gap lets another session in";
  EXPECT_TRUE(lock.WriteEnded(&a, false));
  expect(S::Lost, false, "the retake met the new holder");
  EXPECT_EQ(lock.Take(bill), BillLock::Outcome::Refused);
  second->Doctitle.Close();
  EXPECT_EQ(lock.Take(bill), BillLock::Outcome::Refused);
  expect(S::Lost, false, "a lost bill is not taken back behind the new holder's back");
  lock.Release();
  expect(S::None, false, "released");
  EXPECT_EQ(lock.Take(bill), BillLock::Outcome::Held);
  lock.WriteStarts(&a);
  EXPECT_FALSE(lock.WriteEnded(&a, true));
  expect(S::None, false, "the connection closed during a write");
  lock.SetEnabled(false);
  EXPECT_EQ(lock.Take(bill), BillLock::Outcome::Held);
  expect(S::Held, false, "locking off: held without asking the database");
}

// The waiter leaves the order screen; whatever the session writes afterwards
// (the shift check of the main menu's buttons, a stock document) does not
// lock the bill again, and another waiter opens it.
TEST_F(LockTest, ABillLeftIsNotLockedAgainByTheSessionsLaterWrites) {
  auto first = Session("2222"), second = Session("5555");
  ASSERT_TRUE(TryOpen(*first, 108, 3));
  const int bill = first->Doctitle.FieldByName("IDKEY").AsInteger();
  first->LockRecord(bill, true);  // leaving: the header stays open
  ASSERT_TRUE(first->Doctitle.Active());
  ASSERT_EQ(db::ToInt64(first->CheckCashJornal("IDCLOSE")), 0);
  {
    db::TransactionScope unit(first->DocTr);
    unit.Commit();
  }
  EXPECT_FALSE(first->LockTransaction.Active());
  EXPECT_TRUE(TryOpen(*second, 108, 3));
}

TEST_F(LockTest, OwnWritesSucceedWhileTheSessionHoldsItsBill) {
  auto first = Session("2222"), second = Session("5555");
  ASSERT_TRUE(TryOpen(*first, 104, 2));
  AddLine(*first, 1020);
  AddLine(*first, 1012);
  first->Doctitle.Edit();
  first->Doctitle.FieldByName("IDPARAM").SetAsInteger(1);
  first->Doctitle.Post();
  first->DocInside.First();
  first->DocInside.Delete();
  EXPECT_EQ(first->Doctitle.FieldByName("SALEAMOUNT").AsDecimal(), rtl::Decimal(45));
  EXPECT_EQ(first->Doctitle.FieldByName("IDPARAM").AsInteger(), 1);
  EXPECT_TRUE(first->LockTransaction.Active());  // taken again after every write
  EXPECT_FALSE(second->CheckLockBill(TUniMainModule::BillOfTableSeat, 104, 2));
}

// A total that the database refuses (here a sum too large for its column)
// reaches the screen, and the bill stays locked for the waiter working on it.
TEST_F(LockTest, FailingTotalLeavesTheBillLocked) {
  auto first = Session("2222"), second = Session("5555");
  ASSERT_TRUE(TryOpen(*first, 106, 3));
  const int bill = first->Doctitle.FieldByName("IDKEY").AsInteger();
  InsertLine(*database, {.key = 960001, .bill = bill, .item = 1020, .expect = "100000000", .quantity = "1000"});
  EXPECT_THROW(first->UpdateTotal(), db::Error);
  EXPECT_TRUE(first->LockTransaction.Active());
  EXPECT_FALSE(second->CheckLockBill(bill, 106, 3));
  database->Exec("delete from dealership03 where idkey = 960001");
}

// Writes nest (a statement of TrWrite inside a release of the lock): the lock
// is taken again once, when the outermost release ends, also after a failure.
TEST_F(LockTest, NestedReleasesTakeTheLockAgainWhenTheOutermostEnds) {
  auto first = Session("2222");
  ASSERT_TRUE(TryOpen(*first, 106, 4));
  try {
    TUniMainModule::BillLockRelease outer(*first);
    EXPECT_FALSE(first->LockTransaction.Active());
    db::TransactionScope unit(first->TrWrite);
    db::Query q(&first->webdatabase, &first->TrWrite);
    q.SetSQL("update invoice03 set xf_print1 = 0 where idkey = :k");
    q.ParamByName("k").SetValue(first->Doctitle.FieldByName("IDKEY").Value());
    q.ExecQuery();
    unit.Commit();
    EXPECT_FALSE(first->LockTransaction.Active()) << "taken again inside the outer release";
    throw std::runtime_error("later step fails");
  } catch (const std::runtime_error&) {}
  EXPECT_TRUE(first->LockTransaction.Active());
}

// Another session opens the bill in the gap of a write of the first: the
// newcomer keeps it, and the first, whose retake fails, stops editing it.
TEST_F(LockTest, ASessionThatLosesItsBillInAGapStopsEditingIt) {
  auto first = Session("2222"), second = Session("5555");
  ASSERT_TRUE(TryOpen(*first, 107, 2));
  AddLine(*first, 1020);
  {
    TUniMainModule::BillLockRelease gap(*first);
    ASSERT_TRUE(TryOpen(*second, 107, 2));
  }
  EXPECT_TRUE(first->BillTakenOver());
  EXPECT_FALSE(first->LockTransaction.Active());
  EXPECT_TRUE(second->LockTransaction.Active());

  first->DocInside.Append();
  first->DocInside.FieldByName("SALEPRICEEXPECT").SetAsInteger(10);
  try {
    first->DocInside.Post();
    ADD_FAILURE() << "the first session still writes to the bill";
  } catch (const std::exception& e) {
    EXPECT_EQ(ErrorTextKey(e), "billtakenover");
  }
  first->DocInside.Cancel();
  {
    TUniMainModule::BillLockRelease gap(*second);  // a gap of the new holder
    first->LockRecord(TUniMainModule::CurrentBillKey, false);
    EXPECT_FALSE(first->LockTransaction.Active()) << "the lost bill is taken back";
  }
  AddLine(*second, 1012);
  EXPECT_TRUE(second->LockTransaction.Active());
  EXPECT_EQ(database->Int("select count(*) from dealership03 d join invoice03 i on i.idkey = d.idinvoice03"
                          " where i.xf_table = 107 and i.xf_chair = 2 and i.idsave = 0 and d.isgo <> 2"),
            2);

  second->Doctitle.Close();  // the new holder leaves: the first may open the bill again
  EXPECT_TRUE(TryOpen(*first, 107, 2));
  EXPECT_FALSE(first->BillTakenOver());
  AddLine(*first, 1020);
}

TEST_F(LockTest, WithLockingSwitchedOffNothingIsLocked) {
  database->Exec("update company set op16 = 0");
  auto first = Session("2222"), second = Session("5555");
  ASSERT_TRUE(TryOpen(*first, 104, 3));
  EXPECT_FALSE(first->LockTransaction.Active());
  EXPECT_TRUE(second->CheckLockBill(TUniMainModule::BillOfTableSeat, 104, 3));
  EXPECT_TRUE(TryOpen(*second, 104, 3));
  AddLine(*first, 1020);  // both may write
  AddLine(*second, 1020);
  database->Exec("update company set op16 = 1");
}

// A session that holds no bill keeps no transaction that the engine counts as
// active: otherwise the versions every post leaves behind could not be
// collected while it stays signed in, and every bill row would keep growing.
TEST_F(LockTest, ASessionWithoutABillHoldsBackNoGarbageCollection) {
  auto first = Session("2222");
  ASSERT_TRUE(TryOpen(*first, 105, 2));
  AddLine(*first, 1020);
  const auto reading =
      db::QueryValue(first->webdatabase, first->TrRead, "select current_transaction from rdb$database");
  first->Doctitle.Close();  // leaving the order screen releases the bill
  ASSERT_FALSE(first->LockTransaction.Active());
  ASSERT_TRUE(first->TrRead.Active());

  auto second = Session("5555");
  db::Transaction probe(&second->webdatabase);
  probe.UseReadCommittedPreset();
  const auto oldestActive = db::QueryValue(second->webdatabase, probe,
                                           "select mon$oldest_active from mon$transactions"
                                           " where mon$transaction_id = current_transaction");
  probe.Commit();
  EXPECT_GT(db::ToInt64(oldestActive), db::ToInt64(reading));
}

// The race for an empty seat is decided by the program itself: the same with
// the demo schema's unique index of open seats and without it (a business
// database of a real installation need not have it).
class SeatRaceTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) database.Exec("drop index UX_INVOICE03_OPEN_SEAT");
  }
  std::unique_ptr<TUniMainModule> Session(const std::string& password) { return SignedIn(database, password); }
  DemoDatabase database;
};

TEST_P(SeatRaceTest, FiftySessionsRaceForOneSeatAndOneWins) {
  constexpr int kSessions = 50;
  std::vector<std::unique_ptr<TUniMainModule>> modules;
  for (int i = 0; i < kSessions; ++i) modules.push_back(Session(i % 2 ? "2222" : "5555"));
  std::barrier start(kSessions);
  std::vector<char> opened(kSessions, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      opened[i] = TryOpen(*modules[i], 105, 4);
    });
  for (auto& t : threads) t.join();

  // The one that holds the lock is the one whose order screen opened.
  int holders = 0;
  for (int i = 0; i < kSessions; ++i) {
    holders += modules[i]->LockTransaction.Active() ? 1 : 0;
    EXPECT_EQ(opened[i] != 0, modules[i]->LockTransaction.Active()) << "session " << i;
  }
  EXPECT_EQ(holders, 1);
  EXPECT_EQ(database.Int("select count(*) from invoice03 where idcashjornal = 2 and idsave = 0"
                         " and xf_table = 105 and xf_chair = 4"),
            1);
  auto second = Session("2222");
  EXPECT_FALSE(second->CheckLockBill(TUniMainModule::BillOfTableSeat, 105, 4)) << "a second waiter is refused";
  modules.clear();  // every session ends; the bill is free again
  auto late = Session("2222");
  EXPECT_TRUE(TryOpen(*late, 105, 4));
}
INSTANTIATE_TEST_SUITE_P(UniqueOpenSeatIndex, SeatRaceTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Kept" : "Dropped"; });

}  // namespace
