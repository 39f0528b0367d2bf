// Pick lists: selectors (a fixed list of texts) and combo boxes whose
// entries may carry a number (an id) each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/webui/Edits.h"

namespace webui {

class Selector : public FieldControl {
 public:
  Selector() : FieldControl("select") {}
  explicit Selector(std::string kind) : FieldControl(std::move(kind)) {}
  void SetItems(std::vector<std::string> items);
  void AddItem(std::string text, std::int64_t data = 0);
  void ClearItems();
  const std::vector<std::string>& Items() const { return items_; }
  std::int64_t ItemData(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  int ItemIndex() const { return index_; }
  void SetItemIndex(int index);  // -1: nothing selected
  // Selects the entry with this text; -1 when there is none.
  void SetText(std::string v) override;
  void Render(nlohmann::json& props, bool all) const override;
  // "change" carries the picked index.
  bool HandleEvent(const std::string& name, const EventData& data) override;

 protected:
  // The browser picked an entry; false refuses it.
  virtual bool AcceptIndex(int index);

 private:
  std::vector<std::string> items_;
  std::vector<std::int64_t> data_;
  int index_ = -1;
};

// A combo box; as a drop-down list it offers only its entries.
class ComboBox : public Selector {
 public:
  ComboBox() : Selector("combo") {}
};

}  // namespace webui
