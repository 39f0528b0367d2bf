/*
 * Holds a button's look, renders it and handles its click. The setters here store a value and mark
 * the control changed, and Render writes the stored values as properties.
 */
#include "platform/webui/Button.h"

#include <nlohmann/json.hpp>

#include "platform/webui/Form.h"

namespace webui {

namespace {

const char* IconAlignName(IconAlign a) {
  switch (a) {
    case IconAlign::Top:
      return "top";
    case IconAlign::Right:
      return "right";
    case IconAlign::Bottom:
      return "bottom";
    // Left is handled here too, so a value outside the enum still gives a usable name.
    default:
      return "left";
  }
}

}  // namespace

void Button::SetCaption(std::string v) {
  caption_ = std::move(v);
  MarkChanged();
}

void Button::SetUI(std::string style) {
  ui_ = std::move(style);
  MarkChanged();
}

void Button::SetIconCls(std::string v) {
  iconCls_ = std::move(v);
  MarkChanged();
}

void Button::SetImage(std::string url) {
  image_ = std::move(url);
  MarkChanged();
}

void Button::SetIconAlign(IconAlign a) {
  iconAlign_ = a;
  MarkChanged();
}

void Button::SetBadgeText(std::string v) {
  badge_ = std::move(v);
  MarkChanged();
}

void Button::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["caption"] = caption_;
  p["ui"] = ui_;
  p["icon"] = iconCls_;
  p["image"] = image_;
  p["iconAlign"] = IconAlignName(iconAlign_);
  p["badge"] = badge_;
  p["click"] = true;  // a button always answers a tap (its modal result at least)
}

// The click handler runs first; a modal result then closes the form.
bool Button::HandleEvent(const std::string& name, const EventData& data) {
  if (name != "click") return Control::HandleEvent(name, data);
  if (OnClick) OnClick(*this);
  // Read after OnClick, so the handler can still set or clear the result and decide whether the
  // form gets it. The button must therefore still exist when the handler returns.
  if (modalResult_ != mrNone) {
    if (Form* f = OwnerForm()) f->SetModalResult(modalResult_);
  }
  return true;
}

}  // namespace webui
