// Every statement of the data module as it ships, prepared against the demo
// database: a statement that names a column, table or procedure the schema
// lacks, or that the server cannot parse, fails here rather than in front of
// a waiter. Macros stand at their defaults; the texts the module itself sets
// into a macro are prepared as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DatabaseBuilder.h"
#include "appcore/MainModule.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "tests/appcore/billcore/BillTestSupport.h"

namespace {

struct NamedStatement {
  std::string name;  // data set or query, and which of its statements
  std::string sql;   // macros expanded
  db::Database* database;
};

std::string WithMacro(const std::string& sql, const std::string& macro, const std::string& text) {
  return db::sql::ExpandMacros(
      sql, [&](std::string_view name) -> const std::string* { return name == macro ? &text : nullptr; });
}

std::string WithDefaults(const std::string& sql) { return WithMacro(sql, {}, {}); }

std::vector<NamedStatement> StatementsOf(TUniMainModule& m) {
  std::vector<NamedStatement> out;
  const auto add = [&](const std::string& name, const std::string& sql, db::Database* database) {
    if (!sql.empty()) out.push_back({name, WithDefaults(sql), database});
  };
  for (db::DataSet* ds : m.AllDataSets()) {
    db::Database* database = ds->GetDatabase();
    add(ds->Name() + " select", ds->SelectSQL(), database);
    add(ds->Name() + " insert", ds->InsertSQL(), database);
    add(ds->Name() + " update", ds->UpdateSQL(), database);
    add(ds->Name() + " delete", ds->DeleteSQL(), database);
    add(ds->Name() + " refresh", ds->RefreshSQL(), database);
  }
  for (db::Query* q : m.AllQueries()) add(q->Name(), q->SQL(), q->GetDatabase());
  for (db::DataSet* ds : {&m.Doctitle, &m.FindLockBill})
    for (const char* text : {TUniMainModule::HowOpenTableSeat, TUniMainModule::HowOpenBill})
      out.push_back(
          {ds->Name() + " select HowOpen" + text, WithMacro(ds->SelectSQL(), "HowOpen", text), ds->GetDatabase()});
  return out;
}

class ShippedStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    loginFile_ = std::filesystem::path(business_.File()).parent_path() / "login.fdb";
    BuildLoginDatabase(loginFile_.string());
    module_ = billtest::NewModule(business_.File());
    module_->LoginDatabase.SetDatabaseName(loginFile_.string());
    module_->LoginDatabase.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
    module_->LoginDatabase.Open();
  }

  billtest::DemoDatabase business_;
  std::filesystem::path loginFile_;
  std::unique_ptr<TUniMainModule> module_;
};

TEST_F(ShippedStatements, EveryStatementOfTheDataModulePrepares) {
  const std::vector<NamedStatement> statements = StatementsOf(*module_);
  ASSERT_FALSE(statements.empty());
  for (const NamedStatement& s : statements) {
    ASSERT_NE(s.database, nullptr) << s.name;
    db::Transaction tr;
    tr.SetDatabase(s.database);
    tr.UseReadCommittedPreset();
    db::Query probe(s.database, &tr);
    probe.SetSQL(s.sql);
    try {
      probe.Prepare();
    } catch (const db::Error& e) {
      ADD_FAILURE() << s.name << " does not prepare: " << e.what() << "\n" << s.sql;
    }
    if (tr.Active()) tr.Rollback();
  }
}

}  // namespace
