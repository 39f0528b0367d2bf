/*
 * Implements containers that group child controls: panels, scroll boxes, tab panels and carousels.
 * Setters store a value and mark the control changed, and Render adds it to the base properties.
 * In tab panels and carousels the browser can switch the page too; HandleEvent checks the index,
 * stores it and calls OnChange.
 */
#include "platform/webui/Containers.h"

#include <nlohmann/json.hpp>

namespace webui {

namespace {

const char* LayoutName(BoxLayout l) {
  switch (l) {
    case BoxLayout::HBox:
      return "hbox";
    case BoxLayout::VBox:
      return "vbox";
    // Covers the remaining layout, so the browser gets a valid name for any value.
    default:
      return "dock";
  }
}

}  // namespace

void Panel::SetLayout(BoxLayout l) {
  layout_ = l;
  MarkChanged();
}

void Panel::SetBorderVisible(bool v) {
  border_ = v;
  MarkChanged();
}

void Panel::SetTitle(std::string v) {
  title_ = std::move(v);
  MarkChanged();
}

void Panel::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["layout"] = LayoutName(layout_);
  p["border"] = border_;
  p["title"] = title_;
}

void ScrollBox::SetScrollDirection(bool horizontal, bool vertical) {
  horizontal_ = horizontal;
  vertical_ = vertical;
  MarkChanged();
}

void ScrollBox::SetShowIndicators(bool v) {
  indicators_ = v;
  MarkChanged();
}

void ScrollBox::SetScrollWidth(int v) {
  scrollWidth_ = v;
  MarkChanged();
}

void ScrollBox::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["scrollX"] = horizontal_;
  p["scrollY"] = vertical_;
  p["indicators"] = indicators_;
  p["scrollWidth"] = scrollWidth_;
}

TabSheet* TabPanel::AddSheet(std::string caption) {
  auto* sheet = Add<TabSheet>();
  sheet->SetCaption(std::move(caption));
  sheet->SetAlign(Align::Client);
  return sheet;
}

// Counts all children, whatever their type.
int TabPanel::PageCount() const { return static_cast<int>(Children().size()); }

TabSheet* TabPanel::Page(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  // Gives null for a child that is not a TabSheet, so callers must check even with an index in
  // range.
  return dynamic_cast<TabSheet*>(Children()[index].get());
}

void TabPanel::SetActivePageIndex(int index) {
  // The index is stored unchecked, and OnChange is not called for a change made by the program.
  active_ = index;
  MarkChanged();
}

void TabPanel::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["active"] = active_;
  // Tells the browser whether a handler is set at this moment; one assigned later shows up with
  // the next render.
  p["change"] = static_cast<bool>(OnChange);
}

bool TabPanel::HandleEvent(const std::string& name, const EventData& data) {
  if (name != "change") return Control::HandleEvent(name, data);
  if (!data.index) return false;
  const int index = *data.index;
  if (index < 0 || index >= PageCount()) return false;
  active_ = index;  // the browser shows it already
  if (OnChange) OnChange(*this);
  return true;
}

CarouselPage* Carousel::AddPage() {
  auto* page = Add<CarouselPage>();
  page->SetAlign(Align::Client);
  return page;
}

void Carousel::SetActiveItem(int index) {
  // Stored unchecked, unlike an index from the browser.
  active_ = index;
  MarkChanged();
}

void Carousel::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["active"] = active_;
}

bool Carousel::HandleEvent(const std::string& name, const EventData& data) {
  if (name != "change") return Control::HandleEvent(name, data);
  if (!data.index) return false;
  const int index = *data.index;
  if (index < 0 || index >= static_cast<int>(Children().size())) return false;
  // Not marked as changed, since the new page came from the browser.
  active_ = index;
  if (OnChange) OnChange(*this);
  return true;
}

}  // namespace webui
