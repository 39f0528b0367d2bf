// Sign-in by password, rights of the signed-in user and the cash-shift check.

#include <gtest/gtest.h>

#include "BillTestSupport.h"
#include "DatabaseBuilder.h"
#include <filesystem>
#include "appcore/LangText.h"

namespace {

using billtest::DemoDatabase;
using billtest::NewModule;

// Drives TUniMainModule's sign-in, rights and shift checks against a demo database file and
// compares return values, message texts and dataset rows with tables of cases. The database is
// made once per suite and shared through a static pointer, so what one test writes is still there
// for the next. RightsTest inherits the suite set-up and therefore gets a database of its own,
// built after the previous suite has deleted its one. A test signs in through LoginCheck first;
// checkWRights then answers for that user, while CheckCashJornal needs only the terminal settings
// in POSSetting.
class LoginTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    database = new DemoDatabase;
    // Seven characters, so the last four, 1234, differ from the whole text. RightsTest signs in as
    // this user and rewrites the row's list and type.
    database->Exec(
        "insert into userprivilage (idkey, username, text, idpassword, idactive, usertype, privilagelist)"
        " values (20, 'seven', 'Seven', 'abc1234', 0, 0, '')");
    // Shorter than four characters: only the whole text can match, there is no shorter tail that
    // counts.
    database->Exec(
        "insert into userprivilage (idkey, username, text, idpassword, idactive, usertype, privilagelist)"
        " values (21, 'two', 'Two', 'x9', 0, 0, '')");
    // Doubled quotes are SQL escapes: the stored name is O'Brien and the stored password is q'";
    // --, which holds a quote, a statement end and a comment mark.
    database->Exec(
        "insert into userprivilage (idkey, username, text, idpassword, idactive, usertype, privilagelist)"
        " values (22, 'quote', 'O''Brien', 'q''\"; --', 0, 0, '')");
  }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  static DemoDatabase* database;
};
DemoDatabase* LoginTest::database = nullptr;

struct PasswordCase {
  const char* typed;
  bool signsIn;
  const char* user;  // the display name when signed in
};

TEST_F(LoginTest, PasswordIsTheWholeStoredTextOrItsLastFourCharacters) {
  // For abc1234 the tail 1234 signs in, but the three-character tail 234 and the beginning abc12
  // do not. Blanks, tabs and line breaks around the typed text are dropped first, so text of
  // blanks alone counts as empty and is refused.
  const PasswordCase cases[] = {
      {"abc1234", true, "Seven"}, {"1234", true, "Seven"}, {"234", false, ""}, {"abc12", false, ""},
      {"x9", true, "Two"},        {"x", false, ""},        {"9", false, ""},   {"  abc1234 ", true, "Seven"},
      {"\tx9\r\n", true, "Two"},  {"", false, ""},         {"   ", false, ""}, {"q'\"; --", true, "O'Brien"},
  };
  // One module takes all the cases in turn, so a refused attempt must not spoil the next one, nor
  // an earlier success let a wrong password through.
  auto m = NewModule(database->File());
  for (const auto& c : cases) {
    // A marker text, to show that a successful sign-in leaves the caller's message as it was.
    std::string message = "untouched";
    EXPECT_EQ(m->LoginCheck(c.typed, message), c.signsIn) << "typed [" << c.typed << "]";
    if (c.signsIn) {
      EXPECT_EQ(message, "untouched");
      // After a success xf_UserName stands on the row of the user who signed in.
      EXPECT_EQ(m->xf_UserName.FieldByName("TEXT").AsString(), c.user);
    } else {
      EXPECT_EQ(message, GetLangText("PASSWORDISINCORRECT")) << "typed [" << c.typed << "]";
    }
  }
}

TEST_F(LoginTest, SqlTextInThePasswordSignsNobodyInAndBreaksNothing) {
  auto m = NewModule(database->File());
  // Counted before the attempts, so that the delete statement among the typed texts would show up
  // as a difference afterwards.
  const std::int64_t users = database->Int("select count(*) from userprivilage");
  // The texts try to close the quoted value, to add a condition that is always true, or to act as
  // LIKE patterns: _111 would match the existing password 1111 if the comparison were a pattern
  // match.
  for (const char* typed :
       {"' or '1'='1", "1111' --", "' or 1=1 or idpassword='", "'; delete from userprivilage; --", "%", "_111",
        "1111\" or \"1\"=\"1", "a very long text that is longer than any stored password could ever be, by far"}) {
    std::string message;
    EXPECT_FALSE(m->LoginCheck(typed, message)) << typed;
    EXPECT_EQ(message, GetLangText("PASSWORDISINCORRECT")) << typed;
  }
  EXPECT_EQ(database->Int("select count(*) from userprivilage"), users);
  std::string message;
  EXPECT_TRUE(m->LoginCheck("1111", message));  // and sign-in still works
}

TEST_F(LoginTest, BlockedUserGetsTheBlockedMessageAndStaysSignedOut) {
  auto m = NewModule(database->File());
  std::string message;
  EXPECT_FALSE(m->LoginCheck("4444", message));
  EXPECT_EQ(message, GetLangText("NOTACTIVETED"));
  // The password was found, yet the blocked user must not remain as the signed-in one, so a rights
  // question is answered with no.
  EXPECT_FALSE(m->checkWRights("lmbresource.vel_res_kassalmbresource.vel_res_mw_sale", false));
}

TEST_F(LoginTest, NoConnectionIsReportedAsSuch) {
  // The name points to a file that does not exist. The password is a valid one, so the refusal can
  // come only from the connection.
  auto m = NewModule(database->File() + ".missing");
  std::string message;
  EXPECT_FALSE(m->LoginCheck("1111", message));
  EXPECT_EQ(message, "no connection");
}

// Rights ------------------------------------------------------------------

class RightsTest : public LoginTest {
 protected:
  // Takes an SQL expression, not plain text, so a caller can join keys with ascii_char line
  // breaks; a literal has to bring its own quotes. A failed assertion in here leaves only this
  // helper, and the calling test goes on.
  void SignInWithList(const std::string& listSql) {
    database->Exec("update userprivilage set privilagelist = " + listSql + " where idkey = 20");
    std::string message;
    ASSERT_TRUE(module->LoginCheck("abc1234", message)) << message;
    // Collects the messages meant for the main menu, so tests can check both their text and their
    // number.
    module->ShowMainMenuMessage = [this](const std::string& text) { shown.push_back(text); };
  }
  // Made anew for each test, because gtest builds a fixture object per test; by then the suite
  // set-up has already filled the database pointer.
  std::unique_ptr<TUniMainModule> module = NewModule(database->File());
  std::vector<std::string> shown;
};

TEST_F(RightsTest, KeyCountsOnlyAsAWholeLineEndedByCarriageReturn) {
  SignInWithList(
      "'first.key' || ascii_char(13) || ascii_char(10) || 'lmbresource.lmb_invoice01' || ascii_char(13)"
      " || ascii_char(10) || 'prefix.lmbresource.lmb_invoice04' || ascii_char(13) || ascii_char(10)"
      " || 'last.key'");
  // The first key needs no line break before it, but every key needs the carriage return after it.
  // A mere beginning of a held key, such as lmb_invoice0 for lmb_invoice01, is not enough.
  const struct {
    const char* key;
    bool held;
  } cases[] = {
      {"first.key", true},
      {"lmbresource.lmb_invoice01", true},
      {"lmbresource.lmb_invoice04", false},  // only the tail of a longer key
      {"last.key", false},                   // no line break after the last key
      {"LMBRESOURCE.LMB_INVOICE01", false},  // case counts
      {"lmbresource.lmb_invoice0", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(module->checkWRights(c.key, false), c.held) << c.key;
  EXPECT_TRUE(shown.empty());
}

TEST_F(RightsTest, TypeOneHoldsEveryKey) {
  module = NewModule(database->File());
  std::string message;
  ASSERT_TRUE(module->LoginCheck("1111", message));
  // The key stands on no list, so a yes can come only from the user's type.
  EXPECT_TRUE(module->checkWRights("no.list.has.this.key", true));
}

TEST_F(RightsTest, ChangesOfTheUserRowCountAtOnce) {
  SignInWithList("''");
  EXPECT_FALSE(module->checkWRights("lmbresource.lmb_cash_List", false));
  database->Exec(
      "update userprivilage set privilagelist = 'lmbresource.lmb_cash_List' || ascii_char(13) where idkey = 20");
  // No new sign-in happens in between: the answer has to follow the row as it is now, not as it
  // was at LoginCheck.
  EXPECT_TRUE(module->checkWRights("lmbresource.lmb_cash_List", false));
  // The list is emptied in the same step, so only the type can grant the right.
  database->Exec("update userprivilage set usertype = 1, privilagelist = '' where idkey = 20");
  EXPECT_TRUE(module->checkWRights("anything", false));
  database->Exec("update userprivilage set idactive = -1 where idkey = 20");  // blocked while signed in
  // The block outweighs type 1, which granted the same key a moment before.
  EXPECT_FALSE(module->checkWRights("anything", false));
  // Puts the shared row back: SignInWithList of a later test would fail on a blocked user. The
  // list needs no reset, as that helper writes it each time.
  database->Exec("update userprivilage set idactive = 0, usertype = 0 where idkey = 20");
}

TEST_F(RightsTest, DeniedMessageNamesTheKeyThroughTheMainMenu) {
  SignInWithList("''");
  EXPECT_FALSE(module->checkWRights("lmbresource.lmb_invoiceinv", true));
  ASSERT_EQ(shown.size(), 1u);
  // Both the sentence and the key go through GetLangText, and the key's text stands in square
  // brackets.
  EXPECT_EQ(shown[0], GetLangText("accessdenide") + " [" + GetLangText("lmbresource.lmb_invoiceinv") + "]");
  EXPECT_FALSE(module->checkWRights("lmbresource.lmb_invoiceinv", false));
  // Still one message: with false as the second argument the refusal is silent.
  EXPECT_EQ(shown.size(), 1u);
  module->ShowMainMenuMessage = nullptr;  // no main menu yet: nothing is shown, nothing breaks
  EXPECT_FALSE(module->checkWRights("lmbresource.lmb_invoiceinv", true));
}

TEST_F(RightsTest, NobodySignedInHoldsNothingAndSeesNoMessage) {
  // The handler is set before anyone signs in, so an empty list proves that no message was sent,
  // not that nobody listened.
  module->ShowMainMenuMessage = [this](const std::string& text) { shown.push_back(text); };
  EXPECT_FALSE(module->checkWRights("lmbresource.lmb_invoiceinv", true));
  std::string message;
  EXPECT_FALSE(module->LoginCheck("0000", message));  // a sign-in that found nobody
  EXPECT_FALSE(module->checkWRights("lmbresource.lmb_invoiceinv", true));
  EXPECT_TRUE(shown.empty());
}

// Cash shift ----------------------------------------------------------------

TEST_F(LoginTest, ShiftStateByOpeningDayClosingAndCashPlace) {
  // An open shift gives 0 when it was opened today or up to two days ago, and 1 when it is three
  // days old or dated tomorrow. A closed shift or a missing row gives 2. The cash place is
  // compared without regard to case, as the last row shows.
  const struct {
    const char* place;        // the terminal's cash place
    const char* storedPlace;  // the shift row's cash place; null: no row
    int openedDaysAgo;
    bool closed;
    int state;
  } cases[] = {
      {"pos-today", "pos-today", 0, false, 0},
      {"pos-yesterday", "pos-yesterday", 1, false, 0},
      {"pos-two", "pos-two", 2, false, 0},
      {"pos-three", "pos-three", 3, false, 1},
      {"pos-tomorrow", "pos-tomorrow", -1, false, 1},
      {"pos-closed", "pos-closed", 0, true, 2},
      {"pos-none", nullptr, 0, false, 2},
      {"POS-Case", "pos-case", 0, false, 0},
  };
  // Advances only when a row is inserted: the first case gets 701, and pos-none leaves the number
  // as it was.
  int key = 700;
  for (const auto& c : cases) {
    // A negative age gives "current_date - -1", which is tomorrow. The blank after the minus
    // matters, since two minus signs together would start an SQL comment. A null closing date
    // marks the shift as open.
    if (c.storedPlace)
      database->Exec("insert into cashjornal (idkey, iddepot, cashplace, iddateopen, iddateclose, amountend) values (" +
                     std::to_string(++key) + ", 1, '" + c.storedPlace + "', current_date - " +
                     std::to_string(c.openedDaysAgo) + ", " + (c.closed ? "current_date" : "null") + ", 12.5)");
    auto m = NewModule(database->File());
    m->POSSetting->CurrentPOS = c.place;
    EXPECT_EQ(db::ToInt64(m->CheckCashJornal("IDCLOSE")), c.state) << c.place;
    // The shift dataset is open after states 1 and 2 as well, even when no row was found.
    EXPECT_TRUE(m->xc_cashjornal.Active()) << c.place;
    if (c.state == 0) {
      EXPECT_EQ(m->xc_cashjornal.FieldByName("IDKEY").AsInteger(), key) << c.place;
    }
  }
}

TEST_F(LoginTest, ShiftOutputsByName) {
  auto m = NewModule(database->File());
  // The argument names the output wanted from the same check: the shift's key, its closing amount
  // or its state.
  EXPECT_EQ(db::ToInt64(m->CheckCashJornal("IDKEY")), 2);  // the demo shift of kassa 1
  EXPECT_DOUBLE_EQ(db::ToDouble(m->CheckCashJornal("AMOUNTEND")), 500.0);
  EXPECT_EQ(db::ToInt64(m->CheckCashJornal("something else")), -1);
  EXPECT_FALSE(m->xc_cashjornal.Active());  // -1 closes the shift row
  // Asking for a known output opens the shift row again after the -1 above closed it.
  EXPECT_EQ(db::ToInt64(m->CheckCashJornal("IDCLOSE")), 0);
  EXPECT_EQ(m->xc_cashjornal.FieldByName("DEPOTTEXT").AsString(), "Ресторан \"Калина\"");
}

TEST_F(LoginTest, UnknownDepotGivesMinusOneAndLeavesTheShiftRowAlone) {
  auto m = NewModule(database->File());
  ASSERT_EQ(db::ToInt64(m->CheckCashJornal("IDCLOSE")), 0);
  m->POSSetting->CurrrentDepot = -1;
  // This -1 differs from the one for an unknown output name: the shift row read before stays open
  // and current.
  EXPECT_EQ(db::ToInt64(m->CheckCashJornal("IDCLOSE")), -1);
  ASSERT_TRUE(m->xc_cashjornal.Active());
  EXPECT_EQ(m->xc_cashjornal.FieldByName("IDKEY").AsInteger(), 2);
}

TEST_F(LoginTest, ShiftStateTexts) {
  auto m = NewModule(database->File());
  EXPECT_EQ(m->CheckCashJoranlState(-1), "Error");
  EXPECT_EQ(m->CheckCashJoranlState(0), "");
  EXPECT_NE(m->CheckCashJoranlState(2).find("Нема відкритої зміна"), std::string::npos);
  // The state is passed in as an argument, so text 1 can be asked for although the demo shift
  // itself is in state 0.
  m->CheckCashJornal("IDCLOSE");
  // Searching backwards from position 0 can match only at the very start; what follows the
  // trailing blank is not checked.
  EXPECT_EQ(m->CheckCashJoranlState(1).rfind("Зміну було відкрито ", 0), 0u);
}

}  // namespace

namespace {

// Sign-in against the login database, which points the business connection
// to the tenant's database.
TEST(LoginDataCheck, FindsTheTenantByNameAndPasswordOnly) {
  DemoDatabase business;
  const std::string loginFile = business.File() + ".login.fdb";
  BuildLoginDatabase(loginFile);
  {
    db::Database login;
    login.SetDatabaseName(loginFile);
    login.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
    login.Open();
    db::Transaction tr(&login);
    tr.UseReadCommittedPreset();
    db::Query q(&login, &tr);
    q.SetSQL(
        "insert into logins (idkey, username, upassword, dataserver, datafile, datauser, datacodepage)"
        " values (1, 'Tenant', 's3cret''x', '127.0.0.1/1', '/nowhere.fdb', 'SYSDBA', 'UTF8')");
    q.ExecQuery();
    // Committed before the module's own connection looks for the tenant, which could not see the
    // row otherwise.
    tr.Commit();
  }
  auto m = NewModule(business.File());
  m->LoginDatabase.SetDatabaseName(loginFile);
  m->LoginDatabase.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};

  std::string message;
  // Right name with a wrong password, SQL text in one or both fields, and an unknown name with the
  // right password: all four get the same message, which does not tell which part was wrong.
  for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{
           {"Tenant", "wrong"}, {"Tenant", "' or '1'='1"}, {"' or '1'='1", "' or '1'='1"}, {"Other", "s3cret'x"}}) {
    message.clear();
    EXPECT_FALSE(m->LoginDataCheck(user, password, message)) << user << " / " << password;
    EXPECT_EQ(message, GetLangText("PASSWORDISINCORRECT")) << user << " / " << password;
  }
  EXPECT_TRUE(m->webdatabase.Connected());  // untouched while nobody is found

  message.clear();
  // The name matches in capitals too, though it is stored as Tenant.
  EXPECT_FALSE(
      m->LoginDataCheck("TENANT", "s3cret'x", message));  // found; its server (a closed port) cannot be reached
  // False with an empty message means that the tenant was found but the connection failed, unlike
  // the refusals above.
  EXPECT_EQ(message, "");
  // The server and the file of the tenant's row are joined by a colon and have replaced the demo
  // database's name.
  EXPECT_EQ(m->webdatabase.DatabaseName(), "127.0.0.1/1:/nowhere.fdb");
  EXPECT_EQ(m->webdatabase.ParamValue("user_name"), "SYSDBA");
  // The insert gave no LASTUPDATE, yet the row has one after the tenant was found.
  EXPECT_FALSE(m->LoginSQL.FieldByName("LASTUPDATE").IsNull());
  std::filesystem::remove(loginFile);
}

}  // namespace
