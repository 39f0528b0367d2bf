// The session's lock of the bill its order screen has open: the bill's
// INVOICE03 row updated to itself in a no-wait transaction that stays open,
// so that every other session's attempt on the row fails at once.
//
// One object, one state:
//   None              no bill is locked (no order screen, or locking is off
//                     and no bill was taken)
//   Held              the session holds its bill
//   ReleasedForWrite  given up while one of the session's own write
//                     transactions runs (its writes would meet the lock);
//                     taken again when the last of them ends
//   Lost              another session took the bill in such a gap; it keeps
//                     it, and this session never takes it back behind its
//                     back: only a new Take (opening a bill again) starts over
// With locking switched off (the company option, read at sign-in) the states
// are kept all the same and the database is never asked.
#pragma once

#include <string>
#include <vector>

#include "appcore/BillHolders.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Variant.h"

class BillLock {
 public:
  enum class State { None, Held, ReleasedForWrite, Lost };
  enum class Outcome { Held, Refused, Failed };  // Failed: not held for another reason (logged)

  // `statement` locks the row given by its parameter IDKey in `transaction`.
  BillLock(db::Query& statement, db::Transaction& transaction);
  ~BillLock();
  BillLock(const BillLock&) = delete;
  BillLock& operator=(const BillLock&) = delete;

  void SetEnabled(bool on) { enabled_ = on; }
  // The session and waiter the lock works for: while it owns a bill (held or
  // released for a write) the server's table of bill holders names them.
  void SetHolder(billholders::Holder holder);
  const billholders::Holder& Holder() const { return holder_; }
  bool Enabled() const { return enabled_; }
  State Current() const { return state_; }
  // The bill the lock is about (held, released for a write or lost).
  const db::Variant& Bill() const { return bill_; }
  // The session may write to its bill: it holds it, or gave it up for a write.
  bool Owned() const { return state_ == State::Held || state_ == State::ReleasedForWrite; }
  bool Lost() const { return state_ == State::Lost; }

  // -> Held, giving up whatever was held before (the bill held already stays
  // held, without a gap). Refused (another session
  // holds the bill) -> Lost; Failed -> None. The bill that is lost stays lost
  // (Refused) until the lock is released.
  Outcome Take(const db::Variant& bill);
  // A write of the session creates `bill`: None -> ReleasedForWrite, so that
  // the bill is taken the moment that write ends, before any other session
  // can see it. Without a running write it is taken at once.
  void TakeWhenWritten(const db::Variant& bill);
  // Any state -> None.
  void Release();
  // Whether `bill` is free: a trial that keeps no lock and ends the session's
  // own (-> None). A conflict or any other error counts as not free.
  bool IsFree(const db::Variant& bill);

  // A write transaction `writer` of the session starts: Held -> ReleasedForWrite.
  // Writes nest; each writer counts once until it ends.
  void WriteStarts(const void* writer);
  // `writer` ended. When it was the last one, ReleasedForWrite -> Held, or ->
  // Lost when another session took the bill meanwhile; `connectionClosed`:
  // there is nothing to take again (-> None). True when the bill was lost now.
  bool WriteEnded(const void* writer, bool connectionClosed);

  // The connection closed: nothing is held and no write runs any more (-> None).
  void Forget();

  static const char* Name(State s);

 private:
  Outcome Lock(const db::Variant& bill, bool trial);
  // The state changes; the table of bill holders follows it.
  void Become(State state);
  // The state a take or retake leaves.
  static State After(Outcome outcome);
  void Unlock();

  db::Query& statement_;
  db::Transaction& transaction_;
  bool enabled_ = true;
  State state_ = State::None;
  db::Variant bill_;
  std::vector<const void*> writers_;
  billholders::Holder holder_;
};
