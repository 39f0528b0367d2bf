#pragma once
// One SQL statement with named parameters (":name" or "?name", any letter
// case), run in its transaction, which it starts when it is not active.
// Prepared once and reused while its text stays the same; parameter values
// always travel as parameters, never as statement text. A select (or an
// execute block that suspends rows) keeps its rows for Fields/Next/Eof.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/Field.h"
#include "platform/db/Param.h"
#include "platform/db/Transaction.h"

namespace db {

class Query : private DatabaseClient, private TransactionClient {
 public:
  explicit Query(Database* db = nullptr, Transaction* tr = nullptr);
  ~Query() override;
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  const std::string& Name() const;
  void SetName(std::string name);
  void SetDatabase(Database* db);
  Database* GetDatabase() const;
  // Null: the database's default update transaction.
  void SetTransaction(Transaction* tr);
  Transaction* GetTransaction() const;

  const std::string& SQL() const;
  void SetSQL(std::string sql);

  ParamList& Params();
  Param& ParamByName(std::string_view name) { return Params().ByName(name); }
  Param* FindParam(std::string_view name) { return Params().Find(name); }

  // Commit the transaction right after every run.
  bool AutoCommit() const;
  void SetAutoCommit(bool on);

  void Prepare();
  // Runs the statement. Throws db::Error; the transaction stays as it was
  // (the caller decides between commit and rollback).
  void ExecQuery();
  std::int64_t RowsAffected() const;

  // Rows of the last run.
  bool Open() const;
  bool Eof() const;
  void Next();
  void Close();
  int FieldCount() const;
  Field& Fields(int index);
  Field& FieldByName(std::string_view name);
  Field* FindField(std::string_view name);

 private:
  void DatabaseClosing() override;
  void DatabaseGone() override;
  void TransactionGone(Transaction&) override;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Single-value look-up: runs `sql` with the given parameters in `tr` (started
// when needed) and returns the first column of the first row; null without rows.
// Prepares on every call: keep a Query for a look-up that repeats.
Variant QueryValue(Database& db, Transaction& tr, const std::string& sql,
                   const std::vector<std::pair<std::string, Variant>>& params = {});

}  // namespace db
