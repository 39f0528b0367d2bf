/*
 * Wraps one Firebird attachment so that callers pass parameters and get results as UTF-8 text or
 * null. Each database call runs inside Guard, which supplies the status object and turns
 * Firebird's exceptions into FirebirdError. A statement call opens its own Transaction, and of
 * these calls Execute alone commits; the others let the destructor roll back. Parameters go
 * through TextParameters and BindText into a message buffer, and rows come back through AsText and
 * ReadRow. Execute, Prepare, Columns and Query need an open session, so they must not follow
 * Close.
 */
#include "FirebirdSession.h"

#include <firebird/Interface.h>

#include <cstring>
#include <utility>

using namespace Firebird;

namespace {

constexpr unsigned kDialect = 3;
constexpr unsigned kUtf8CharSet = 4;
// Room for any column shown as text: UTF8 takes up to four bytes a character.
constexpr unsigned kTextLength = 32000;

IMaster* Master() { return fb_get_master_interface(); }

// Releases an interface that was not handed back by a closing call.
struct Releaser {
  template <typename T>
  void operator()(T* p) const {
    // Drops one reference; pointers whose closing call already released them must be taken out of
    // the Ref first.
    if (p) p->release();
  }
};
template <typename T>
using Ref = std::unique_ptr<T, Releaser>;

std::string FormatStatus(IStatus* status) {
  char text[2048];
  Master()->getUtilInterface()->formatStatus(text, sizeof text, status);
  return text;
}

// Runs a piece of OO-API code with a throwing status wrapper and turns the
// Firebird exception into ours, carrying the formatted status text.
template <typename F>
auto Guard(F&& body) {
  // The status lives outside the body, so a Transaction made in the body can still use it in its
  // destructor, on success and while unwinding alike.
  ThrowStatusWrapper status(Master()->getStatus());
  try {
    // A void result cannot be stored in a variable, so such bodies need a branch of their own.
    if constexpr (std::is_void_v<decltype(body(status))>) {
      body(status);
      status.dispose();
    } else {
      auto result = body(status);
      status.dispose();
      return result;
    }
  } catch (const FbException& e) {
    std::string text = FormatStatus(e.getStatus());
    status.dispose();
    throw FirebirdError(text);
  } catch (...) {
    status.dispose();
    throw;
  }
}

// The transaction of one call: rolled back unless committed.
class Transaction {
 public:
  // Zero length and a null block ask for Firebird's default transaction parameters. If the start
  // throws, the destructor does not run, as there is nothing to roll back.
  Transaction(ThrowStatusWrapper& status, IAttachment* att)
      : status_(status), tra_(att->startTransaction(&status, 0, nullptr)) {}
  ~Transaction() {
    if (!tra_) return;
    try {
      // A successful rollback also releases the interface; after a failed one the catch must do
      // it. Nothing may escape here, because the destructor can run while another exception is
      // unwinding.
      tra_->rollback(&status_);
    } catch (...) {
      tra_->release();
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ITransaction* get() const { return tra_; }
  void Commit() {
    tra_->commit(&status_);
    // Cleared after the commit has succeeded: if commit throws, the pointer is still set and the
    // destructor rolls back.
    tra_ = nullptr;
  }

 private:
  ThrowStatusWrapper& status_;
  ITransaction* tra_;
};

std::vector<unsigned char> BuildDpb(ThrowStatusWrapper& status, bool create, std::optional<bool> forcedWrites) {
  IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
  std::unique_ptr<IXpbBuilder, void (*)(IXpbBuilder*)> guard(dpb, [](IXpbBuilder* b) { b->dispose(); });
  dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
  dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
  if (create) {
    dpb->insertInt(&status, isc_dpb_page_size, 8192);
    dpb->insertInt(&status, isc_dpb_sql_dialect, kDialect);
    dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
  }
  // Tests whether a value was given, not whether it is true: an empty optional leaves the
  // database's stored setting alone, while false writes 0 and switches forced writes off.
  if (forcedWrites) dpb->insertInt(&status, isc_dpb_force_write, *forcedWrites ? 1 : 0);
  const unsigned char* buffer = dpb->getBuffer(&status);
  // The bytes belong to the builder, so they are copied into the vector before the guard disposes
  // it.
  return {buffer, buffer + dpb->getBufferLength(&status)};
}

// Metadata that asks every column as UTF8 text (blobs stay blobs and are
// read separately), so that callers need not know the column types.
IMessageMetadata* AsText(ThrowStatusWrapper& status, IMessageMetadata* meta) {
  Ref<IMetadataBuilder> builder(meta->getBuilder(&status));
  for (unsigned i = 0; i < meta->getCount(&status); ++i) {
    // The lowest bit of a type code marks a nullable column, so it is masked off: SQL_BLOB is 520,
    // and both 520 and 521 count as a blob.
    if ((meta->getType(&status, i) & ~1u) == SQL_BLOB) continue;
    // The added 1 makes the column nullable, so a null can be reported for it.
    builder->setType(&status, i, SQL_VARYING + 1);
    builder->setLength(&status, i, kTextLength);
    builder->setCharSet(&status, i, kUtf8CharSet);
    builder->setScale(&status, i, 0);
  }
  // The caller owns the returned reference and has to hold it in a Ref.
  return builder->getMetadata(&status);
}

std::string ReadBlob(ThrowStatusWrapper& status, IAttachment* att, ITransaction* tra, ISC_QUAD* id) {
  Ref<IBlob> blob(att->openBlob(&status, tra, id, 0, nullptr));
  std::string text;
  char chunk[8192];
  for (;;) {
    unsigned got = 0;
    int rc = blob->getSegment(&status, sizeof chunk, chunk, &got);
    // A segment longer than the chunk arrives in pieces, which are simply appended: 20000 bytes
    // come as 8192, 8192 and 3616. The loop therefore ends on no data, not on a short read.
    if (rc == IStatus::RESULT_NO_DATA) break;
    text.append(chunk, got);
  }
  blob->close(&status);
  (void)blob.release();  // close() released it
  return text;
}

FirebirdSession::Row ReadRow(ThrowStatusWrapper& status, IAttachment* att, ITransaction* tra, IMessageMetadata* meta,
                             const unsigned char* buffer) {
  FirebirdSession::Row row;
  for (unsigned i = 0; i < meta->getCount(&status); ++i) {
    // A nonzero indicator means null; the data slot is then not looked at.
    if (*reinterpret_cast<const short*>(buffer + meta->getNullOffset(&status, i))) {
      row.emplace_back(std::nullopt);
      continue;
    }
    const unsigned char* data = buffer + meta->getOffset(&status, i);
    if ((meta->getType(&status, i) & ~1u) == SQL_BLOB) {
      // The row buffer holds just the blob's id, so the content is fetched now, while the
      // transaction that read the row is still open.
      ISC_QUAD id;
      std::memcpy(&id, data, sizeof id);
      row.emplace_back(ReadBlob(status, att, tra, &id));
    } else {
      unsigned short length;
      std::memcpy(&length, data, sizeof length);
      // A varying value is a two-byte length followed by its bytes, without a terminator; the
      // length is copied with memcpy because the slot is read from a raw byte buffer.
      row.emplace_back(std::string(reinterpret_cast<const char*>(data) + 2, length));
    }
  }
  return row;
}

// Input message with every parameter sent as text (or NULL).
std::vector<unsigned char> BindText(ThrowStatusWrapper& status, IMessageMetadata* meta,
                                    const std::vector<FirebirdSession::Value>& params) {
  // Checked first, since the loop below indexes the metadata by parameter number.
  if (params.size() != meta->getCount(&status))
    throw FirebirdError("statement takes " + std::to_string(meta->getCount(&status)) + " parameters, " +
                        std::to_string(params.size()) + " given");
  std::vector<unsigned char> buffer(meta->getMessageLength(&status));
  for (unsigned i = 0; i < params.size(); ++i) {
    short isNull = params[i] ? 0 : -1;
    std::memcpy(buffer.data() + meta->getNullOffset(&status, i), &isNull, sizeof isNull);
    if (!params[i]) continue;
    // Keeps the copy within its slot and the length within 16 bits: 32000 bytes pass, 32001 throw.
    // The limit counts bytes, not characters. "abc" is stored as length 3, then its bytes from
    // offset 2.
    if (params[i]->size() > kTextLength) throw FirebirdError("parameter text too long");
    unsigned short length = static_cast<unsigned short>(params[i]->size());
    unsigned char* data = buffer.data() + meta->getOffset(&status, i);
    std::memcpy(data, &length, sizeof length);
    std::memcpy(data + 2, params[i]->data(), length);
  }
  return buffer;
}

// Unlike AsText this converts blob parameters too, so text for a blob column is also bound as
// varying and falls under the kTextLength limit.
IMessageMetadata* TextParameters(ThrowStatusWrapper& status, IMessageMetadata* meta) {
  Ref<IMetadataBuilder> builder(meta->getBuilder(&status));
  for (unsigned i = 0; i < meta->getCount(&status); ++i) {
    builder->setType(&status, i, SQL_VARYING + 1);
    builder->setLength(&status, i, kTextLength);
    builder->setCharSet(&status, i, kUtf8CharSet);
    builder->setScale(&status, i, 0);
  }
  return builder->getMetadata(&status);
}

}  // namespace

struct FirebirdSession::Impl {
  IAttachment* att = nullptr;

  // Detaches a session that was not closed explicitly. A failed detach is swallowed and the
  // reference released, as a destructor must not throw.
  ~Impl() {
    if (!att) return;
    try {
      Guard([&](ThrowStatusWrapper& st) { att->detach(&st); });
    } catch (...) {
      att->release();
    }
  }
};

FirebirdSession::FirebirdSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted after Impl is defined, because destroying the unique_ptr needs the complete type. A
// moved-from session has no Impl, which Close tolerates.
FirebirdSession::FirebirdSession(FirebirdSession&&) noexcept = default;
FirebirdSession& FirebirdSession::operator=(FirebirdSession&&) noexcept = default;
FirebirdSession::~FirebirdSession() = default;

FirebirdSession FirebirdSession::Create(const std::string& file) {
  auto impl = std::make_unique<Impl>();
  impl->att = Guard([&](ThrowStatusWrapper& st) {
    // Forced writes are off in the new database, which speeds up bulk loading; attaching later
    // with true turns them on.
    std::vector<unsigned char> dpb = BuildDpb(st, true, false);
    Ref<IProvider> provider(Master()->getDispatcher());
    return provider->createDatabase(&st, file.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
  });
  return FirebirdSession(std::move(impl));
}

FirebirdSession FirebirdSession::Attach(const std::string& file, std::optional<bool> forcedWrites) {
  auto impl = std::make_unique<Impl>();
  impl->att = Guard([&](ThrowStatusWrapper& st) {
    std::vector<unsigned char> dpb = BuildDpb(st, false, forcedWrites);
    Ref<IProvider> provider(Master()->getDispatcher());
    return provider->attachDatabase(&st, file.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
  });
  return FirebirdSession(std::move(impl));
}

void FirebirdSession::Close() {
  if (!impl_ || !impl_->att) return;
  // The pointer is cleared before detaching, so neither a second Close nor the destructor detaches
  // again. In contrast to the destructor, a failure here reaches the caller.
  IAttachment* att = std::exchange(impl_->att, nullptr);
  Guard([&](ThrowStatusWrapper& st) { att->detach(&st); });
}

void FirebirdSession::Execute(const std::string& sql, const std::vector<Value>& params) {
  Guard([&](ThrowStatusWrapper& st) {
    Transaction tra(st, impl_->att);
    if (params.empty()) {
      // Without parameters the statement runs directly on the attachment, with no prepare step or
      // message buffers.
      impl_->att->execute(&st, tra.get(), 0, sql.c_str(), kDialect, nullptr, nullptr, nullptr, nullptr);
    } else {
      Ref<IStatement> stmt(impl_->att->prepare(&st, tra.get(), 0, sql.c_str(), kDialect, 0));
      // The inner Ref releases the statement's own metadata at the end of this line; the rebuilt
      // text version is a separate object.
      Ref<IMessageMetadata> inMeta(TextParameters(st, Ref<IMessageMetadata>(stmt->getInputMetadata(&st)).get()));
      std::vector<unsigned char> in = BindText(st, inMeta.get(), params);
      stmt->execute(&st, tra.get(), inMeta.get(), in.data(), nullptr, nullptr);
    }
    tra.Commit();
  });
}

void FirebirdSession::Prepare(const std::string& sql) {
  Guard([&](ThrowStatusWrapper& st) {
    // Preparing makes the server check the statement without running it; a refused one surfaces as
    // FirebirdError, and the transaction is rolled back.
    Transaction tra(st, impl_->att);
    IStatement* stmt =
        impl_->att->prepare(&st, tra.get(), 0, sql.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
    stmt->free(&st);
  });
}

std::vector<std::string> FirebirdSession::Columns(const std::string& sql) {
  return Guard([&](ThrowStatusWrapper& st) {
    Transaction tra(st, impl_->att);
    Ref<IStatement> stmt(
        impl_->att->prepare(&st, tra.get(), 0, sql.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA));
    Ref<IMessageMetadata> meta(stmt->getOutputMetadata(&st));
    std::vector<std::string> names;
    // Names come in select order; a statement without output columns gives an empty list.
    for (unsigned i = 0; i < meta->getCount(&st); ++i) names.emplace_back(meta->getAlias(&st, i));
    return names;
  });
}

std::vector<FirebirdSession::Row> FirebirdSession::Query(const std::string& sql, const std::vector<Value>& params) {
  return Guard([&](ThrowStatusWrapper& st) {
    IAttachment* att = impl_->att;
    // Declared before the statement and cursor, so it is destroyed after them. It is not
    // committed: changes made by a statement run here are rolled back on return and belong in
    // Execute.
    Transaction tra(st, att);
    Ref<IStatement> stmt(att->prepare(&st, tra.get(), 0, sql.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA));
    Ref<IMessageMetadata> inMeta(TextParameters(st, Ref<IMessageMetadata>(stmt->getInputMetadata(&st)).get()));
    std::vector<unsigned char> in = BindText(st, inMeta.get(), params);
    Ref<IMessageMetadata> outMeta(AsText(st, Ref<IMessageMetadata>(stmt->getOutputMetadata(&st)).get()));
    std::vector<Row> rows;
    // With no output columns there is no cursor to open, so the statement is executed and an empty
    // result returned.
    if (outMeta->getCount(&st) == 0) {
      stmt->execute(&st, tra.get(), inMeta.get(), in.data(), nullptr, nullptr);
      return rows;
    }
    Ref<IResultSet> cursor(stmt->openCursor(&st, tra.get(), inMeta.get(), in.data(), outMeta.get(), 0));
    std::vector<unsigned char> buffer(outMeta->getMessageLength(&st));
    // One buffer serves every fetch, which works because ReadRow copies the values out before the
    // next row overwrites them.
    while (cursor->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK)
      rows.push_back(ReadRow(st, att, tra.get(), outMeta.get(), buffer.data()));
    cursor->close(&st);
    (void)cursor.release();  // close() released it
    return rows;
  });
}
