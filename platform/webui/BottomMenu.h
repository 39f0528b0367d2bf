// A menu that slides up from the bottom of the screen; each item has a
// caption, an icon and a MenuId.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/webui/Control.h"

namespace webui {

struct MenuItem {
  std::string caption;
  std::string iconCls;  // icon name
  std::string image;    // or a picture URL
  int menuId = 0;
  bool visible = true;
};

class BottomMenu : public Control {
 public:
  BottomMenu() : Control("bottommenu") { SetVisible(false); }
  MenuItem& AddItem(std::string caption, int menuId, std::string iconCls = {});
  MenuItem& Item(int index);
  int Count() const { return static_cast<int>(items_.size()); }
  void SetItemVisible(int index, bool v);
  // Covering: the menu lies over the screen with a shade behind it.
  void SetCover(bool v);

  std::function<void(BottomMenu& sender, const MenuItem& item)> OnItemClick;

  void Render(nlohmann::json& props, bool all) const override;
  bool HandleEvent(const std::string& name, const EventData& data) override;

 private:
  std::vector<MenuItem> items_;
  bool cover_ = true;
};

}  // namespace webui
