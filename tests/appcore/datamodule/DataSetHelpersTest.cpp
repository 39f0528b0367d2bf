// The shared data set helpers against a real embedded database.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "appcore/DataSetHelpers.h"
#include "platform/db/Query.h"
#include "platform/rtl/Paths.h"

namespace fs = std::filesystem;

namespace {

std::string Log() {
  std::ifstream in(rtl::LogFileName(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates a fresh database with two small tables for each test. Data sets read through one
// transaction while Run writes through the other, and both are read committed, so a row that Run
// commits is visible at the next open.
class Helpers : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = fs::temp_directory_path() / ("helpers-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".fdb");
    // A file left behind under the same name would make CreateDatabase fail.
    fs::remove(file_);
    database.SetDatabaseName(file_.string());
    database.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
    database.SetDefaultTransaction(&read);
    database.SetDefaultUpdateTransaction(&write);
    read.SetDatabase(&database);
    write.SetDatabase(&database);
    read.UseReadCommittedPreset();
    write.UseReadCommittedPreset();
    database.CreateDatabase();
    Run("create table ITEM (IDKEY integer not null primary key, Name varchar(40), PRICE numeric(15,2))");
    Run("create table LINE (IDKEY integer, NAME varchar(40), price numeric(15,2), QTY numeric(15,3))");
    Run("insert into ITEM values (1, 'Борщ', 85.50)");
    Run("insert into ITEM values (2, 'Vízibicikli', 12.00)");
  }
  void TearDown() override {
    // Dropping the database deletes its file too; fs::remove does not mind a file that is already
    // gone.
    database.DropDatabase();
    fs::remove(file_);
  }
  void Run(const std::string& sql) {
    db::Query query(&database, &write);
    query.SetSQL(sql);
    query.ExecQuery();
    write.Commit();
  }
  std::unique_ptr<db::DataSet> Set(const std::string& name, const std::string& sql) {
    auto set = std::make_unique<db::DataSet>(&database);
    set->SetName(name);
    set->SetSelectSQL(sql);
    return set;
  }

  fs::path file_;
  // Declared ahead of the transactions that point to it, so it is destroyed after them.
  db::Database database;
  db::Transaction read, write;
};

}  // namespace

TEST_F(Helpers, ConnectDatabaseOnAConnectedDatabaseLogsNothing) {
  const std::string before = Log();
  EXPECT_TRUE(ConnectDatabase(database));
  // An unchanged length is enough to show that no entry was added.
  EXPECT_EQ(Log().size(), before.size());
}

TEST_F(Helpers, ConnectDatabaseLogsFailureWithTheName) {
  db::Database missing;
  missing.SetDatabaseName((fs::temp_directory_path() / "no-such-dir" / "x.fdb").string());
  EXPECT_FALSE(ConnectDatabase(missing));
  EXPECT_NE(Log().find("\t" + missing.DatabaseName() + "\r\n"), std::string::npos);
}

TEST_F(Helpers, ReopenDataSetListStopsAtTheFirstFailureAndClosesAll) {
  auto first = Set("ReopenFirst", "select * from ITEM");
  auto second = Set("ReopenBroken", "select * from NO_SUCH_TABLE");
  auto third = Set("ReopenThird", "select * from ITEM");
  EXPECT_TRUE(ReopenDataSetList({}));
  // The set opened before the failure has to be closed again as well, so a false answer leaves
  // none of the three open. The empty list above counts as success.
  EXPECT_FALSE(ReopenDataSetList({first.get(), second.get(), third.get()}));
  EXPECT_FALSE(first->Active());
  EXPECT_FALSE(second->Active());
  EXPECT_FALSE(third->Active());
  EXPECT_NE(Log().find("ReOpen DataSet ReopenBroken "), std::string::npos);
}

TEST_F(Helpers, ReopenOnlyOpenLeavesClosedOnesClosed) {
  auto open = Set("a", "select * from ITEM");
  auto closed = Set("b", "select * from ITEM");
  open->Open();
  Run("insert into ITEM values (3, 'Чай', 20)");
  EXPECT_TRUE(ReopenDataSetList({open.get(), closed.get()}, true));
  EXPECT_TRUE(open->Active());
  // The set held two rows when it was first opened; three show that it was really read again.
  EXPECT_EQ(open->RecordCount(), 3);
  EXPECT_FALSE(closed->Active());
}

TEST_F(Helpers, CopyFieldValuesMatchesNamesInAnyCaseAndSkipsTheKey) {
  auto item = Set("item", "select * from ITEM order by IDKEY");
  auto line = Set("line", "select * from LINE");
  line->SetInsertSQL("insert into LINE (IDKEY, NAME, PRICE, QTY) values (:IDKEY, :NAME, :PRICE, :QTY)");
  item->Open();
  line->Open();
  line->Append();
  line->FieldByName("IDKEY").SetAsInteger(77);
  // The new line has key 77 and the item row has 1, so 77 must survive although the key is named
  // in lower case. QTY has no field of that name in ITEM and stays null.
  CopyFieldValues(*item, *line, "idkey", true);
  EXPECT_EQ(line->FieldByName("IDKEY").AsInteger(), 77);
  EXPECT_EQ(line->FieldByName("NAME").AsString(), "Борщ");
  EXPECT_EQ(line->FieldByName("PRICE").AsString(), "85.50");
  EXPECT_TRUE(line->FieldByName("QTY").IsNull());
  EXPECT_FALSE(line->ControlsDisabled());
  // Cancel drops the appended line, so the insert statement never runs.
  line->Cancel();
}

TEST_F(Helpers, CloseDataSetListSwitchesTheFilterOff) {
  auto set = Set("filtered", "select * from ITEM");
  set->OnFilterRecord = [](db::DataSet& d) { return d.FieldByName("IDKEY").AsInteger() == 1; };
  set->SetFiltered(true);
  set->Open();
  // Closing must also clear the filter flag; left on, it would limit a later open to the row with
  // key 1.
  EXPECT_TRUE(CloseDataSetList({set.get()}));
  EXPECT_FALSE(set->Active());
  EXPECT_FALSE(set->Filtered());
}
