/*
 * Checks the builders of the main and login databases and the script runner against real Firebird
 * files in temporary folders. Most tests build a file, attach to it and ask the system tables or
 * row counts whether the result is as wanted. The others check failures: an existing file, a
 * missing folder and a broken script.
 */
#include "DatabaseBuilder.h"
#include "FirebirdSession.h"
#include "SqlScriptRunner.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing::HasSubstr;

TEST(BuildDatabase, CreatesAUtf8DatabaseWithForcedWritesOn) {
  TempFolder folder;
  std::string file = folder.File("demo.fdb");
  BuildDatabase(file);
  ASSERT_TRUE(std::filesystem::exists(file));
  FirebirdSession session = FirebirdSession::Attach(file);
  // The character set comes from the database's own default; forced writes and the SQL dialect
  // come from the monitoring table.
  auto rows = session.Query(
      "select trim(c.rdb$character_set_name), m.mon$forced_writes, m.mon$sql_dialect "
      "from rdb$database d join rdb$character_sets c on c.rdb$character_set_name = d.rdb$character_set_name "
      "cross join mon$database m");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "UTF8");
  EXPECT_EQ(rows[0][1], "1");
  EXPECT_EQ(rows[0][2], "3");
}

TEST(BuildDatabase, WithoutDemoDataLeavesTheTablesEmpty) {
  TempFolder folder;
  BuildDatabase(folder.File("empty.fdb"), false);
  FirebirdSession session = FirebirdSession::Attach(folder.File("empty.fdb"));
  EXPECT_EQ(session.Query("select count(*) from USERPRIVILAGE")[0][0], "0");
  EXPECT_EQ(session.Query("select count(*) from COMMODITY")[0][0], "0");
}

TEST(BuildDatabase, RefusesToOverwriteAnExistingFile) {
  TempFolder folder;
  std::string file = folder.File("demo.fdb");
  BuildDatabase(file, false);
  EXPECT_THROW(BuildDatabase(file), DatabaseBuildError);
  // The refused build must leave the first file in place and still fit to attach to.
  EXPECT_NO_THROW(FirebirdSession::Attach(file).Close());
}

TEST(BuildDatabase, FailureInAMissingFolderLeavesNoFile) {
  TempFolder folder;
  std::string file = folder.File("no/such/folder/demo.fdb");
  EXPECT_THROW(BuildDatabase(file), DatabaseBuildError);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Money and quantities are exact: no floating-point column in the business tables.
TEST(BuildDatabase, NoFloatingPointColumns) {
  TempFolder folder;
  BuildDatabase(folder.File("demo.fdb"), false);
  FirebirdSession session = FirebirdSession::Attach(folder.File("demo.fdb"));
  // Field types 10 and 27 are Firebird's FLOAT and DOUBLE PRECISION. System tables are left out
  // through the system flag.
  auto rows = session.Query(
      "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) from rdb$relation_fields rf "
      "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
      "where coalesce(rf.rdb$system_flag, 0) = 0 and f.rdb$field_type in (10, 27)");
  // A non-fatal failure for each row lists all such columns in one run.
  for (const auto& row : rows) ADD_FAILURE() << *row[0] << " is floating point";
}

TEST(BuildLoginDatabase, CreatesTheLoginsTable) {
  TempFolder folder;
  BuildLoginDatabase(folder.File("login.fdb"));
  FirebirdSession session = FirebirdSession::Attach(folder.File("login.fdb"));
  EXPECT_EQ(session.Query("select count(*) from LOGINS")[0][0], "0");
}

TEST(RunSqlScript, NamesTheScriptLineAndStatementThatFailed) {
  TempFolder folder;
  FirebirdSession session = FirebirdSession::Create(folder.File("bad.fdb"));
  try {
    RunSqlScript(session, {"broken.sql", "create table a (x int);\n\ninsert into nosuch values (1);\n"});
    // Without this a script that runs through would pass the test unnoticed.
    FAIL() << "the script should fail";
  } catch (const DatabaseBuildError& e) {
    EXPECT_THAT(e.what(), HasSubstr("broken.sql line 3: insert into nosuch values (1)"));
    // Firebird folds unquoted names to upper case, so its message names NOSUCH.
    EXPECT_THAT(e.what(), HasSubstr("NOSUCH"));
  }
}

}  // namespace
