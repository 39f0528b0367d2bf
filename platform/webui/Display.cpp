/*
 * Keeps the state of the display controls and writes it into the properties sent to the browser.
 * The setters store a value and mark the control changed, even when the value is the same; Render
 * adds the control's own properties to those of the base class.
 */
#include "platform/webui/Display.h"

#include <nlohmann/json.hpp>

namespace webui {

const char* TextAlignName(TextAlign a) {
  switch (a) {
    case TextAlign::Center:
      return "center";
    case TextAlign::Right:
      return "right";
    // Left comes through here, as would a value outside the enumeration.
    default:
      return "left";
  }
}

void Label::SetCaption(std::string v) {
  caption_ = std::move(v);
  MarkChanged();
}

void Label::SetHtml(bool v) {
  html_ = v;
  MarkChanged();
}

void Label::SetTextAlign(TextAlign a) {
  align_ = a;
  MarkChanged();
}

void Label::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["caption"] = caption_;
  p["html"] = html_;
  p["textAlign"] = TextAlignName(align_);
}

void Image::SetUrl(std::string url) {
  url_ = std::move(url);
  MarkChanged();
}

void Image::SetStretch(bool v) {
  stretch_ = v;
  MarkChanged();
}

void Image::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["url"] = url_;
  p["stretch"] = stretch_;
}

void ScreenMask::SetMessage(std::string v) {
  message_ = std::move(v);
  MarkChanged();
}

void ScreenMask::SetMaskEnabled(bool v) {
  enabled_ = v;
  MarkChanged();
}

void ScreenMask::SetTarget(Control* target) {
  // Only the id is kept, so a target destroyed later leaves no dangling pointer; null clears the
  // target.
  targetId_ = target ? target->Id() : std::string();
  MarkChanged();
}

void ScreenMask::SetAttachedControl(Control* attached) {
  attachedId_ = attached ? attached->Id() : std::string();
  MarkChanged();
}

void ScreenMask::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["message"] = message_;
  p["maskEnabled"] = enabled_;
  p["target"] = targetId_;
  p["attached"] = attachedId_;
}

std::string ImageList::Url(int index) const {
  // An index such as -1, or one equal to Count(), gives an empty URL.
  if (index < 0 || index >= Count()) return {};
  return urls_[index];
}

}  // namespace webui
