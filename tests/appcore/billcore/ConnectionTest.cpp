// A session whose database connection breaks: its attachment is killed from
// a connection of the test, as a server restart or an administrator would end
// it. The session makes the connection again before the next action and goes
// on where it was.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "BillTestSupport.h"
#include "appcore/DataSetHelpers.h"
#include "platform/rtl/Paths.h"

namespace {

using namespace billtest;

std::string LogText() {
  std::ifstream in(rtl::LogFileName(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    m = NewModule(database.File(), 3);  // English
    SignInAndCheckShift(*m, "2222");
    logStart = LogText().size();
  }
  // Ends the session's attachment the way the server ends it on a shutdown.
  void KillSession() {
    const auto id =
        db::ToInt64(db::QueryValue(m->webdatabase, m->TrRead, "select current_connection from rdb$database"));
    database.Exec("delete from mon$attachments where mon$attachment_id = " + std::to_string(id));
  }
  // What the screens' framework does with an error that ends a handler.
  bool HandlerFails(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      return m->OnHandlerError(*m, e);
    }
    return false;
  }
  std::string NewLog() { return LogText().substr(logStart); }

  DemoDatabase database;
  std::unique_ptr<TUniMainModule> m;
  std::size_t logStart = 0;
};

TEST_F(ConnectionTest, BrokenConnectionIsMadeAgainAtTheNextActionKeepingWhatWasTyped) {
  ASSERT_TRUE(m->CheckLockBill(TUniMainModule::BillOfTableSeat, 104, 1));
  OpenTableSeat(*m, 104, 1);
  AddLine(*m, 1020);
  const db::Variant bill = m->Doctitle.FieldByName("IDKEY").Value();
  ASSERT_TRUE(m->LockTransaction.Active());
  m->Doctitle.Edit();
  m->Doctitle.FieldByName("AMOUNTPAY").SetAsInteger(500);  // the cash being typed in the payment dialog

  ASSERT_TRUE(m->OnBeforeEvent(*m));  // the action that meets the broken connection
  KillSession();
  EXPECT_TRUE(HandlerFails([&] { m->DocInside.FullRefresh(); })) << "told in the user's language";
  EXPECT_NE(NewLog().find("No connection to the database"), std::string::npos) << NewLog();

  ASSERT_TRUE(m->OnBeforeEvent(*m));  // the next action
  EXPECT_NE(NewLog().find("The connection to the database was lost and has been restored"), std::string::npos);
  EXPECT_TRUE(m->xf_UserName.Active()) << "still signed in";
  EXPECT_TRUE(m->xc_cashjornal.Active());
  ASSERT_TRUE(m->Doctitle.Active());
  EXPECT_EQ(m->Doctitle.FieldByName("IDKEY").Value(), bill);
  EXPECT_EQ(m->Doctitle.State(), db::DataSetState::Edit);
  EXPECT_EQ(m->Doctitle.FieldByName("AMOUNTPAY").AsInteger(), 500);
  EXPECT_EQ(m->DocInside.RecordCount(), 1);
  EXPECT_TRUE(m->LockTransaction.Active()) << "the bill is locked again";
  m->Doctitle.Post();
  EXPECT_EQ(database.Int("select amountpay from invoice03 where idkey = " + db::ToString(bill)), 500);
}

TEST_F(ConnectionTest, IdleSessionFindsTheBrokenConnectionBeforeItsAction) {
  m->ConnectionCheckAfter = std::chrono::milliseconds(0);
  m->PrepareTables();
  ASSERT_TRUE(ReopenDataSetList({&m->xf_halls, &m->xf_tables}));
  KillSession();
  ASSERT_TRUE(m->OnBeforeEvent(*m));
  EXPECT_TRUE(m->xf_halls.Active());
  EXPECT_FALSE(m->xf_halls.IsEmpty());
  EXPECT_TRUE(ReopenDataSetList({&m->xf_halls, &m->xf_tables})) << "the tables open again";
}

TEST_F(ConnectionTest, AReopenThatMeetsALostConnectionTellsTheUserAndTheNextActionWorks) {
  m->ConnectionCheckAfter = std::chrono::hours(1);  // never idle: only the reopen meets the broken connection
  m->PrepareTables();
  ASSERT_TRUE(m->OnBeforeEvent(*m));
  KillSession();
  EXPECT_TRUE(HandlerFails([&] { ReopenDataSetList({&m->xf_halls, &m->xf_tables}); })) << "told in the user's language";
  EXPECT_NE(NewLog().find("No connection to the database"), std::string::npos) << NewLog();
  EXPECT_FALSE(m->xf_halls.Active());
  ASSERT_TRUE(m->OnBeforeEvent(*m));
  EXPECT_TRUE(ReopenDataSetList({&m->xf_halls, &m->xf_tables})) << "the next action finds the tables";
  EXPECT_FALSE(m->xf_halls.IsEmpty());
}

TEST_F(ConnectionTest, UnreachableServerKeepsTheSessionWaitingAndSays) {
  const std::string file = m->webdatabase.DatabaseName();
  KillSession();
  m->webdatabase.SetDatabaseName(file + ".moved");  // the server does not answer for now
  EXPECT_TRUE(HandlerFails([&] { m->xf_UserName.Refresh(); }));
  EXPECT_FALSE(m->OnBeforeEvent(*m)) << "the action is dropped";
  m->webdatabase.SetDatabaseName(file);
  EXPECT_TRUE(m->OnBeforeEvent(*m));
  EXPECT_TRUE(m->xf_UserName.Active()) << "what was open before is open again";
}

TEST_F(ConnectionTest, OtherErrorsAreLeftToTheFramework) {
  EXPECT_FALSE(HandlerFails([] { throw db::Error("lock conflict on no wait transaction", {335544345}); }));
  m->ConnectionCheckAfter = std::chrono::milliseconds(0);
  EXPECT_TRUE(m->OnBeforeEvent(*m));
  EXPECT_EQ(NewLog().find("connection"), std::string::npos) << NewLog();
}

}  // namespace
