#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// One attachment to an embedded Firebird database, for building a database
// from scripts and for checking it in tests. It always signs in as SYSDBA
// (embedded Firebird would take the operating-system user otherwise) and
// talks UTF8. Every call runs in a transaction of its own.
class FirebirdSession {
 public:
  using Value = std::optional<std::string>;  // nullopt is a database NULL
  using Row = std::vector<Value>;

  // Creates a new database file (UTF8 default character set, dialect 3).
  // Forced writes start off: a build commits after every statement and
  // syncing each commit would only slow it down.
  static FirebirdSession Create(const std::string& file);
  // Attaches to an existing database; forcedWrites, when given, switches
  // the database's forced-writes mode.
  static FirebirdSession Attach(const std::string& file, std::optional<bool> forcedWrites = std::nullopt);

  FirebirdSession(FirebirdSession&&) noexcept;
  FirebirdSession& operator=(FirebirdSession&&) noexcept;
  ~FirebirdSession();

  // Runs one statement (DDL or DML) with positional "?" parameters given as
  // text, and commits it.
  void Execute(const std::string& sql, const std::vector<Value>& params = {});
  // Prepares a statement without running it; throws when the database
  // refuses it (unknown table, column, type, syntax).
  void Prepare(const std::string& sql);
  // Runs a statement with positional "?" parameters, given as text that the
  // database converts to each parameter's type, and returns every row with
  // each value as text (blobs read whole). Rolls back afterwards.
  std::vector<Row> Query(const std::string& sql, const std::vector<Value>& params = {});
  // Names of the output columns of a statement, in order.
  std::vector<std::string> Columns(const std::string& sql);

  // Detaches now; further calls fail. Called by the destructor otherwise.
  void Close();

 private:
  struct Impl;
  explicit FirebirdSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A failure reported by Firebird, with its formatted status text.
class FirebirdError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
