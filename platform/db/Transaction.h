#pragma once
// A transaction of one connection. Its parameters are the names of the
// Firebird transaction options, with or without the "isc_tpb_" prefix:
// read, write, wait, nowait, read_committed, rec_version, no_rec_version,
// concurrency, consistency, and lock_timeout=N (seconds a waiting transaction
// waits for a row another one holds). An empty list takes the server's defaults.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Database.h"

namespace Firebird {
class ITransaction;
}

namespace db {

enum class EndAction { Commit, Rollback };

// Objects that keep something of a transaction (open cursors) hear of its end.
class TransactionClient {
 public:
  virtual ~TransactionClient() = default;
  virtual void TransactionEnding(Transaction&) {}
  virtual void TransactionGone(Transaction&) = 0;
};

class Transaction : private DatabaseClient {
 public:
  explicit Transaction(Database* db = nullptr);
  ~Transaction() override;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  void SetDatabase(Database* db);
  Database* GetDatabase() const { return db_; }

  std::vector<std::string>& Params() { return params_; }
  const std::vector<std::string>& Params() const { return params_; }
  // The read-committed preset: write, nowait, read_committed, rec_version.
  void UseReadCommittedPreset();

  bool Active() const { return handle_ != nullptr; }
  // Runs OnBeforeStart, then starts. Throws db::Error (also when active).
  // When the start fails after OnBeforeStart ran, OnAfterEnd runs as for a
  // rollback, so that what the first handler opened is closed again.
  void StartTransaction();
  // Ends the transaction, then runs OnAfterEnd. Throws when not active.
  // A failed commit leaves the transaction active (to be rolled back); a
  // failed rollback (a lost connection) ends it all the same and throws
  // after OnAfterEnd ran.
  void Commit();
  void Rollback();
  // Starts the transaction when it is not active.
  void EnsureStarted() {
    if (!Active()) StartTransaction();
  }

  std::function<void(Transaction&)> OnBeforeStart;
  // (transaction, how it ended, forced: ended because the connection closed)
  std::function<void(Transaction&, EndAction, bool)> OnAfterEnd;

  Firebird::ITransaction* Handle() const { return handle_.get(); }

  void AddClient(TransactionClient* client);
  void RemoveClient(TransactionClient* client);

 private:
  void DatabaseClosing() override;
  void DatabaseGone() override;
  bool IsTransaction() const override { return true; }
  void End(EndAction action, bool force);
  std::vector<unsigned char> BuildTpb() const;

  std::string name_;
  Database* db_ = nullptr;
  std::vector<std::string> params_;
  struct Release {
    void operator()(Firebird::ITransaction* transaction) const;
  };
  std::unique_ptr<Firebird::ITransaction, Release> handle_;
  std::vector<TransactionClient*> clients_;
  int scopes_ = 0;  // TransactionScope objects open on this transaction
  friend class TransactionScope;
};

// One unit of work in a transaction. A scope owns the work when it starts
// the transaction, or when it finds work that was left open for it (a write
// handed over by HandOver, with no other scope around it); a scope opened
// inside another one joins it and leaves the ending to the outer one. The
// owner commits by Commit() when the work succeeded and rolls back when it is
// left without that, as when an exception passes. So an inner unit never
// commits or undoes the work of the unit around it, and a failed statement
// never leaves a transaction active behind it.
class TransactionScope {
 public:
  explicit TransactionScope(Transaction& tr);
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  // The owner commits what the transaction holds (nothing when an auto-commit
  // statement ended it already); a joined scope does nothing. A failed commit
  // throws, and the scope's end rolls the transaction back.
  void Commit();
  // Leaves the work open for the next scope, which owns it (a write whose
  // consequences are stored and committed with it by an event handler).
  void HandOver() { done_ = true; }
  bool Owns() const { return owns_; }

 private:
  Transaction& tr_;
  bool owns_ = false;
  bool done_ = false;
};

}  // namespace db
