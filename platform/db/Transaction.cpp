/*
 * Starts, ends and shares one Firebird transaction. The option names become a parameter buffer
 * just before the start, and a set handle_ is what marks the transaction as active. Commit,
 * Rollback and a closing database go through End, which warns the registered clients first, then
 * ends the server's transaction and runs OnAfterEnd last. TransactionScope nests units of work on
 * top: scopes_ counts the open ones, and that count together with the active state decides which
 * scope may commit or roll back.
 */
#include "platform/db/Transaction.h"

#include <algorithm>
#include <exception>

#include "platform/db/FbApi.h"
#include "platform/db/Param.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"

namespace db {

namespace {

struct TpbName {
  const char* name;
  unsigned char tag;
};
constexpr TpbName kTpbNames[] = {
    {"read", isc_tpb_read},
    {"write", isc_tpb_write},
    {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},
    {"read_committed", isc_tpb_read_committed},
    {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version},
    {"concurrency", isc_tpb_concurrency},
    {"consistency", isc_tpb_consistency},
    {"lock_timeout", isc_tpb_lock_timeout},
};

unsigned char TpbTag(std::string name) {
  name = rtl::Trim(name);
  // The length test leaves a bare "isc_tpb_" as it is, so the error below shows it instead of an
  // empty name.
  if (name.size() > 8 && SameName(name.substr(0, 8), "isc_tpb_")) name.erase(0, 8);
  for (const TpbName& t : kTpbNames)
    if (SameName(name, t.name)) return t.tag;
  throw Error("Unknown transaction parameter \"" + name + "\"");
}

}  // namespace

void Transaction::Release::operator()(Firebird::ITransaction* transaction) const { transaction->release(); }

Transaction::Transaction(Database* db) { SetDatabase(db); }

Transaction::~Transaction() {
  if (Active()) {
    // Rolled back quietly: the handlers' owners may be gone already.
    auto tr = std::move(handle_);
    try {
      fb::Status st;
      tr->rollback(&st);
      tr.release();  // rollback released it
    } catch (...) {
      // Nothing sensible to do while being destroyed; the reference is released.
    }
  }
  // Walks a copy, because a client may call RemoveClient while it is being told, which would
  // invalidate the iteration.
  for (TransactionClient* c : std::vector<TransactionClient*>(clients_)) c->TransactionGone(*this);
  if (db_) db_->RemoveClient(this);
}

void Transaction::SetDatabase(Database* db) {
  if (db == db_) return;
  if (Active()) throw Error("Cannot change the database of an active transaction");
  if (db_) db_->RemoveClient(this);
  db_ = db;
  if (db_) db_->AddClient(this);
}

void Transaction::UseReadCommittedPreset() { params_ = {"write", "isc_tpb_nowait", "read_committed", "rec_version"}; }

std::vector<unsigned char> Transaction::BuildTpb() const {
  std::vector<unsigned char> tpb{isc_tpb_version3};
  for (const std::string& p : params_) {
    // "lock_timeout=N": a waiting transaction gives up after N seconds.
    const auto equals = p.find('=');
    if (equals == std::string::npos) {
      tpb.push_back(TpbTag(p));
      continue;
    }
    if (TpbTag(p.substr(0, equals)) != isc_tpb_lock_timeout)
      throw Error("Transaction parameter \"" + p + "\" takes no value");
    const auto seconds = rtl::ParseWholeNumber(rtl::Trim(p.substr(equals + 1)));
    if (!seconds || *seconds < 1 || *seconds > 0x7fff) throw Error("Bad lock time-out in \"" + p + "\"");
    // A length byte of 4, then the seconds with the lowest byte first: 300 (0x012c) gives 44, 1,
    // 0, 0. The limit of 0x7fff above keeps the value within the two low bytes.
    tpb.insert(tpb.end(), {isc_tpb_lock_timeout, 4, static_cast<unsigned char>(*seconds & 0xff),
                           static_cast<unsigned char>(*seconds >> 8), 0, 0});
  }
  return tpb;
}

void Transaction::StartTransaction() {
  if (Active()) throw Error("Transaction " + name_ + " is already active");
  if (!db_ || !db_->Connected()) throw Error("Database of transaction " + name_ + " is not connected");
  // Built before OnBeforeStart runs, so a bad option throws while there is nothing for OnAfterEnd
  // to close. Options changed by that handler miss this start.
  const auto tpb = BuildTpb();
  if (OnBeforeStart) OnBeforeStart(*this);
  try {
    fb::Status st;
    handle_.reset(db_->Handle()->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data()));
  } catch (...) {
    if (OnAfterEnd) OnAfterEnd(*this, EndAction::Rollback, false);
    throw;
  }
}

void Transaction::Commit() { End(EndAction::Commit, false); }

void Transaction::Rollback() { End(EndAction::Rollback, false); }

void Transaction::End(EndAction action, bool force) {
  if (!Active()) throw Error("Transaction " + name_ + " is not active");
  // Clients hear of the end while the handle is still valid, so they can close their cursors
  // first. They hear it even if the commit then fails.
  for (TransactionClient* c : std::vector<TransactionClient*>(clients_)) c->TransactionEnding(*this);
  fb::Status st;
  std::exception_ptr failure;
  if (action == EndAction::Commit) {
    handle_->commit(&st);  // on failure the transaction stays active: the caller may roll back
    handle_.release();     // commit released the interface
  } else {
    // A failed rollback (a lost connection) still ends the transaction for us.
    auto tr = std::move(handle_);
    try {
      tr->rollback(&st);
      tr.release();  // rollback released the interface
    } catch (...) {
      // Kept until OnAfterEnd has run, so its cleanup is not skipped.
      failure = std::current_exception();
    }
  }
  if (OnAfterEnd) OnAfterEnd(*this, action, force);
  if (failure) std::rethrow_exception(failure);
}

TransactionScope::TransactionScope(Transaction& tr) : tr_(tr) {
  // Inactive: this scope starts the work and owns it. Active with scopes_ 0: it takes over work
  // left open. Active with scopes_ 1: it joins.
  owns_ = !tr_.Active() || tr_.scopes_ == 0;
  tr_.EnsureStarted();
  // Counted only after the start succeeded: if that throws, the destructor does not run and could
  // not lower the count again.
  ++tr_.scopes_;
}

TransactionScope::~TransactionScope() {
  --tr_.scopes_;
  if (!owns_ || done_ || !tr_.Active()) return;
  try {
    tr_.Rollback();
  } catch (...) {
    // The rollback ended the transaction even though the server did not answer.
  }
}

void TransactionScope::Commit() {
  // When this throws, done_ stays false and the destructor rolls back.
  if (owns_ && tr_.Active()) tr_.Commit();
  done_ = true;
}

void Transaction::DatabaseClosing() {
  if (Active()) End(EndAction::Rollback, true);
}

// With db_ cleared, the destructor does not call RemoveClient on a database that is gone.
void Transaction::DatabaseGone() { db_ = nullptr; }

void Transaction::AddClient(TransactionClient* client) {
  if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
}

void Transaction::RemoveClient(TransactionClient* client) { std::erase(clients_, client); }

}  // namespace db
