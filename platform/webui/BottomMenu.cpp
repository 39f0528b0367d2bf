/*
 * Keeps the menu's items, renders them for the browser and turns its events into OnItemClick calls
 * or hiding the menu. The browser names an item by its position in the list.
 */
#include "platform/webui/BottomMenu.h"

#include <nlohmann/json.hpp>

namespace webui {

MenuItem& BottomMenu::AddItem(std::string caption, int menuId, std::string iconCls) {
  MenuItem item;
  item.caption = std::move(caption);
  item.menuId = menuId;
  item.iconCls = std::move(iconCls);
  // The vector may reallocate here, so a reference returned by an earlier AddItem or Item may no
  // longer be valid.
  items_.push_back(std::move(item));
  MarkChanged();
  return items_.back();
}

MenuItem& BottomMenu::Item(int index) {
  MarkChanged();  // the caller may change it
  // Throws std::out_of_range for a bad index, while SetItemVisible ignores one.
  return items_.at(index);
}

void BottomMenu::SetItemVisible(int index, bool v) {
  if (index < 0 || index >= Count()) return;
  items_[index].visible = v;
  MarkChanged();
}

void BottomMenu::SetCover(bool v) {
  cover_ = v;
  MarkChanged();
}

void BottomMenu::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  auto& items = p["items"] = nlohmann::json::array();
  for (const auto& i : items_)
    items.push_back({{"caption", i.caption}, {"icon", i.iconCls}, {"image", i.image}, {"visible", i.visible}});
  p["cover"] = cover_;
}

bool BottomMenu::HandleEvent(const std::string& name, const EventData& data) {
  if (name == "item") {
    if (!data.index) return false;
    const int index = *data.index;
    if (index < 0 || index >= Count() || !items_[index].visible) return false;
    // A copy, so the handler may change the item list while using it.
    MenuItem item = items_[index];
    if (OnItemClick) OnItemClick(*this, item);
    return true;
  }
  if (name == "dismiss") {
    SetVisible(false);
    return true;
  }
  return Control::HandleEvent(name, data);
}

}  // namespace webui
