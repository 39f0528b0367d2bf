/*
 * Keeps a list of texts with a number each, and holds the selected index and the control's text in
 * step. The program selects through SetItemIndex; a pick in the browser goes through AcceptIndex
 * and then OnChange.
 */
#include "platform/webui/Choices.h"

#include <nlohmann/json.hpp>

namespace webui {

void Selector::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // Both lists stay equally long, since ItemData checks its index against the items alone.
  data_.assign(items_.size(), 0);
  // An index that still fits is kept, even if another text now stands there.
  if (index_ >= Count()) index_ = -1;
  SetTextQuiet(index_ >= 0 ? items_[index_] : std::string());
  MarkChanged();
}

void Selector::AddItem(std::string text, std::int64_t data) {
  items_.push_back(std::move(text));
  data_.push_back(data);
  MarkChanged();
}

void Selector::ClearItems() {
  items_.clear();
  data_.clear();
  index_ = -1;
  SetTextQuiet({});
  MarkChanged();
}

std::int64_t Selector::ItemData(int index) const { return index >= 0 && index < Count() ? data_[index] : 0; }

void Selector::SetItemIndex(int index) {
  if (index < -1 || index >= Count()) index = -1;
  index_ = index;
  SetTextQuiet(index >= 0 ? items_[index] : std::string());
  MarkChanged();
}

void Selector::SetText(std::string v) {
  for (int i = 0; i < Count(); ++i) {
    // The first of several equal texts wins.
    if (items_[i] == v) return SetItemIndex(i);
  }
  SetItemIndex(-1);
}

bool Selector::AcceptIndex(int index) {
  if (index < -1 || index >= Count()) return false;
  index_ = index;
  SetTextQuiet(index >= 0 ? items_[index] : std::string());
  return true;
}

void Selector::Render(nlohmann::json& p, bool all) const {
  FieldControl::Render(p, all);
  p["items"] = items_;
  p["index"] = index_;
}

bool Selector::HandleEvent(const std::string& name, const EventData& data) {
  if (name != "change") return FieldControl::HandleEvent(name, data);
  if (!data.index) return false;
  const int index = *data.index;
  if (index == index_) return true;
  if (ReadOnly() || !AcceptIndex(index)) {
    // The pick was refused; rendering again sends the old index back to the browser.
    MarkChanged();
    return true;
  }
  if (OnChange) OnChange(*this);
  return true;
}

}  // namespace webui
