// Containers: panels, container panels with box layouts, field sets,
// scroll boxes, tab panels, carousels and frames.
#pragma once

#include <string>

#include "platform/webui/Control.h"

namespace webui {

// How a container lays out its aligned children.
enum class BoxLayout { Dock, HBox, VBox };

class Panel : public Control {
 public:
  Panel() : Control("panel") {}
  explicit Panel(std::string kind) : Control(std::move(kind)) {}
  BoxLayout Layout() const { return layout_; }
  void SetLayout(BoxLayout l);
  bool BorderVisible() const { return border_; }
  void SetBorderVisible(bool v);
  void SetTitle(std::string v);
  const std::string& Title() const { return title_; }
  void Render(nlohmann::json& props, bool all) const override;

 private:
  BoxLayout layout_ = BoxLayout::Dock;
  bool border_ = false;
  std::string title_;
};

// A panel without a frame of its own whose children share it by flex.
class ContainerPanel : public Panel {
 public:
  ContainerPanel() : Panel("container") {}
};

// A titled group of fields.
class FieldSet : public Panel {
 public:
  FieldSet() : Panel("fieldset") {}
};

// A frame: a reusable group of controls placed in a form.
class Frame : public Panel {
 public:
  Frame() : Panel("frame") {}
};

// A scrolling area whose children are placed at Left/Top.
class ScrollBox : public Control {
 public:
  ScrollBox() : Control("scrollbox") {}
  void SetScrollDirection(bool horizontal, bool vertical);
  void SetShowIndicators(bool v);
  void SetScrollWidth(int v);
  void Render(nlohmann::json& props, bool all) const override;

 private:
  bool horizontal_ = true, vertical_ = true, indicators_ = false;
  int scrollWidth_ = 0;
};

class TabSheet : public Panel {
 public:
  TabSheet() : Panel("tabsheet") {}
  const std::string& Caption() const { return Title(); }
  void SetCaption(std::string v) { SetTitle(std::move(v)); }
};

// Tabs; each child TabSheet is one page.
class TabPanel : public Control {
 public:
  TabPanel() : Control("tabpanel") {}
  TabSheet* AddSheet(std::string caption);
  int PageCount() const;
  TabSheet* Page(int index) const;
  int ActivePageIndex() const { return active_; }
  void SetActivePageIndex(int index);
  NotifyEvent OnChange;  // the user picked another tab
  void Render(nlohmann::json& props, bool all) const override;
  bool HandleEvent(const std::string& name, const EventData& data) override;

 private:
  int active_ = 0;
};

class CarouselPage : public Panel {
 public:
  CarouselPage() : Panel("carouselpage") {}
};

// Pages that the user swipes through; one is shown at a time.
class Carousel : public Control {
 public:
  Carousel() : Control("carousel") {}
  CarouselPage* AddPage();
  int ActiveItem() const { return active_; }
  void SetActiveItem(int index);
  NotifyEvent OnChange;  // the user swiped to another page
  void Render(nlohmann::json& props, bool all) const override;
  bool HandleEvent(const std::string& name, const EventData& data) override;

 private:
  int active_ = 0;
};

}  // namespace webui
