#include "platform/db/Query.h"

#include <optional>

#include "platform/db/FbApi.h"
#include "platform/db/SqlText.h"
#include "platform/db/Statement.h"

namespace db {

struct Query::Impl : FieldStore {
  Query& owner;
  std::string name;
  Database* db = nullptr;
  Transaction* tr = nullptr;
  std::string sql;
  ParamList params;
  std::vector<std::string> paramOrder;  // name of every "?" of the prepared text
  std::string parsedSql;
  std::unique_ptr<Statement> stmt;
  bool autoCommit = false;
  bool open = false;
  std::size_t current = 0;
  std::int64_t affected = 0;
  std::vector<std::vector<Variant>> rows;
  std::vector<std::unique_ptr<Field>> fields;

  explicit Impl(Query& q) : owner(q) {}

  Transaction& Tr() const {
    Transaction* t = tr ? tr : (db ? db->DefaultUpdateTransaction() : nullptr);
    if (!t) throw Error("Query " + name + " has no transaction");
    return *t;
  }

  void Parse() {
    auto parsed = sql::ParseParams(sql);
    parsedSql = std::move(parsed.sql);
    paramOrder = std::move(parsed.params);
    params.Assign(sql::DistinctNames(paramOrder));
  }

  std::vector<Variant> Values() const {
    std::vector<Variant> v;
    v.reserve(paramOrder.size());
    for (const std::string& n : paramOrder) v.push_back(params.Find(n)->Value());
    return v;
  }

  void MakeFields() {
    fields.clear();
    const auto& cols = stmt->Columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
      fields.push_back(std::make_unique<Field>(*this, static_cast<int>(i), cols[i].info, nullptr));
  }

  Variant FieldValue(int index) const override {
    if (!open || current >= rows.size()) return {};
    return rows[current][static_cast<std::size_t>(index)];
  }
  void SetFieldValue(int, const Variant&) override { throw Error("Fields of a query are read-only"); }
  Variant OldFieldValue(int index) const override { return FieldValue(index); }
};

Query::Query(Database* db, Transaction* tr) : impl_(std::make_unique<Impl>(*this)) {
  SetDatabase(db);
  SetTransaction(tr);
}

Query::~Query() {
  if (impl_->tr) impl_->tr->RemoveClient(this);
  if (impl_->db) impl_->db->RemoveClient(this);
}

const std::string& Query::Name() const { return impl_->name; }
void Query::SetName(std::string name) { impl_->name = std::move(name); }
Database* Query::GetDatabase() const { return impl_->db; }
Transaction* Query::GetTransaction() const { return impl_->tr; }

void Query::SetDatabase(Database* db) {
  if (db == impl_->db) return;
  Close();
  impl_->stmt.reset();
  if (impl_->db) impl_->db->RemoveClient(this);
  impl_->db = db;
  if (db) db->AddClient(this);
}

void Query::SetTransaction(Transaction* tr) {
  if (tr == impl_->tr) return;
  if (impl_->tr) impl_->tr->RemoveClient(this);
  impl_->tr = tr;
  if (tr) tr->AddClient(this);
}

const std::string& Query::SQL() const { return impl_->sql; }

void Query::SetSQL(std::string sql) {
  if (sql == impl_->sql) return;
  Close();
  impl_->stmt.reset();
  impl_->sql = std::move(sql);
  impl_->Parse();
}

ParamList& Query::Params() { return impl_->params; }
bool Query::AutoCommit() const { return impl_->autoCommit; }
void Query::SetAutoCommit(bool on) { impl_->autoCommit = on; }

void Query::Prepare() {
  if (impl_->stmt) return;
  if (!impl_->db || !impl_->db->Connected()) throw Error("Database of query " + impl_->name + " is not connected");
  Transaction& tr = impl_->Tr();
  tr.EnsureStarted();
  impl_->stmt = std::make_unique<Statement>(impl_->db->Handle(), tr.Handle(), impl_->parsedSql, impl_->paramOrder,
                                            false, impl_->db->TextCharset());
  impl_->MakeFields();
}

void Query::ExecQuery() {
  Close();
  Transaction& tr = impl_->Tr();
  // An auto-commit statement is a unit of work of its own: committed when
  // it ran, rolled back when it failed.
  std::optional<TransactionScope> unit;
  if (impl_->autoCommit) unit.emplace(tr);
  tr.EnsureStarted();
  Prepare();
  Statement& s = *impl_->stmt;
  const auto values = impl_->Values();
  const std::size_t n = s.Columns().size();
  auto keep = [&](const unsigned char* msg) {
    std::vector<Variant> row(n);
    for (std::size_t i = 0; i < n; ++i) row[i] = s.Decode(i, msg, tr.Handle());
    impl_->rows.push_back(std::move(row));
  };
  if (s.IsCursor()) {
    auto cursor = s.Open(tr.Handle(), values);
    std::vector<unsigned char> msg(s.OutLength());
    while (cursor.Next(msg.data())) keep(msg.data());
    cursor.Close();
  } else {
    std::vector<unsigned char> out;
    s.Execute(tr.Handle(), values, &out);
    if (n > 0) keep(out.data());
  }
  impl_->affected = s.AffectedRecords();
  impl_->open = true;
  impl_->current = 0;
  if (unit) unit->Commit();
}

std::int64_t Query::RowsAffected() const { return impl_->affected; }
bool Query::Open() const { return impl_->open; }
bool Query::Eof() const { return !impl_->open || impl_->current >= impl_->rows.size(); }

void Query::Next() {
  if (!Eof()) ++impl_->current;
}

void Query::Close() {
  impl_->open = false;
  impl_->rows.clear();
  impl_->current = 0;
}

int Query::FieldCount() const { return static_cast<int>(impl_->fields.size()); }

Field& Query::Fields(int index) { return *impl_->fields.at(static_cast<std::size_t>(index)); }

Field* Query::FindField(std::string_view name) {
  for (auto& f : impl_->fields)
    if (SameName(f->FieldName(), name)) return f.get();
  return nullptr;
}

Field& Query::FieldByName(std::string_view name) {
  if (Field* f = FindField(name)) return *f;
  throw Error("Field \"" + std::string(name) + "\" not found in query " + impl_->name);
}

void Query::DatabaseClosing() {
  Close();
  impl_->stmt.reset();
  impl_->fields.clear();
}

void Query::DatabaseGone() {
  DatabaseClosing();
  impl_->db = nullptr;
}

void Query::TransactionGone(Transaction&) { impl_->tr = nullptr; }

Variant QueryValue(Database& db, Transaction& tr, const std::string& sql,
                   const std::vector<std::pair<std::string, Variant>>& params) {
  Query q(&db, &tr);
  q.SetSQL(sql);
  for (const auto& [name, value] : params) q.ParamByName(name).SetValue(value);
  q.ExecQuery();
  if (q.Eof() || q.FieldCount() == 0) return {};
  return q.Fields(0).Value();
}

}  // namespace db
