// Buttons with a UI style ("action", "decline", "normal", ...), an icon,
// a badge and a modal result that closes the form after the click.
#pragma once

#include <string>

#include "platform/webui/Control.h"

namespace webui {

enum class IconAlign { Left, Top, Right, Bottom };

class Button : public Control {
 public:
  Button() : Control("button") {}
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string v);
  const std::string& UI() const { return ui_; }
  void SetUI(std::string style);
  // Icon by name ("add", "trash", ...) or by picture URL from an image list.
  void SetIconCls(std::string v);
  void SetImage(std::string url);
  void SetIconAlign(IconAlign a);
  const std::string& BadgeText() const { return badge_; }
  void SetBadgeText(std::string v);
  int GetModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }
  void Render(nlohmann::json& props, bool all) const override;
  bool HandleEvent(const std::string& name, const EventData& data) override;

 private:
  std::string caption_, ui_ = "normal", iconCls_, image_, badge_;
  IconAlign iconAlign_ = IconAlign::Left;
  int modalResult_ = mrNone;
};

}  // namespace webui
