#pragma once
// A connection to one Firebird database. The name is a file or alias
// ("path", "host:path"); the parameters are "name=value" lines (user_name,
// password, sql_role_name, lc_ctype). The user name always goes to the server,
// SYSDBA when none is given: embedded Firebird would take the operating-system
// user otherwise.
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Error.h"

namespace Firebird {
class IAttachment;
}

namespace db {

class Charset;
class Statement;
class Transaction;

// Objects that hold handles of a connection hear about its end first.
class DatabaseClient {
 public:
  virtual ~DatabaseClient() = default;
  // The connection is about to close: release statements, end transactions.
  virtual void DatabaseClosing() = 0;
  // The Database object is being destroyed: forget it.
  virtual void DatabaseGone() = 0;
  // Transactions close last, after the data sets and queries that use them.
  virtual bool IsTransaction() const { return false; }
};

class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(std::string name) { databaseName_ = std::move(name); }
  std::vector<std::string>& Params() { return params_; }
  const std::vector<std::string>& Params() const { return params_; }
  // The value of parameter `name` ("user_name", ...), empty when missing.
  std::string ParamValue(const std::string& name) const;

  bool Connected() const { return attachment_ != nullptr; }
  // Asks the server whether the connection still lives; false when it is
  // not connected or the connection is gone (see IsConnectionLost).
  bool Alive();
  // Connects; does nothing when connected. Throws db::Error.
  void Open();
  // Closes every data set and query of the connection, rolls back its active
  // transactions and disconnects. Does nothing when not connected. A
  // connection that is gone already closes without an error.
  void Close();
  // Creates the database file named by DatabaseName (dialect 3, default
  // character set UTF8 unless lc_ctype says otherwise) and stays connected.
  void CreateDatabase();
  // Drops the connected database (tests clean up with it).
  void DropDatabase();

  Transaction* DefaultTransaction() const { return defaultTransaction_; }
  void SetDefaultTransaction(Transaction* tr) { defaultTransaction_ = tr; }
  Transaction* DefaultUpdateTransaction() const { return defaultUpdateTransaction_; }
  void SetDefaultUpdateTransaction(Transaction* tr) { defaultUpdateTransaction_ = tr; }

  // Next value of a generator (outside transaction control in Firebird). Runs
  // in `tr` when it is given and active, else in a short transaction of its own.
  std::int64_t GenId(const std::string& generator, std::int64_t step = 1, Transaction* tr = nullptr);

  // The live attachment, null when not connected (for the layer itself and
  // for benchmarks that compare against the bare client library).
  Firebird::IAttachment* Handle() const { return attachment_.get(); }
  // Converter of the connection's text when lc_ctype is not UTF-8 (null otherwise).
  const Charset* TextCharset() const { return charset_.get(); }

  void AddClient(DatabaseClient* client);
  void RemoveClient(DatabaseClient* client);

 private:
  std::vector<unsigned char> BuildDpb(bool forCreate) const;
  void Attach(bool create);
  std::exception_ptr NotifyClosing();

  std::string name_;
  std::string databaseName_;
  std::vector<std::string> params_;
  struct Release {
    void operator()(Firebird::IAttachment* attachment) const;
  };
  std::unique_ptr<Firebird::IAttachment, Release> attachment_;
  std::unique_ptr<Charset> charset_;
  Transaction* defaultTransaction_ = nullptr;
  Transaction* defaultUpdateTransaction_ = nullptr;
  std::vector<DatabaseClient*> clients_;
  std::map<std::string, std::unique_ptr<Statement>> genStatements_;  // prepared once per generator
};

}  // namespace db
