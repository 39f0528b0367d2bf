#pragma once
// A fresh embedded database in a temporary folder for each test, with the
// read-committed transactions the system uses.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs DDL or DML in its own committed transaction.
  void Exec(const std::string& sql);
  // A second connection to the same database file.
  void Connect(db::Database& other) const;

  std::filesystem::path dir;
  db::Database database;
  db::Transaction read{&database};
  db::Transaction write{&database};
};
