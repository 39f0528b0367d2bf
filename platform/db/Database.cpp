/*
 * Connects to a Firebird database, ends the connection in a fixed order and draws generator
 * values. Opening and creating share one path: the parameter lines become a parameter block, the
 * provider takes it, and the attachment it returns is what makes the object count as connected.
 * Closing and dropping share another: the cached generator statements go first, then the clients
 * are told, and only then does the attachment end. A client's failure is held back until that is
 * done.
 */
#include "platform/db/Database.h"

#include <algorithm>
#include <exception>
#include <cstring>

#include "platform/db/Charset.h"
#include "platform/db/FbApi.h"
#include "platform/db/Param.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/rtl/Text.h"

namespace db {

namespace {

// Parameter names the connection understands, with or without "isc_dpb_".
struct DpbName {
  const char* name;
  unsigned char tag;
};
constexpr DpbName kDpbNames[] = {
    {"user_name", isc_dpb_user_name},
    {"password", isc_dpb_password},
    {"sql_role_name", isc_dpb_sql_role_name},
    {"lc_ctype", isc_dpb_lc_ctype},
};

// "isc_dpb_password" becomes "password". A name of exactly the eight prefix characters stays as it
// is, so the result is not empty because of the stripping.
std::string StripPrefix(std::string name) {
  if (name.size() > 8 && SameName(name.substr(0, 8), "isc_dpb_")) name.erase(0, 8);
  return name;
}

}  // namespace

void Database::Release::operator()(Firebird::IAttachment* attachment) const { attachment->release(); }

Database::Database() = default;
// (The destructor is here, where Statement is a complete type.)

Database::~Database() {
  try {
    Close();
  } catch (...) {
    // A failing disconnect during destruction has nobody left to tell.
  }
  // Clients may unregister while they are told, which would upset a walk over clients_ itself.
  for (DatabaseClient* c : std::vector<DatabaseClient*>(clients_)) c->DatabaseGone();
}

// The first matching line wins, and lines without "=" are skipped. Only the name is trimmed; the
// value is everything after the first "=", blanks included, so "password=a=b" gives "a=b".
std::string Database::ParamValue(const std::string& name) const {
  for (const std::string& line : params_) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (SameName(StripPrefix(rtl::Trim(line.substr(0, eq))), StripPrefix(name))) return line.substr(eq + 1);
  }
  return {};
}

std::vector<unsigned char> Database::BuildDpb(bool forCreate) const {
  fb::Status st;
  fb::Ref<Firebird::IXpbBuilder> dpb(fb::Util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
  std::string user = ParamValue("user_name");
  if (user.empty()) user = "SYSDBA";
  for (const DpbName& p : kDpbNames) {
    std::string value = p.tag == isc_dpb_user_name ? user : ParamValue(p.name);
    // An empty value is left out of the block, so it is the same as a missing line.
    if (!value.empty()) dpb->insertString(&st, p.tag, value.c_str());
  }
  if (forCreate) {
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    dpb->insertInt(&st, isc_dpb_page_size, 8192);
    std::string charset = ParamValue("lc_ctype");
    dpb->insertString(&st, isc_dpb_set_db_charset, charset.empty() ? "UTF8" : charset.c_str());
  }
  const unsigned char* buf = dpb->getBuffer(&st);
  // The bytes are copied because the buffer belongs to the builder, which is released on return.
  return {buf, buf + dpb->getBufferLength(&st)};
}

void Database::Attach(bool create) {
  if (Connected()) return;
  if (databaseName_.empty()) throw Error("Database name is empty");
  const auto dpb = BuildDpb(create);
  charset_ = Charset::ForConnection(ParamValue("lc_ctype"));
  fb::Status st;
  const auto len = static_cast<unsigned>(dpb.size());
  // A failed call throws before the reset, so the object stays unconnected and can be opened
  // again.
  attachment_.reset(create ? fb::Provider()->createDatabase(&st, databaseName_.c_str(), len, dpb.data())
                           : fb::Provider()->attachDatabase(&st, databaseName_.c_str(), len, dpb.data()));
}

void Database::Open() { Attach(false); }

void Database::CreateDatabase() { Attach(true); }

// Needs a live attachment, since the statements cleared here were prepared on it. Clients that are
// not transactions are told once, and transactions in three rounds, so a handler that keeps
// starting new ones cannot hold up the closing for ever. Returns the first failure, or null.
std::exception_ptr Database::NotifyClosing() {
  genStatements_.clear();
  // The connection closes even when a handler fails; the first failure is
  // reported once it is closed.
  std::exception_ptr failure;
  auto tell = [&](DatabaseClient* c) {
    try {
      c->DatabaseClosing();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  for (DatabaseClient* c : std::vector<DatabaseClient*>(clients_))
    if (!c->IsTransaction()) tell(c);
  // Transactions last; a handler of one ending may start another (taking a
  // lock again), so go round until none is left active.
  for (int round = 0; round < 3; ++round)
    for (DatabaseClient* c : std::vector<DatabaseClient*>(clients_))
      if (c->IsTransaction()) tell(c);
  return failure;
}

void Database::Close() {
  if (!Connected()) return;
  std::exception_ptr failure = NotifyClosing();
  // Moved out first, so Connected() is false from here on, whatever detach does. If detach throws,
  // att still releases the interface when it goes out of scope.
  auto att = std::move(attachment_);
  try {
    fb::Status st;
    att->detach(&st);
    att.release();  // detach released it
  } catch (const Error& e) {
    // A connection that is gone is closed for us; the interface is released.
    if (!IsConnectionLost(e) && !failure) failure = std::current_exception();
  }
  if (failure) {
    try {
      // Rethrown only to look at its type: a lost connection counts as closed and is swallowed,
      // and anything else goes on to the caller.
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      if (!IsConnectionLost(e)) throw;
    }
  }
}

bool Database::Alive() {
  if (!Connected()) return false;
  try {
    fb::Status st;
    attachment_->ping(&st);
    return true;
  } catch (const Error& e) {
    // Only a lost connection means false; another error says nothing about whether the connection
    // lives, so it is passed on.
    if (IsConnectionLost(e)) return false;
    throw;
  }
}

void Database::DropDatabase() {
  if (!Connected()) throw Error("Database is not connected");
  const std::exception_ptr failure = NotifyClosing();
  // As in Close, the object counts as disconnected even if the drop fails. In that case the drop's
  // own error is thrown, and a client's failure is reported only after a successful drop.
  auto att = std::move(attachment_);
  fb::Status st;
  att->dropDatabase(&st);
  att.release();
  if (failure) std::rethrow_exception(failure);
}

std::int64_t Database::GenId(const std::string& generator, std::int64_t step, Transaction* tr) {
  if (!Connected()) throw Error("Database is not connected");
  const bool own = !tr || !tr->Active();
  fb::Status st;
  fb::Ref<Firebird::ITransaction> ownTr(own ? attachment_->startTransaction(&st, 0, nullptr) : nullptr);
  Firebird::ITransaction* handle = own ? ownTr.get() : tr->Handle();
  // The generator name is program text, never outside input.
  const std::string sql = "select gen_id(" + generator + ", " + std::to_string(step) + ") from rdb$database";
  // The key is the whole text, step included, so steps 1 and 10 of one generator take two entries.
  // If preparing throws, the entry stays null and the next call prepares again.
  auto& stmt = genStatements_[sql];
  if (!stmt) stmt = std::make_unique<Statement>(attachment_.get(), handle, sql, std::vector<std::string>{}, false);
  std::vector<unsigned char> out;
  stmt->Execute(handle, {}, &out);
  const Variant value = stmt->Decode(0, out.data(), handle);
  if (own) {
    ownTr->commit(&st);
    ownTr.release();  // commit released it
  }
  if (IsNull(value)) throw Error("Generator " + generator + " gave no value");
  return ToInt64(value);
}

void Database::AddClient(DatabaseClient* client) {
  // A client registered twice is kept once, so one RemoveClient is enough.
  if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
}

void Database::RemoveClient(DatabaseClient* client) { std::erase(clients_, client); }

}  // namespace db
