/*
 * Connects edit controls to fields of a data adapter. FieldLink carries values both ways: a change
 * in the source sets the owner's text, and Write stores typed input in the current record.
 * DBNumberEdit adds a range check and formatted display. DBLookupBox fills its entries from a
 * second adapter and translates between the selected index and the key held by the bound field.
 */
#include "platform/webui/DataControls.h"

#include <nlohmann/json.hpp>

namespace webui {

void FieldLink::Bind(FieldControl& owner, DataAdapter* source, std::string field) {
  // The old source must stop calling before the members below change. A null source leaves the
  // owner unbound with its text untouched.
  sub_.Reset();
  owner_ = &owner;
  source_ = source;
  field_ = std::move(field);
  if (!source_) return;
  // The listener keeps the addresses of this link and its owner, so neither may move while the
  // subscription lives.
  sub_ = source_->Subscribe([this, &owner](DataAdapter::Change) {
    if (!writing_) owner.SetText(Value());
  });
  owner.SetText(Value());
}

std::string FieldLink::Value() const {
  if (!source_ || !source_->Active()) return {};
  // A field the user cannot type into shows the value as displayed.
  return owner_ && owner_->ReadOnly() ? source_->CurrentDisplayText(field_) : source_->CurrentText(field_);
}

bool FieldLink::ShowsDisplayText() const {
  return source_ && source_->Active() && owner_ && owner_->ReadOnly() && source_->HasDisplayFormat(field_);
}

void FieldLink::Write(const std::string& value) const {
  if (!source_ || !source_->Active() || !source_->HasCurrentRecord()) return;
  // A copy: putting the data set into edit notifies the owner, which
  // overwrites the text `value` may refer to.
  const std::string typed = value;
  // Stops the listener from setting the owner's text in response to our own write.
  writing_ = true;
  try {
    source_->SetText(field_, typed);
  } catch (...) {
    // Cleared on failure too; otherwise the control would ignore all later changes of the source.
    writing_ = false;
    throw;
  }
  writing_ = false;
}

void DBNumberEdit::Render(nlohmann::json& p, bool all) const {
  DataAware<NumberEdit>::Render(p, all);
  const bool formatted = link_.ShowsDisplayText();
  // Read live: the field may have turned read-only since its value came.
  if (formatted) p["text"] = link_.Value();
  p["formatted"] = formatted;
}

bool DBNumberEdit::AcceptInput(const std::string& value) {
  const TypedNumber typed = TypedNumber::Read(value);
  // Only input that reads as a number is checked against the field; everything else goes on to the
  // base class.
  if (typed.kind == TypedNumber::Kind::Number && link_.Source() && !link_.Source()->CanHold(link_.Field(), typed.value))
    throw InputRefused(InputRefused::Reason::OutOfRange, "too large for " + link_.Field() + ": " + value);
  return DataAware<NumberEdit>::AcceptInput(value);
}

DBLookupBox::DBLookupBox() { SetItems({}); }

void DBLookupBox::SetListSource(DataAdapter* list, std::string keyField, std::string listField) {
  listSub_.Reset();
  list_ = list;
  keyField_ = std::move(keyField);
  listField_ = std::move(listField);
  if (list_)
    listSub_ = list_->Subscribe([this](DataAdapter::Change c) {
      // Row and Scroll leave the entries as they are; only a Reset rebuilds the list.
      if (c == DataAdapter::Change::Reset) Reload();
    });
  Reload();
}

void DBLookupBox::SetClearButton(bool v) {
  clearButton_ = v;
  MarkChanged();
}

// Entries from every row of the list source; the bound key stays selected.
void DBLookupBox::Reload() {
  std::vector<std::string> texts;
  keys_.clear();
  if (list_ && list_->Active()) {
    for (int r = 0; r < list_->RowCount(); ++r) {
      texts.push_back(list_->Text(r, listField_));
      // Texts and keys are filled in step, so an entry's index in the box is also the index of its
      // key.
      keys_.push_back(list_->Text(r, keyField_));
    }
  }
  Selector::SetItems(std::move(texts));
  SetText(key_);
}

// The key is kept even when no entry matches and -1 is selected, so a later Reload can still find
// it. If keys repeat, the last wins: "A" in A, B, A selects 2.
void DBLookupBox::SetText(std::string key) {
  key_ = std::move(key);
  int index = -1;
  for (int i = 0; i < static_cast<int>(keys_.size()); ++i)
    if (keys_[i] == key_) index = i;
  SetItemIndex(index);
}

bool DBLookupBox::AcceptIndex(int index) {
  if (!Selector::AcceptIndex(index)) return false;
  // The base class has accepted the index by now; a negative one means no selection and stores an
  // empty key.
  key_ = index >= 0 ? keys_[index] : std::string();
  if (link_.Source()) link_.Write(key_);
  return true;
}

void DBLookupBox::Render(nlohmann::json& p, bool all) const {
  Selector::Render(p, all);
  p["clearButton"] = clearButton_;
}

}  // namespace webui
