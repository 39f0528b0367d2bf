/*
 * Keeps the rows of a select statement in memory, lets callers browse, filter and edit them, and
 * writes changes back with separate statements. Opening fetches the rows into rows; view lists the
 * indexes of those shown, and cur is a position in view, not in rows. An edit or insert works on
 * the buffer edit, with old beside it, until Post has written it to the database and copied it
 * into the row. The state decides where a field reads its value, so handlers, filters and
 * calculations use the same Field objects. Data sources hear of changes through Notify, which
 * DisableControls holds back.
 */
#include "platform/db/DataSet.h"

#include <algorithm>
#include <optional>

#include "platform/db/DataSetImpl.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Text.h"

namespace db {

// ---------------------------------------------------------------- helpers

Transaction& DataSet::Impl::ReadTr() const {
  // A transaction set on the data set itself goes before the database's default one.
  Transaction* t = readTr ? readTr : (db ? db->DefaultTransaction() : nullptr);
  if (!t) throw Error("Data set " + name + " has no transaction");
  return *t;
}

Transaction& DataSet::Impl::UpdateTr() const {
  Transaction* t = updateTr ? updateTr : (db ? db->DefaultUpdateTransaction() : nullptr);
  if (!t) throw Error("Data set " + name + " has no update transaction");
  return *t;
}

std::string DataSet::Impl::Expanded(SqlKind kind) const {
  return sql::ExpandMacros(sql[static_cast<int>(kind)], [this](std::string_view macro) -> const std::string* {
    for (const auto& [n, v] : macroValues)
      if (SameName(n, macro)) return &v;
    return nullptr;
  });
}

// Works on the expanded text, since the text of a macro may bring in parameters of its own. It has
// to run after each change of the select text or of a macro.
void DataSet::Impl::RefreshParamList() {
  params.Assign(sql::DistinctNames(sql::ParseParams(Expanded(SqlKind::Select)).params));
}

// Statements are cached under their expanded text, before the parameters are parsed out, so a
// changed macro value gives another entry. The reference holds until the entry is evicted or the
// cache is cleared.
Statement& DataSet::Impl::Prepared(const std::string& text, Transaction& tr) {
  auto it = statements.find(text);
  if (it != statements.end()) {
    it->second.lastUse = ++useClock;
    return *it->second.statement;
  }
  if (!db || !db->Connected()) throw Error("Database of data set " + name + " is not connected");
  auto parsed = sql::ParseParams(text);
  auto s = std::make_unique<Statement>(db->Handle(), tr.Handle(), parsed.sql, parsed.params, bigIntAsDecimal,
                                       db->TextCharset());
  // Eviction waits until the new statement has been prepared, so a refused text costs no cached
  // one. It also comes before the insertion, so the new entry cannot be the one removed.
  EvictStatement();
  auto& entry = statements[text];
  entry.statement = std::move(s);
  entry.lastUse = ++useClock;
  return *entry.statement;
}

// Macro texts that carry search words make new statements: keep the most
// recently used ones and never the one whose rows are shown.
void DataSet::Impl::EvictStatement() {
  constexpr std::size_t kKept = 16;
  // With 16 entries in the cache, the one with the smallest lastUse goes before the next is added.
  if (statements.size() < kKept) return;
  auto oldest = statements.end();
  for (auto it = statements.begin(); it != statements.end(); ++it)
    if (it->second.statement.get() != select &&
        (oldest == statements.end() || it->second.lastUse < oldest->second.lastUse))
      oldest = it;
  if (oldest != statements.end()) statements.erase(oldest);
}

// Gives one value for each entry of ParamNames, in the same order; resolve decides where the value
// comes from.
std::vector<Variant> DataSet::Impl::Values(Statement& s,
                                           const std::function<Variant(const std::string&)>& resolve) const {
  std::vector<Variant> v;
  v.reserve(s.ParamNames().size());
  for (const std::string& n : s.ParamNames()) v.push_back(resolve(n));
  return v;
}

// A parameter of a modifying statement: a field's value, "OLD_" + a field's
// value before the edit, or else the data set's own parameter.
Variant DataSet::Impl::Resolve(const std::string& name, const std::vector<Variant>& current,
                               const std::vector<Variant>& before) const {
  auto fieldIndex = [this](std::string_view n) -> int {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (SameName(fields[i]->FieldName(), n)) return static_cast<int>(i);
    return -1;
  };
  if (int i = fieldIndex(name); i >= 0) return current[static_cast<std::size_t>(i)];
  // OLD_ID gives the value that ID had before the edit. A field whose full name is OLD_ID was
  // already found above and wins.
  if (name.size() > 4 && SameName(std::string_view(name).substr(0, 4), "OLD_")) {
    if (int i = fieldIndex(std::string_view(name).substr(4)); i >= 0) return before[static_cast<std::size_t>(i)];
  }
  if (const Param* p = params.Find(name)) return p->Value();
  // A name that is neither a field nor a parameter goes to the statement as NULL.
  return {};
}

// Puts the data columns first, at 0 to dataCount - 1, and the calculated fields after them. Other
// methods rely on this split to tell the two kinds apart by index.
void DataSet::Impl::BuildFields(const Statement& s) {
  const auto& cols = s.Columns();
  bool same = fields.size() == cols.size() + calcDefs.size() && dataCount == cols.size();
  for (std::size_t i = 0; same && i < cols.size(); ++i)
    same = fields[i]->FieldName() == cols[i].info.name && fields[i]->DataType() == cols[i].info.type &&
           fields[i]->Scale() == cols[i].info.scale;
  if (same) return;  // keep the Field objects (and what callers hold of them)
  fields.clear();
  dataCount = cols.size();
  auto add = [this](const FieldInfo& info) {
    FieldStore& store = self;
    // The new field's index is the present size of fields, so it has to be taken before the push.
    auto f = std::make_unique<Field>(store, static_cast<int>(fields.size()), info, &self);
    if (auto d = decls.find(UpperName(info.name)); d != decls.end()) {
      f->SetDisplayFormat(d->second.displayFormat);
      f->SetEditFormat(d->second.editFormat);
      f->SetRequired(d->second.required);
    }
    fields.push_back(std::move(f));
  };
  for (const Column& c : cols) add(c.info);
  for (const FieldInfo& c : calcDefs) add(c);
}

// Fills rows in one of two forms. With blob columns each row is decoded at once into values;
// without them the raw message stays in arena, and raw holds its offset for decoding on demand.
void DataSet::Impl::FetchAll(Statement& s, Transaction& tr) {
  const std::size_t expected = lastRowCount;  // a reopen usually brings about as many rows
  const std::size_t len = s.OutLength();
  const bool blobs = s.HasBlobColumns();
  arena.clear();
  rows.clear();
  rows.reserve(expected);
  if (!blobs) arena.reserve(expected * len);
  std::vector<unsigned char> scratch(blobs ? len : 0);
  // Relies on RefreshParamList having run for the present select text, so that Find knows each
  // name.
  const std::vector<Variant> values = Values(s, [this](const std::string& n) { return params.Find(n)->Value(); });
  auto cursor = s.Open(tr.Handle(), values);
  for (;;) {
    Row r;
    if (blobs) {  // blob contents are read while the cursor's transaction lives
      if (!cursor.Next(scratch.data())) break;
      r.values = std::make_unique<std::vector<Variant>>(dataCount);
      for (std::size_t i = 0; i < dataCount; ++i) (*r.values)[i] = s.Decode(i, scratch.data(), tr.Handle());
    } else {  // the message itself is kept and read when a field asks
      // An offset is kept instead of a pointer because arena may move as it grows. With messages
      // of 40 bytes, the third row is at 80.
      const std::size_t at = arena.size();
      arena.resize(at + len);
      if (!cursor.Next(arena.data() + at)) {
        // Gives back the room made for a row that did not come.
        arena.resize(at);
        break;
      }
      r.raw = static_cast<std::int64_t>(at);
    }
    rows.push_back(std::move(r));
  }
  cursor.Close();
  lastRowCount = rows.size();
}

bool DataSet::Impl::Accepts(std::size_t row) {
  if (!filtered || !self.OnFilterRecord) return true;
  // The filter reads the record through the fields, like any handler.
  auto savedView = std::move(view);
  const auto savedCur = cur;
  const auto savedState = state;
  // A view of this one row makes it the current record, so FieldValue reads it as in normal
  // browsing. The real view, position and state return afterwards, also when the handler throws.
  view = {row};
  cur = 0;
  state = DataSetState::Browse;
  bool ok = false;
  try {
    ok = self.OnFilterRecord(self);
  } catch (...) {
    view = std::move(savedView);
    cur = savedCur;
    state = savedState;
    throw;
  }
  view = std::move(savedView);
  cur = savedCur;
  state = savedState;
  return ok;
}

// Shows the accepted rows in fetch order and goes to the first one. It works on the rows in memory
// and runs no query.
void DataSet::Impl::BuildView() {
  cur = 0;
  bof = true;
  if (!filtered || !self.OnFilterRecord) {
    view.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) view[i] = i;
    eof = view.empty();
    return;
  }
  // Gathered apart from view, because Accepts replaces view while the handler runs.
  std::vector<std::size_t> accepted;
  accepted.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (Accepts(i)) accepted.push_back(i);
  view = std::move(accepted);
  // Accepts restores cur but not bof and eof, which a handler may have changed, so the start
  // position is set again in full.
  cur = 0;
  bof = true;
  eof = view.empty();
}

// Reads a value from calc, from the decoded values or from the raw message, in that order. Raw
// messages are decoded by select, so that statement has to stay alive while such rows exist; this
// is why EvictStatement spares it.
Variant DataSet::Impl::RowValue(const Row& r, std::size_t i) const {
  if (i >= dataCount) return r.calc.empty() ? Variant{} : r.calc[i - dataCount];
  if (r.values) return (*r.values)[i];
  // No transaction is needed: raw rows exist only for results without blob columns.
  return select->Decode(i, arena.data() + r.raw, nullptr);
}

std::vector<Variant> DataSet::Impl::RowValues(const Row& r) const {
  std::vector<Variant> v(fields.size());
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = RowValue(r, i);
  return v;
}

// The pointer leads into rows and is no longer valid once rows grows or is cleared.
Row* DataSet::Impl::CurrentRow() {
  if (view.empty() || cur >= view.size()) return nullptr;
  return &rows[view[cur]];
}

// Runs OnCalcFields for a stored row or, when row is null, for the edit buffer. calcRow tells
// FieldValue and StoreFieldValue which of the two the handler works on. Old results are set to
// NULL first, so a field that the handler skips does not keep a stale value.
void DataSet::Impl::Calculate(Row* row) {
  if (!HasCalc()) return;
  if (row)
    row->calc.assign(calcDefs.size(), Variant{});
  else
    std::fill(edit.begin() + static_cast<long>(dataCount), edit.end(), Variant{});
  // The outer state and row are saved because a calculation can start in any state, such as Edit
  // after a field change or Inactive during an open.
  const DataSetState outer = state;
  Row* const outerRow = calcRow;
  calcRow = row;
  state = DataSetState::CalcFields;
  try {
    Fire(DataSetEvent::OnCalcFields);
  } catch (...) {
    state = outer;
    calcRow = outerRow;
    throw;
  }
  state = outer;
  calcRow = outerRow;
}

void DataSet::Impl::Fire(DataSetEvent e) {
  // The handler is picked by the event's number, so this table has to keep the order of
  // DataSetEvent. The data set's own handler runs before the container's.
  static constexpr Handler DataSet::*kHandlers[] = {
      &DataSet::BeforeOpen,   &DataSet::AfterOpen,    &DataSet::BeforeClose,   &DataSet::AfterClose,
      &DataSet::BeforeInsert, &DataSet::AfterInsert,  &DataSet::BeforeEdit,    &DataSet::AfterEdit,
      &DataSet::BeforePost,   &DataSet::AfterPost,    &DataSet::BeforeCancel,  &DataSet::AfterCancel,
      &DataSet::BeforeDelete, &DataSet::AfterDelete,  &DataSet::BeforeScroll,  &DataSet::AfterScroll,
      &DataSet::OnNewRecord,  &DataSet::OnCalcFields, &DataSet::BeforeRefresh, &DataSet::AfterRefresh};
  if (const Handler& h = self.*kHandlers[static_cast<int>(e)]) h(self);
  if (container && container->OnDataSetEvent) container->OnDataSetEvent(self, e);
}

// While controls are disabled, a call leaves just the pending mark, and EnableControls sends one
// general notification later.
void DataSet::Impl::Notify(void (DataSource::*what)()) {
  if (disabled > 0) {
    pending = true;
    return;
  }
  // Loops over a copy, since a notified source may add or remove links. The search skips a source
  // that was removed in the meantime.
  for (DataSource* s : std::vector<DataSource*>(sources))
    if (std::find(sources.begin(), sources.end(), s) != sources.end()) (s->*what)();
}

void DataSet::Impl::NotifyRecord(Field* f) {
  if (disabled > 0) {
    pending = true;
    return;
  }
  for (DataSource* s : std::vector<DataSource*>(sources)) s->NotifyRecordChanged(f);
}

// Copies master values into the parameters that share a name with a master field. Other parameters
// keep their values, and nothing happens while the master is closed.
void DataSet::Impl::ParamsFromMaster() {
  DataSet* m = master ? master->GetDataSet() : nullptr;
  if (!m || !m->Active()) return;
  for (int i = 0; i < params.Count(); ++i)
    if (Field* f = m->FindField(params[i].Name())) params[i].SetValue(f->Value());
}

void DataSet::Impl::CheckActive() const {
  if (state == DataSetState::Inactive) throw Error("Data set " + name + " is not open");
}

// Ends a pending edit or insert before the caller moves or requeries: a modified one is posted, an
// untouched one cancelled. Moving to another record can therefore write to the database, and an
// error in Post stops the move.
void DataSet::Impl::CheckBrowseMode() {
  CheckActive();
  if (state == DataSetState::Edit || state == DataSetState::Insert) {
    if (self.Modified())
      self.Post();
    else
      self.Cancel();
  }
}

void DataSet::Impl::SetState(DataSetState s) {
  if (state == s) return;
  state = s;
  Notify(&DataSource::NotifyStateChanged);
}

// The scroll events fire even when the position stays the same, while data sources are told only
// of a real move. The bounds are the caller's duty, as index is not checked here.
void DataSet::Impl::MoveTo(std::size_t index, bool hitStart, bool hitEnd) {
  CheckBrowseMode();
  Fire(DataSetEvent::BeforeScroll);
  const bool moved = index != cur;
  cur = index;
  bof = hitStart;
  eof = hitEnd || view.empty();
  if (moved) Notify(&DataSource::NotifyScrolled);
  Fire(DataSetEvent::AfterScroll);
}

// Takes the columns of a refresh result into `target` by field name.
void DataSet::Impl::ApplyByName(Statement& s, const unsigned char* msg, Transaction& tr, std::vector<Variant>& target) {
  const auto& cols = s.Columns();
  for (std::size_t c = 0; c < cols.size(); ++c)
    for (std::size_t i = 0; i < dataCount; ++i)
      if (SameName(fields[i]->FieldName(), cols[c].info.name)) {
        target[i] = s.Decode(c, msg, tr.Handle());
        break;
      }
}

// The order matters: master values are needed before the fetch, BuildFields sets the dataCount
// that FetchAll uses, and calculated values must exist before BuildView because a filter may read
// them.
void DataSet::Impl::Requery(Transaction& tr) {
  tr.EnsureStarted();
  ParamsFromMaster();
  select = &Prepared(Expanded(SqlKind::Select), tr);
  BuildFields(*select);
  FetchAll(*select, tr);
  for (Row& r : rows) Calculate(&r);
  BuildView();
}

void MasterLink::Check(DataSet& master) {
  DataSet& detail = detail_.self;
  // While the master calculates, its fields may show a row other than the current one, so the
  // detail ignores it. A closed master closes its detail.
  if (!master.Active() || master.State() == DataSetState::CalcFields) {
    if (detail.Active() && !master.Active()) detail.Close();
    return;
  }
  if (!detail.Active()) return;
  // The detail is queried again only when a parameter named like a master field has a new value,
  // so a master move that leaves the linked values equal costs no query.
  bool differs = false;
  for (int i = 0; i < detail_.params.Count() && !differs; ++i)
    if (Field* f = master.FindField(detail_.params[i].Name()))
      differs = !SameValue(f->Value(), detail_.params[i].Value());
  if (differs) detail.Reopen();
}

void MasterLink::DataSetReplaced(DataSource& source) {
  if (DataSet* m = source.GetDataSet()) Check(*m);
}

void MasterLink::DataSourceGone(DataSource&) { detail_.master = nullptr; }

// ---------------------------------------------------------------- wiring

DataSet::DataSet(Database* db) : impl_(std::make_unique<Impl>(*this)) { SetDatabase(db); }

DataSet::~DataSet() {
  Impl& m = *impl_;
  // Loops over a copy, so that a source may unlink itself during the call.
  for (DataSource* s : std::vector<DataSource*>(m.sources)) s->DataSetGone();
  if (m.master) m.master->RemoveLink(&m.masterLink);
  if (m.readTr) m.readTr->RemoveClient(this);
  if (m.updateTr) m.updateTr->RemoveClient(this);
  if (m.db) m.db->RemoveClient(this);
}

const std::string& DataSet::Name() const { return impl_->name; }
void DataSet::SetName(std::string name) { impl_->name = std::move(name); }
Database* DataSet::GetDatabase() const { return impl_->db; }
Transaction* DataSet::GetTransaction() const { return impl_->readTr; }
Transaction* DataSet::UpdateTransaction() const { return impl_->updateTr; }
DataSetsContainer* DataSet::Container() const { return impl_->container; }
void DataSet::SetContainer(DataSetsContainer* container) { impl_->container = container; }
DataSource* DataSet::GetDataSource() const { return impl_->master; }

void DataSet::SetDatabase(Database* db) {
  if (db == impl_->db) return;
  // The rows and cached statements belong to the old connection, so they go before the database is
  // exchanged.
  Close();
  impl_->statements.clear();
  if (impl_->db) impl_->db->RemoveClient(this);
  impl_->db = db;
  if (db) db->AddClient(this);
}

void DataSet::SetTransaction(Transaction* tr) {
  if (tr == impl_->readTr) return;
  // One transaction may serve for both reading and updating. The data set stays registered with it
  // as long as the other role still uses it.
  if (impl_->readTr && impl_->readTr != impl_->updateTr) impl_->readTr->RemoveClient(this);
  impl_->readTr = tr;
  if (tr) tr->AddClient(this);
}

void DataSet::SetUpdateTransaction(Transaction* tr) {
  if (tr == impl_->updateTr) return;
  if (impl_->updateTr && impl_->updateTr != impl_->readTr) impl_->updateTr->RemoveClient(this);
  impl_->updateTr = tr;
  if (tr) tr->AddClient(this);
}

void DataSet::SetDataSource(DataSource* master) {
  if (master == impl_->master) return;
  if (impl_->master) impl_->master->RemoveLink(&impl_->masterLink);
  impl_->master = master;
  if (master) master->AddLink(&impl_->masterLink);
}

void DataSet::AddDataSource(DataSource* source) {
  if (std::find(impl_->sources.begin(), impl_->sources.end(), source) == impl_->sources.end())
    impl_->sources.push_back(source);
}

void DataSet::RemoveDataSource(DataSource* source) { std::erase(impl_->sources, source); }

void DataSet::DatabaseClosing() {
  try {
    Close();
  } catch (...) {
    // The connection goes away regardless; drop the rows without the events.
    impl_->rows.clear();
    impl_->view.clear();
    impl_->state = DataSetState::Inactive;
  }
  // select points into statements and must not outlive them.
  impl_->select = nullptr;
  impl_->statements.clear();
}

void DataSet::DatabaseGone() {
  DatabaseClosing();
  impl_->db = nullptr;
}

void DataSet::TransactionGone(Transaction& tr) {
  if (impl_->readTr == &tr) impl_->readTr = nullptr;
  if (impl_->updateTr == &tr) impl_->updateTr = nullptr;
}

// ---------------------------------------------------------------- statements

const std::string& DataSet::SelectSQL() const { return impl_->sql[0]; }
// These positions have to agree with the numbers of SqlKind, by which Expanded finds a text.
const std::string& DataSet::InsertSQL() const { return impl_->sql[1]; }
const std::string& DataSet::UpdateSQL() const { return impl_->sql[2]; }
const std::string& DataSet::DeleteSQL() const { return impl_->sql[3]; }
const std::string& DataSet::RefreshSQL() const { return impl_->sql[4]; }

void DataSet::SetSelectSQL(std::string sql) {
  sql::FindMacros(sql);  // rejects unclosed macros at once
  impl_->sql[0] = std::move(sql);
  impl_->RefreshParamList();
}
void DataSet::SetInsertSQL(std::string sql) { impl_->sql[1] = std::move(sql); }
void DataSet::SetUpdateSQL(std::string sql) { impl_->sql[2] = std::move(sql); }
void DataSet::SetDeleteSQL(std::string sql) { impl_->sql[3] = std::move(sql); }
void DataSet::SetRefreshSQL(std::string sql) { impl_->sql[4] = std::move(sql); }

ParamList& DataSet::Params() { return impl_->params; }

// Searches all five statement texts, so a macro that stands only in the refresh statement counts
// too.
bool DataSet::HasMacro(std::string_view name) const {
  for (const std::string& text : impl_->sql)
    for (const auto& m : sql::FindMacros(text))
      if (SameName(m.name, name)) return true;
  return false;
}

// A value set with SetMacro goes before the default written in the SQL. If several statements hold
// the macro, the first with it supplies the default.
std::string DataSet::Macro(std::string_view name) const {
  for (const auto& [n, v] : impl_->macroValues)
    if (SameName(n, name)) return v;
  for (const std::string& text : impl_->sql)
    for (const auto& m : sql::FindMacros(text))
      if (SameName(m.name, name)) return m.defaultText;
  throw Error("Macro \"" + std::string(name) + "\" not found in data set " + impl_->name);
}

// Rows already fetched stay as they are until the next query, but a later post or delete expands
// its statement with the new text.
void DataSet::SetMacro(std::string_view name, std::string text) {
  if (!HasMacro(name)) throw Error("Macro \"" + std::string(name) + "\" not found in data set " + impl_->name);
  auto& values = impl_->macroValues;
  auto it = std::find_if(values.begin(), values.end(), [&](const auto& p) { return SameName(p.first, name); });
  if (it != values.end())
    it->second = std::move(text);
  else
    values.emplace_back(std::string(name), std::move(text));
  impl_->RefreshParamList();
}

// ---------------------------------------------------------------- options

bool DataSet::AutoCommit() const { return impl_->autoCommit; }
void DataSet::SetAutoCommit(bool on) { impl_->autoCommit = on; }
void DataSet::SetGenerator(std::string generator, std::string keyField) {
  impl_->generator = std::move(generator);
  impl_->keyField = std::move(keyField);
}
const std::string& DataSet::GeneratorName() const { return impl_->generator; }
const std::string& DataSet::KeyField() const { return impl_->keyField; }
bool DataSet::UpdateChangedFieldsOnly() const { return impl_->changedOnly; }
void DataSet::SetUpdateChangedFieldsOnly(bool on) { impl_->changedOnly = on; }
bool DataSet::RefreshAfterPost() const { return impl_->refreshAfterPost; }
void DataSet::SetRefreshAfterPost(bool on) { impl_->refreshAfterPost = on; }
bool DataSet::BigIntAsDecimal() const { return impl_->bigIntAsDecimal; }
void DataSet::SetBigIntAsDecimal(bool on) {
  if (on == impl_->bigIntAsDecimal) return;
  impl_->bigIntAsDecimal = on;
  // An open data set keeps its statements, since select is still needed to decode raw rows.
  if (!Active()) impl_->statements.clear();  // the columns are described anew
}
bool DataSet::EmptyStringsAsNull() const { return impl_->emptyAsNull; }
void DataSet::SetEmptyStringsAsNull(bool on) { impl_->emptyAsNull = on; }

// ---------------------------------------------------------------- fields

FieldDecl& DataSet::DeclareField(std::string_view name) { return impl_->decls[UpperName(name)]; }

void DataSet::AddCalculatedField(std::string name, FieldType type, int size, int scale) {
  // An open data set has rows and buffers sized for the present list of calculated fields, so the
  // list may not grow then.
  if (Active()) throw Error("Calculated fields are declared while data set " + impl_->name + " is closed");
  FieldInfo info;
  info.name = std::move(name);
  info.type = type;
  info.size = size;
  info.scale = scale;
  info.calculated = true;
  impl_->calcDefs.push_back(std::move(info));
  impl_->fields.clear();  // built again on the next open
}

void DataSet::AddMarkupField(std::string name, int size) {
  AddCalculatedField(std::move(name), FieldType::String, size);
  impl_->calcDefs.back().markup = true;
}

DefaultFormats& DataSet::DisplayFormats() { return impl_->formats; }
const DefaultFormats& DataSet::DisplayFormats() const { return impl_->formats; }
void DataSet::SetNumericDisplayFormat(std::string format) { impl_->numericFormat = std::move(format); }
const std::string& DataSet::NumericDisplayFormat() const { return impl_->numericFormat; }
int DataSet::FieldCount() const { return static_cast<int>(impl_->fields.size()); }
Field& DataSet::Fields(int index) { return *impl_->fields.at(static_cast<std::size_t>(index)); }

Field* DataSet::FindField(std::string_view name) {
  for (auto& f : impl_->fields)
    if (SameName(f->FieldName(), name)) return f.get();
  return nullptr;
}

Field& DataSet::FieldByName(std::string_view name) {
  if (Field* f = FindField(name)) return *f;
  throw Error("Field \"" + std::string(name) + "\" not found in data set " + impl_->name);
}

// Takes the value from the edit buffer during an edit or insert, from the row or buffer being
// calculated in CalcFields, and from the current row when browsing. A closed or empty data set
// gives NULL.
Variant DataSet::FieldValue(int index) const {
  const Impl& m = *impl_;
  const auto i = static_cast<std::size_t>(index);
  switch (m.state) {
    case DataSetState::Inactive:
      return {};
    case DataSetState::Edit:
    case DataSetState::Insert:
      return m.edit[i];
    case DataSetState::CalcFields:
      return m.calcRow ? m.RowValue(*m.calcRow, i) : m.edit[i];
    case DataSetState::Browse:
      break;
  }
  if (m.view.empty()) return {};
  return m.RowValue(m.rows[m.view[m.cur]], i);
}

// Outside an edit or insert there is no earlier value, so the present one is returned.
Variant DataSet::OldFieldValue(int index) const {
  const Impl& m = *impl_;
  if (m.state == DataSetState::Edit || m.state == DataSetState::Insert) return m.old[static_cast<std::size_t>(index)];
  return FieldValue(index);
}

// A plain text written to a markup field shows as text.
void DataSet::SetFieldValue(int index, const Variant& v) {
  const Field& f = *impl_->fields[static_cast<std::size_t>(index)];
  // NULL is kept out of the escaping, so that it stays NULL and does not become a text.
  StoreFieldValue(index, f.Markup() && !IsNull(v) ? Variant{rtl::HtmlEscape(ToString(v))} : v);
}

// Markup goes in without escaping; the SafeHtml type is what sets this path apart from
// SetFieldValue.
void DataSet::SetFieldHtml(int index, const rtl::SafeHtml& html) { StoreFieldValue(index, Variant{html.Text()}); }

// Common end of both setters: brings the value to the field's type, then stores it in the
// calculated row or in the edit buffer, depending on the state.
void DataSet::StoreFieldValue(int index, const Variant& v) {
  Impl& m = *impl_;
  const auto i = static_cast<std::size_t>(index);
  Field& f = *m.fields[i];
  Variant value = CoerceToField(
      FieldInfo{f.FieldName(), f.RelationName(), f.DataType(), f.Scale(), f.Size(), f.Calculated(), f.Markup()}, v);
  if (m.emptyAsNull && f.DataType() == FieldType::String && ToString(value).empty()) value = Variant{};
  if (m.state == DataSetState::CalcFields) {
    if (!f.Calculated()) throw Error("Only calculated fields can be set while calculating");
    if (m.calcRow)
      m.calcRow->calc[i - m.dataCount] = std::move(value);
    else
      m.edit[i] = std::move(value);
    return;
  }
  if (m.state != DataSetState::Edit && m.state != DataSetState::Insert)
    throw Error("Data set " + m.name + " is not in edit or insert mode");
  m.edit[i] = std::move(value);
  // Changing a data field marks the record as modified and recalculates. Setting a calculated
  // field by hand does neither, so by itself it does not make CheckBrowseMode post.
  if (!f.Calculated()) {
    m.modified = true;
    m.Calculate(nullptr);
  }
  m.NotifyRecord(&f);
}

// ---------------------------------------------------------------- life

bool DataSet::Active() const { return impl_->state != DataSetState::Inactive; }
DataSetState DataSet::State() const { return impl_->state; }

void DataSet::Open() {
  Impl& m = *impl_;
  if (Active()) return;
  // Fires before the connection is checked, so a handler can still connect the database.
  m.Fire(DataSetEvent::BeforeOpen);
  if (!m.db || !m.db->Connected()) throw Error("Database of data set " + m.name + " is not connected");
  m.Requery(m.ReadTr());
  // The state changes only after the query has succeeded; a refused one leaves the data set
  // closed.
  m.SetState(DataSetState::Browse);
  m.Notify(&DataSource::NotifyDataChanged);
  m.Fire(DataSetEvent::AfterOpen);
}

void DataSet::Close() {
  Impl& m = *impl_;
  if (!Active()) return;
  m.Fire(DataSetEvent::BeforeClose);
  // An unposted edit is dropped here. FullRefresh settles it first through CheckBrowseMode.
  m.edit.clear();
  m.old.clear();
  m.rows.clear();
  m.rows.shrink_to_fit();  // a closed data set gives its memory back
  m.arena.clear();
  m.arena.shrink_to_fit();
  m.view.clear();
  m.cur = 0;
  m.bof = m.eof = true;
  m.SetState(DataSetState::Inactive);
  m.Notify(&DataSource::NotifyDataChanged);
  m.Fire(DataSetEvent::AfterClose);
}

void DataSet::Reopen() {
  Close();
  Open();
}

// Returns to the same record number, not to the same record: from number 7, with 5 rows after the
// reopening, it goes to 5.
void DataSet::FullRefresh() {
  Impl& m = *impl_;
  m.CheckBrowseMode();
  const int recNo = RecNo();
  Close();
  Open();
  if (recNo > 1 && RecordCount() > 0) SetRecNo(std::min(recNo, RecordCount()));
}

// Without a refresh statement the whole select runs again and the position is kept by number; with
// one, only the current row is read again. Unlike FullRefresh, it fires no open or close events.
void DataSet::Refresh() {
  Impl& m = *impl_;
  m.CheckBrowseMode();
  m.Fire(DataSetEvent::BeforeRefresh);
  Transaction& tr = m.ReadTr();
  tr.EnsureStarted();
  if (m.sql[static_cast<int>(SqlKind::Refresh)].empty()) {
    const std::size_t at = m.cur;
    m.Requery(tr);
    // From position 9 with 4 rows left, cur becomes 3.
    if (!m.view.empty()) m.cur = std::min(at, m.view.size() - 1);
    m.bof = m.cur == 0;
    m.eof = m.view.empty();
  } else if (Row* row = m.CurrentRow()) {
    m.RefreshRow(*row, tr);
  }
  m.Notify(&DataSource::NotifyDataChanged);
  m.Fire(DataSetEvent::AfterRefresh);
}

// Reads one record again with the refresh statement; a record that the
// statement no longer returns leaves the data set.
void DataSet::Impl::RefreshRow(Row& row, Transaction& tr) {
  const std::vector<Variant> values = RowValues(row);
  Statement& s = Prepared(Expanded(SqlKind::Refresh), tr);
  auto cursor = s.Open(tr.Handle(), Values(s, [&](const std::string& n) { return Resolve(n, values, values); }));
  std::vector<unsigned char> msg(s.OutLength());
  const bool found = cursor.Next(msg.data());
  // Starts from the present values, so columns that the refresh statement does not return keep
  // them.
  std::vector<Variant> fresh = values;
  if (found) ApplyByName(s, msg.data(), tr, fresh);
  cursor.Close();
  if (!found) {
    // Only the entry in view goes. The row stays in rows, as removing it would shift the indexes
    // that view holds.
    view.erase(view.begin() + static_cast<long>(cur));
    if (cur >= view.size() && cur > 0) --cur;
    eof = view.empty();
    return;
  }
  // Cuts off the calculated values, which Calculate works out again below.
  fresh.resize(dataCount);
  row.values = std::make_unique<std::vector<Variant>>(std::move(fresh));
  // The row no longer reads from arena; its decoded values take over.
  row.raw = -1;
  Calculate(&row);
}

// ---------------------------------------------------------------- navigation

void DataSet::First() {
  impl_->CheckActive();
  impl_->MoveTo(0, true, false);
}

void DataSet::Last() {
  impl_->CheckActive();
  const std::size_t n = impl_->view.size();
  impl_->MoveTo(n ? n - 1 : 0, false, true);
}

void DataSet::Next() { MoveBy(1); }
void DataSet::Prior() { MoveBy(-1); }

// Moves as far as the rows allow and sets eof or bof when the target lies outside. With 5 rows and
// cur 4, a step of 1 has target 5: cur stays 4 and eof becomes true, which ends a loop over the
// records.
void DataSet::MoveBy(int distance) {
  Impl& m = *impl_;
  m.CheckActive();
  const long n = static_cast<long>(m.view.size());
  const long target = static_cast<long>(m.cur) + distance;
  const long clamped = std::clamp(target, 0L, std::max(0L, n - 1));
  m.MoveTo(static_cast<std::size_t>(clamped), target < 0 || (distance < 0 && n == 0), target >= n);
}

bool DataSet::Eof() const { return impl_->eof; }
bool DataSet::Bof() const { return impl_->bof; }

// An insert into an empty data set counts as a record, although view has no entry for it yet.
bool DataSet::IsEmpty() const { return impl_->view.empty() && impl_->state != DataSetState::Insert; }

// Counts from 1, with 0 for an empty data set. During an insert it gives the place the new record
// will take: insertAt 3 gives 4.
int DataSet::RecNo() const {
  const Impl& m = *impl_;
  if (m.state == DataSetState::Insert) return static_cast<int>(m.insertAt) + 1;
  return m.view.empty() ? 0 : static_cast<int>(m.cur) + 1;
}

void DataSet::SetRecNo(int recNo) {
  Impl& m = *impl_;
  m.CheckActive();
  if (recNo < 1 || recNo > RecordCount()) throw Error("Record number out of range in data set " + m.name);
  m.MoveTo(static_cast<std::size_t>(recNo - 1), recNo == 1, false);
}

int DataSet::RecordCount() const { return static_cast<int>(impl_->view.size()); }

// Reads any shown record without moving to it. The stored row is used even during an edit, so
// unposted changes do not appear here.
Variant DataSet::ValueAt(int recNo, const Field& field) const {
  const Impl& m = *impl_;
  if (m.state == DataSetState::Inactive || recNo < 1 || recNo > RecordCount() || field.GetDataSet() != this) return {};
  return m.RowValue(m.rows[m.view[static_cast<std::size_t>(recNo - 1)]], static_cast<std::size_t>(field.Index()));
}

bool DataSet::Locate(std::string_view field, const Variant& value, LocateOptions options) {
  return Locate(std::vector<std::string>{std::string(field)}, std::vector<Variant>{value}, options);
}

namespace {

bool Matches(const Field& f, const Variant& have, const Variant& want, LocateOptions o) {
  // NULL matches only NULL, also in a partial search.
  if (IsNull(want) || IsNull(have)) return IsNull(want) && IsNull(have);
  const bool text = f.DataType() == FieldType::String || f.DataType() == FieldType::Memo;
  if (!text) {
    FieldInfo info{f.FieldName(), {}, f.DataType(), f.Scale(), f.Size(), false};
    // The wanted value is brought to the field's type first, because == compares the variants as
    // they are.
    return CoerceToField(info, want) == have;
  }
  std::string a = ToString(have), b = ToString(want);
  if (o.caseInsensitive) {
    a = UpperName(a);
    b = UpperName(b);
  }
  // With partialKey, "Mos" matches "Moscow", and an empty text matches every text that is not
  // NULL.
  return o.partialKey ? a.compare(0, b.size(), b) == 0 : a == b;
}

}  // namespace

// Tries the shown records from the first on and goes to the first where all fields match. Without
// a match the position stays, but a pending edit has already been posted or cancelled.
bool DataSet::Locate(const std::vector<std::string>& fieldNames, const std::vector<Variant>& values,
                     LocateOptions options) {
  Impl& m = *impl_;
  m.CheckBrowseMode();
  if (fieldNames.size() != values.size()) throw Error("Locate needs one value per field");
  std::vector<Field*> fs;
  for (const std::string& n : fieldNames) fs.push_back(&FieldByName(n));
  for (std::size_t v = 0; v < m.view.size(); ++v) {
    const Row& r = m.rows[m.view[v]];
    bool all = true;
    for (std::size_t k = 0; k < fs.size() && all; ++k)
      all = Matches(*fs[k], m.RowValue(r, static_cast<std::size_t>(fs[k]->Index())), values[k], options);
    if (all) {
      m.MoveTo(v, v == 0, false);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- changes

void DataSet::Append() { impl_->BeginInsert(true); }

void DataSet::Insert() { impl_->BeginInsert(false); }

void DataSet::Impl::BeginInsert(bool atEnd) {
  CheckBrowseMode();
  Fire(DataSetEvent::BeforeInsert);
  // Insert puts the new record before the current one and Append puts it after the last. cur stays
  // where it is until the post, so Cancel returns to the former record.
  insertAt = (atEnd || view.empty()) ? view.size() : cur;
  edit.assign(fields.size(), Variant{});
  old = edit;
  // Set directly, without telling the data sources, so that OnNewRecord can write fields before
  // the new record is announced. If anything throws, the data set is back in Browse.
  state = DataSetState::Insert;
  try {
    // The key is drawn before OnNewRecord runs, so the handler can already read it.
    if (!generator.empty()) {
      Field& key = self.FieldByName(keyField);
      edit[static_cast<std::size_t>(key.Index())] =
          CoerceToField(FieldInfo{key.FieldName(), {}, key.DataType(), key.Scale(), key.Size(), false, false},
                        Variant{db->GenId(generator, 1, &ReadTr())});
    }
    Fire(DataSetEvent::OnNewRecord);
    Calculate(nullptr);
  } catch (...) {
    state = DataSetState::Browse;
    throw;
  }
  modified = false;  // defaults of a new record are not the user's changes
  // SetState ignores a state that is already set, so the state goes back for a moment to make the
  // notification happen.
  state = DataSetState::Browse;
  SetState(DataSetState::Insert);
  Notify(&DataSource::NotifyDataChanged);
  Fire(DataSetEvent::AfterInsert);
}

void DataSet::Edit() {
  Impl& m = *impl_;
  m.CheckActive();
  if (m.state == DataSetState::Edit || m.state == DataSetState::Insert) return;
  // With no record to edit, a new one is started instead.
  if (m.view.empty()) {
    Append();
    return;
  }
  m.Fire(DataSetEvent::BeforeEdit);
  m.edit = m.RowValues(*m.CurrentRow());
  // The copy supplies the OLD_ parameters and the comparison that finds changed columns.
  m.old = m.edit;
  m.modified = false;
  m.SetState(DataSetState::Edit);
  m.Fire(DataSetEvent::AfterEdit);
}

bool DataSet::Modified() const {
  const Impl& m = *impl_;
  return (m.state == DataSetState::Edit || m.state == DataSetState::Insert) && m.modified;
}

// With auto-commit the unit is committed here; otherwise its work is left to the caller's side to
// finish.
void DataSet::EndUnit(TransactionScope& unit) const {
  if (impl_->autoCommit)
    unit.Commit();
  else
    unit.HandOver();
}

void DataSet::Post() {
  Impl& m = *impl_;
  m.CheckActive();
  if (m.state != DataSetState::Edit && m.state != DataSetState::Insert) return;
  m.Fire(DataSetEvent::BeforePost);
  // Required fields are checked before any statement runs. A missing value throws and leaves the
  // record in edit, so it can be completed.
  for (std::size_t i = 0; i < m.dataCount; ++i)
    if (m.fields[i]->Required() && IsNull(m.edit[i]))
      throw Error("Field \"" + m.fields[i]->FieldName() + "\" must have a value");
  const bool inserting = m.state == DataSetState::Insert;
  const std::string text = m.PostText(inserting);
  // The post is a unit of work: a statement that fails rolls back what the
  // post began instead of leaving the transaction open. Without auto-commit
  // the write is handed over to the AfterPost handler, which stores what
  // follows from it and commits them together.
  if (!text.empty()) {
    TransactionScope unit(m.UpdateTr());
    m.WritePosted(text);
    EndUnit(unit);
  }
  // The row in memory changes only after the statement and EndUnit have succeeded, so a failed
  // post keeps the edit buffer.
  m.KeepPosted(inserting);
  m.Notify(&DataSource::NotifyDataChanged);
  m.Fire(DataSetEvent::AfterPost);
}

// The insert or update statement of a post; for an update of changed columns
// only, empty when nothing changed.
std::string DataSet::Impl::PostText(bool inserting) const {
  std::string text = Expanded(inserting ? SqlKind::Insert : SqlKind::Update);
  if (text.empty()) throw Error("Data set " + name + " has no " + (inserting ? "insert" : "update") + " statement");
  if (inserting || !changedOnly) return text;
  // The test answers true for a column to keep: if only NAME differs from old, the assignments
  // from other fields' parameters are dropped.
  return sql::KeepAssignments(text, [this](std::string_view param) {
    for (std::size_t i = 0; i < dataCount; ++i)
      if (SameName(fields[i]->FieldName(), param)) return !SameValue(edit[i], old[i]);
    return true;  // not a field: the data set's own parameter
  });
}

// Runs the statement in the update transaction and reads the record back
// there (the reading transaction would not see it before the commit).
Transaction* DataSet::Impl::WritePosted(const std::string& text) {
  if (text.empty()) return nullptr;
  Transaction& tr = UpdateTr();
  tr.EnsureStarted();
  Statement& s = Prepared(text, tr);
  // ID takes the edited value and OLD_ID the earlier one, so an update can find its record even
  // when the key itself changes.
  s.Execute(tr.Handle(), Values(s, [&](const std::string& n) { return Resolve(n, edit, old); }), nullptr);
  const std::string refresh = Expanded(SqlKind::Refresh);
  if (refreshAfterPost && !refresh.empty()) {
    Statement& r = Prepared(refresh, tr);
    // The record is found by what was just written, its new key included.
    auto cursor = r.Open(tr.Handle(), Values(r, [&](const std::string& n) { return Resolve(n, edit, edit); }));
    std::vector<unsigned char> msg(r.OutLength());
    // Brings values that the server set itself, for instance in a trigger, into the buffer before
    // it becomes the row.
    if (cursor.Next(msg.data())) ApplyByName(r, msg.data(), tr, edit);
    cursor.Close();
  }
  return &tr;
}

// The edit buffer becomes the record (a new one at its place in the order).
void DataSet::Impl::KeepPosted(bool inserting) {
  std::vector<Variant> data(edit.begin(), edit.begin() + static_cast<long>(dataCount));
  if (inserting) {
    // The new row goes to the end of rows, and view alone gives its place. With 10 rows and
    // insertAt 2, index 10 is inserted at view[2], and the other indexes stay valid.
    rows.push_back(Row{});
    view.insert(view.begin() + static_cast<long>(std::min(insertAt, view.size())), rows.size() - 1);
    cur = std::min(insertAt, view.size() - 1);
  }
  Row& row = *CurrentRow();
  row.values = std::make_unique<std::vector<Variant>>(std::move(data));
  row.raw = -1;
  edit.clear();
  old.clear();
  bof = eof = false;
  SetState(DataSetState::Browse);
  // Only the data columns were copied from the buffer, so the calculated ones are worked out again
  // for the stored row.
  Calculate(&row);
}

void DataSet::Cancel() {
  Impl& m = *impl_;
  if (m.state != DataSetState::Edit && m.state != DataSetState::Insert) return;
  m.Fire(DataSetEvent::BeforeCancel);
  m.edit.clear();
  m.old.clear();
  m.SetState(DataSetState::Browse);
  m.Notify(&DataSource::NotifyDataChanged);
  m.Fire(DataSetEvent::AfterCancel);
}

void DataSet::Delete() {
  Impl& m = *impl_;
  m.CheckActive();
  // A record still being inserted is not in the database, so deleting it just cancels the insert.
  if (m.state == DataSetState::Insert) {
    Cancel();
    return;
  }
  if (m.state == DataSetState::Edit) {  // the edit is dropped with the record
    m.edit.clear();
    m.old.clear();
    m.SetState(DataSetState::Browse);
  }
  if (m.view.empty()) throw Error("Data set " + m.name + " is empty");
  m.Fire(DataSetEvent::BeforeDelete);
  const std::string text = m.Expanded(SqlKind::Delete);
  if (text.empty()) throw Error("Data set " + m.name + " has no delete statement");
  Transaction& tr = m.UpdateTr();
  {
    TransactionScope unit(tr);  // as for a post
    // The stored values serve as both current and earlier ones, so ID and OLD_ID name the same
    // record here.
    const std::vector<Variant> values = m.RowValues(*m.CurrentRow());
    Statement& s = m.Prepared(text, tr);
    s.Execute(tr.Handle(), m.Values(s, [&](const std::string& n) { return m.Resolve(n, values, values); }), nullptr);
    EndUnit(unit);
  }
  // Done after the unit has ended, so a refused delete leaves the record shown. After the last
  // record is deleted, the one before it becomes current.
  m.view.erase(m.view.begin() + static_cast<long>(m.cur));
  if (m.cur >= m.view.size() && m.cur > 0) --m.cur;
  m.eof = m.view.empty();
  m.Notify(&DataSource::NotifyDataChanged);
  m.Fire(DataSetEvent::AfterDelete);
}

// ---------------------------------------------------------------- filter and controls

bool DataSet::Filtered() const { return impl_->filtered; }

void DataSet::SetFiltered(bool on) {
  Impl& m = *impl_;
  if (on == m.filtered) return;
  // A pending edit is settled while the old view still stands, since BuildView resets the position
  // to the first record.
  if (Active()) m.CheckBrowseMode();
  m.filtered = on;
  if (!Active()) return;
  m.BuildView();
  m.Notify(&DataSource::NotifyDataChanged);
}

// Calls nest: each one needs its own EnableControls, and notifications resume with the last.
void DataSet::DisableControls() { ++impl_->disabled; }

void DataSet::EnableControls() {
  Impl& m = *impl_;
  // A call without a matching DisableControls does nothing.
  if (m.disabled == 0 || --m.disabled > 0) return;
  if (m.pending) {
    // However many notifications were held back, data sources get one for the state and one for
    // the data.
    m.pending = false;
    m.Notify(&DataSource::NotifyStateChanged);
    m.Notify(&DataSource::NotifyDataChanged);
  }
}

bool DataSet::ControlsDisabled() const { return impl_->disabled > 0; }

}  // namespace db
