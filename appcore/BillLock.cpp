/*
 * Keeps a bill's row locked by leaving a transaction open on it, and gives the row up while the
 * session itself writes. Lock and Unlock talk to the database; the public calls choose when, then
 * pass the new state through Become, which also updates the shared holder table. bill_ has to be
 * set before Become, because the table entry is made from it.
 */
#include "appcore/BillLock.h"

#include <algorithm>
#include <exception>

#include "platform/db/Error.h"
#include "platform/db/Variant.h"
#include "platform/rtl/Log.h"

using rtl::WriteLog;

BillLock::BillLock(db::Query& statement, db::Transaction& transaction)
    : statement_(statement), transaction_(transaction) {}

// The table is keyed by this object's address, so the entry must not outlive the object.
BillLock::~BillLock() { billholders::Disown(this); }

void BillLock::SetHolder(billholders::Holder holder) {
  holder_ = std::move(holder);
  // Same state again, only to rewrite the table entry under the new holder; an empty session id
  // removes it.
  Become(state_);
}

void BillLock::Become(State state) {
  state_ = state;
  if (Owned() && !holder_.session.empty())
    billholders::Own(this, db::ToString(bill_), holder_);
  else
    billholders::Disown(this);
}

BillLock::State BillLock::After(Outcome outcome) {
  return outcome == Outcome::Held ? State::Held : outcome == Outcome::Refused ? State::Lost : State::None;
}

const char* BillLock::Name(State s) {
  switch (s) {
    case State::None:
      return "none";
    case State::Held:
      return "held";
    case State::ReleasedForWrite:
      return "released for a write";
    case State::Lost:
      return "lost";
  }
  return "?";
}

namespace {

// A trial fails at once on a bill another session holds. A take waits a
// moment: what holds the row may be another session's trial, which lets go
// at once; a session that holds the bill keeps it past the wait.
const std::vector<std::string> kTrialParams = {"read_committed", "rec_version", "nowait"};
const std::vector<std::string> kTakeParams = {"read_committed", "rec_version", "wait", "lock_timeout=3"};

}  // namespace

BillLock::Outcome BillLock::Lock(const db::Variant& bill, bool trial) {
  // Held is reported without a query, so with locking off the states still move and IsFree answers
  // true.
  if (!enabled_) return Outcome::Held;
  try {
    if (!transaction_.Active()) transaction_.Params() = trial ? kTrialParams : kTakeParams;
    statement_.ParamByName("IDKey").SetValue(bill);
    statement_.ExecQuery();
    return Outcome::Held;
  } catch (const std::exception& e) {
    WriteLog(std::string("Bill lock not taken ") + e.what());
    // Unlock catches a failing rollback itself, so the first error can still be sorted below.
    Unlock();
    const auto* data = dynamic_cast<const db::Error*>(&e);
    return data && db::IsLockConflict(*data) ? Outcome::Refused : Outcome::Failed;
  }
}

void BillLock::Unlock() {
  if (!transaction_.Active()) return;
  try {
    transaction_.Rollback();
  } catch (const std::exception& e) {
    WriteLog(std::string("LockTransaction ") + e.what());
  }
}

BillLock::Outcome BillLock::Take(const db::Variant& bill) {
  // A bill lost to another session is not taken back behind its back: it is
  // released first (its header closes) and then opened again.
  if (state_ == State::Lost && bill == bill_) return Outcome::Refused;
  if (state_ == State::Held && bill == bill_) return Outcome::Held;
  Unlock();
  bill_ = bill;
  const Outcome outcome = Lock(bill, false);
  Become(After(outcome));
  return outcome;
}

void BillLock::TakeWhenWritten(const db::Variant& bill) {
  if (writers_.empty()) {
    Take(bill);
    return;
  }
  Unlock();
  bill_ = bill;
  Become(State::ReleasedForWrite);
}

void BillLock::Release() {
  Unlock();
  bill_ = {};
  Become(State::None);
}

bool BillLock::IsFree(const db::Variant& bill) {
  Release();
  const bool free = Lock(bill, true) == Outcome::Held;
  Unlock();
  return free;
}

void BillLock::WriteStarts(const void* writer) {
  // A repeated start is not counted: after A, A, B, one end of A and one of B empty the list.
  if (std::find(writers_.begin(), writers_.end(), writer) != writers_.end()) return;
  writers_.push_back(writer);
  if (state_ != State::Held) return;
  Unlock();
  Become(State::ReleasedForWrite);
}

bool BillLock::WriteEnded(const void* writer, bool connectionClosed) {
  const auto found = std::find(writers_.begin(), writers_.end(), writer);
  if (found == writers_.end()) return false;
  writers_.erase(found);
  if (!writers_.empty() || state_ != State::ReleasedForWrite) return false;
  if (connectionClosed) {
    Become(State::None);
    return false;
  }
  // A conflict here gives Lost and true; any other failure gives None and false.
  const Outcome outcome = Lock(bill_, false);
  Become(After(outcome));
  return state_ == State::Lost;
}

void BillLock::Forget() {
  // A writer left here would keep the list from emptying, and WriteEnded retakes a bill only once
  // it is empty.
  writers_.clear();
  Release();
}
