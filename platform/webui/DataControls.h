// Data-aware variants of the input fields: each shows one field of the
// current row of a data source and writes what the user types back into it.
#pragma once

#include <string>

#include "platform/webui/Choices.h"
#include "platform/webui/DataAdapter.h"
#include "platform/webui/Edits.h"

namespace webui {

// The link of one control to one field of a data source.
class FieldLink {
 public:
  void Bind(FieldControl& owner, DataAdapter* source, std::string field);
  DataAdapter* Source() const { return source_; }
  const std::string& Field() const { return field_; }
  std::string Value() const;
  // Value() is the display text of a field that only shows it.
  bool ShowsDisplayText() const;
  void Write(const std::string& value) const;

 private:
  DataAdapter* source_ = nullptr;
  const FieldControl* owner_ = nullptr;
  std::string field_;
  DataAdapter::Subscription sub_;
  // While the control writes what the user typed, the field's own text
  // (formatted by its type) is not echoed into the input being typed in.
  mutable bool writing_ = false;
};

template <class Base>
class DataAware : public Base {
 public:
  using Base::Base;
  void SetDataSource(DataAdapter* source, std::string field) { link_.Bind(*this, source, std::move(field)); }
  DataAdapter* DataSource() const { return link_.Source(); }
  const std::string& DataField() const { return link_.Field(); }

 protected:
  bool AcceptInput(const std::string& value) override {
    if (!Base::AcceptInput(value)) return false;
    if (link_.Source()) link_.Write(Base::Text());
    return true;
  }
  FieldLink link_;
};

class DBEdit : public DataAware<Edit> {};
// A number field that only shows its value shows it in the field's display
// format as it comes ("207.50"); one the user types into, with its decimals.
class DBNumberEdit : public DataAware<NumberEdit> {
 public:
  void Render(nlohmann::json& props, bool all) const override;

 protected:
  // A number its field cannot store is refused before anything is written.
  bool AcceptInput(const std::string& value) override;
};
class DBMemo : public DataAware<Memo> {};
class DBDatePicker : public DataAware<DatePicker> {};

// A pick list filled from a list source (key and display field) that writes
// the picked key into the bound field.
class DBLookupBox : public DataAware<Selector> {
 public:
  DBLookupBox();
  void SetListSource(DataAdapter* list, std::string keyField, std::string listField);
  void SetClearButton(bool v);
  // Selects the entry whose key is this text.
  void SetText(std::string key) override;
  const std::string& Key() const { return key_; }
  void Render(nlohmann::json& props, bool all) const override;

 protected:
  bool AcceptIndex(int index) override;

 private:
  void Reload();
  std::string key_;
  DataAdapter* list_ = nullptr;
  std::string keyField_, listField_;
  std::vector<std::string> keys_;
  bool clearButton_ = false;
  DataAdapter::Subscription listSub_;
};

}  // namespace webui
