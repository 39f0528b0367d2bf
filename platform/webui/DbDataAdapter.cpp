/*
 * Shows the data set behind a data source to the controls as zero-based rows and field texts. Each
 * call asks the source for its data set again, so a replaced, closed or missing set is noticed at
 * the next read. The current record is read through its field, so edits show before they are
 * posted, while other rows are read by record number. A record in insert counts as current
 * although it has no row yet. What the data layer reports is passed on as a Reset, Row or Scroll
 * change, and the listeners then read back through the same methods.
 */
#include "platform/webui/DbDataAdapter.h"

#include <memory>

#include "platform/rtl/Decimal.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/webui/MainModule.h"
#include "platform/webui/Error.h"
#include "platform/webui/Session.h"

namespace webui {

DbDataAdapter::DbDataAdapter(db::DataSource& source) : source_(&source) { source_->AddLink(this); }

DbDataAdapter::~DbDataAdapter() {
  if (source_) source_->RemoveLink(this);
}

db::DataSet* DbDataAdapter::Set() const { return source_ ? source_->GetDataSet() : nullptr; }

bool DbDataAdapter::Active() const {
  db::DataSet* s = Set();
  return s && s->Active();
}

int DbDataAdapter::RowCount() const { return Active() ? Set()->RecordCount() : 0; }

// Record numbers start at 1 and rows at 0, so record 1 is row 0; without an active data set the
// row is -1.
int DbDataAdapter::CurrentRow() const { return Active() ? Set()->RecNo() - 1 : -1; }

void DbDataAdapter::SetCurrentRow(int row) {
  // Asking for the row that is already current does nothing, so the data set is not moved again
  // for it.
  if (!Active() || row < 0 || row >= RowCount() || row == CurrentRow()) return;
  Set()->SetRecNo(row + 1);
}

namespace {

rtl::NumberSeparators SessionSeparators() {
  rtl::NumberSeparators separators;
  if (const MainModule* module = CurrentMainModule()) {
    separators.decimal = module->FormatSettings.DecimalSeparator;
    separators.thousands = module->FormatSettings.ThousandSeparator;
  }
  return separators;
}

}  // namespace

// Other rows are read in place, without moving the data set, so no scroll
// events fire and a record in edit stays as it is. A number whose field
// declares a display format of its own shows in it, as in a display control.
std::string DbDataAdapter::Text(int row, const std::string& field) const {
  db::DataSet* s = Set();
  if (!s || !s->Active() || row < 0) return {};
  db::Field* f = s->FindField(field);
  if (!f) return {};
  // During an insert the current record is not a row of its own, so a row number, even the current
  // one, is read from the stored records.
  const bool current = row == CurrentRow() && s->State() != db::DataSetState::Insert;
  if (!current && row >= s->RecordCount()) return {};
  const db::Variant value = current ? f->Value() : s->ValueAt(row + 1, *f);
  const std::string& format = f->OwnDisplayFormat();
  // A null value leaves here as plain text, before the conversion to a decimal below, which needs
  // a number.
  if (format.empty() || !f->IsNumeric() || db::IsNull(value)) return current ? f->AsString() : db::ToString(value);
  return rtl::FormatNumber(format, db::ToDecimal(value), SessionSeparators());
}

rtl::SafeHtml DbDataAdapter::Html(int row, const std::string& field) const {
  db::DataSet* s = Set();
  db::Field* f = s && s->Active() && row >= 0 ? s->FindField(field) : nullptr;
  if (!f) return {};
  if (row == CurrentRow() && s->State() != db::DataSetState::Insert) return f->AsHtml();
  return f->HtmlAt(row + 1);
}

std::string DbDataAdapter::CurrentText(const std::string& field) const {
  db::DataSet* s = Set();
  if (s && s->Active() && s->State() == db::DataSetState::Insert) {
    db::Field* f = s->FindField(field);
    return f ? f->AsString() : std::string();
  }
  return DataAdapter::CurrentText(field);
}

namespace {

// The display format that shows a number of the current record; empty for
// an empty value or a field that has none.
std::string NumberFormat(const db::Field* f) {
  // A null number yields no format, so HasDisplayFormat reports false for it and
  // CurrentDisplayText falls back to the plain text.
  return f && f->IsNumeric() && !f->IsNull() ? f->DisplayFormat() : std::string();
}

}  // namespace

bool DbDataAdapter::HasDisplayFormat(const std::string& field) const {
  db::DataSet* s = Set();
  return !NumberFormat(s && s->Active() && HasCurrentRecord() ? s->FindField(field) : nullptr).empty();
}

// A number with its display format and the session's separators.
std::string DbDataAdapter::CurrentDisplayText(const std::string& field) const {
  db::DataSet* s = Set();
  db::Field* f = s && s->Active() && HasCurrentRecord() ? s->FindField(field) : nullptr;
  const std::string format = NumberFormat(f);
  if (format.empty()) return CurrentText(field);
  return rtl::FormatNumber(format, f->AsDecimal(), SessionSeparators());
}

bool DbDataAdapter::HasCurrentRecord() const {
  db::DataSet* s = Set();
  if (s && s->Active() && s->State() == db::DataSetState::Insert) return true;
  return DataAdapter::HasCurrentRecord();
}

bool DbDataAdapter::CanHold(const std::string& field, const rtl::Decimal& value) const {
  db::DataSet* s = Set();
  db::Field* f = s && s->Active() ? s->FindField(field) : nullptr;
  // With no active data set or no such field there is nothing to check against, so the value
  // passes; SetText then ignores it.
  return !f || f->CanHold(value);
}

void DbDataAdapter::SetText(const std::string& field, const std::string& value) {
  db::DataSet* s = Set();
  if (!s || !s->Active()) return;
  db::Field* f = s->FindField(field);
  if (!f) return;
  // Only a browsing data set is switched to edit; one already in edit or insert keeps its state
  // and takes the value as it is.
  if (s->State() == db::DataSetState::Browse) s->Edit();
  if (f->DataType() == db::FieldType::String || f->DataType() == db::FieldType::Memo) {
    f->SetAsString(value);
    return;
  }
  std::string text;
  for (char c : value) {
    if (c == ' ') continue;
    // For a numeric field "1 234,5" becomes "1234.5"; in other types a comma stays a comma.
    text += f->IsNumeric() && c == ',' ? '.' : c;
  }
  if (text.empty() || (f->IsNumeric() && !rtl::Decimal::Parse(text))) {
    f->Clear();
    return;
  }
  f->SetAsString(text);
}

bool DbDataAdapter::ReadOnly(const std::string& field) const {
  db::DataSet* s = Set();
  db::Field* f = s ? s->FindField(field) : nullptr;
  // An unknown field, or a source without a data set, counts as read-only, as does a calculated
  // field.
  return !f || f->Calculated();
}

void DbDataAdapter::DataChanged(db::DataSet&) { Notify(Change::Reset); }

// The current row is read live; other rows change only with the data.
void DbDataAdapter::RecordChanged(db::DataSet&, db::Field*) { Notify(Change::Row); }

void DbDataAdapter::StateChanged(db::DataSet&) { Notify(Change::Row); }

void DbDataAdapter::Scrolled(db::DataSet&) { Notify(Change::Scroll); }

void DbDataAdapter::DataSetReplaced(db::DataSource&) { Notify(Change::Reset); }

void DbDataAdapter::DataSourceGone(db::DataSource&) {
  // The pointer is dropped before listeners are told, so what they read back is an inactive
  // adapter, and the destructor does not unlink from a source that is gone.
  source_ = nullptr;
  Notify(Change::Reset);
}

DbDataAdapter* AdapterFor(db::DataSource& source) {
  Session* session = Session::Current();
  if (!session) throw Error("data-source adapters need a session");
  // The address of the source is the key, so later calls in the session get the same adapter. The
  // cast relies on nothing but a DbDataAdapter being stored under that key.
  if (auto found = session->FindResource(&source)) return static_cast<DbDataAdapter*>(found.get());
  auto adapter = std::make_shared<DbDataAdapter>(source);
  session->AddResource(&source, adapter);
  return adapter.get();
}

}  // namespace webui
