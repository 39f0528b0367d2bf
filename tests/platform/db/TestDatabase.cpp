/*
 * Gives each test its own database: SetUp creates and connects it, makes read and write its
 * default transactions, and TearDown drops it and removes its folder.
 */
#include "TestDatabase.h"

#include <random>

void DbTest::SetUp() {
  std::random_device rd;
  dir = std::filesystem::temp_directory_path() / ("dbtest_" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  database.SetDatabaseName((dir / "test.fdb").string());
  database.Params() = {"lc_ctype=UTF8"};
  database.CreateDatabase();
  read.UseReadCommittedPreset();
  write.UseReadCommittedPreset();
  database.SetDefaultTransaction(&read);
  database.SetDefaultUpdateTransaction(&write);
}

void DbTest::TearDown() {
  // A failed drop must not keep the folder from being removed, and the error_code form of
  // remove_all reports failure without throwing.
  try {
    if (database.Connected()) database.DropDatabase();
  } catch (...) {}
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void DbTest::Exec(const std::string& sql) {
  db::Transaction tr(&database);
  db::Query q(&database, &tr);
  q.SetSQL(sql);
  q.ExecQuery();
  tr.Commit();
}

void DbTest::Connect(db::Database& other) const {
  other.SetDatabaseName(database.DatabaseName());
  other.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
  other.Open();
}
