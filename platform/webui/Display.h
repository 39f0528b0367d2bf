// Controls that show something: labels (plain or HTML), images, screen
// masks and image lists.
#pragma once

#include <string>
#include <vector>

#include "platform/webui/Control.h"

namespace webui {

enum class TextAlign { Left, Center, Right };
// The name the browser runtime knows the alignment by.
const char* TextAlignName(TextAlign a);

class Label : public Control {
 public:
  Label() : Control("label") {}
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string v);
  // An HTML label keeps its tags; whoever builds the text escapes the values.
  void SetHtml(bool v);
  void SetTextAlign(TextAlign a);
  void Render(nlohmann::json& props, bool all) const override;

 private:
  std::string caption_;
  bool html_ = false;
  TextAlign align_ = TextAlign::Left;
};

class Image : public Control {
 public:
  Image() : Control("image") {}
  void SetUrl(std::string url);  // relative to the page or a data: URL
  void SetStretch(bool v);
  void Render(nlohmann::json& props, bool all) const override;

 private:
  std::string url_;
  bool stretch_ = false;
};

// A mask with a message that covers a target control while an event of the
// attached control runs; a mask attached to no control shows nothing.
class ScreenMask : public Control {
 public:
  ScreenMask() : Control("mask") { SetVisible(false); }
  void SetMessage(std::string v);
  void SetMaskEnabled(bool v);
  void SetTarget(Control* target);
  void SetAttachedControl(Control* attached);
  void Render(nlohmann::json& props, bool all) const override;

 private:
  std::string message_;
  bool enabled_ = true;
  std::string targetId_, attachedId_;
};

// A list of pictures that buttons and menus name by index.
class ImageList {
 public:
  void Add(std::string url) { urls_.push_back(std::move(url)); }
  std::string Url(int index) const;
  int Count() const { return static_cast<int>(urls_.size()); }

 private:
  std::vector<std::string> urls_;
};

}  // namespace webui
