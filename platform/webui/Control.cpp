/*
 * Holds the tree of server-side controls and works out what the browser must be told about it.
 * Setters store a value and call MarkChanged, which notes the control with its session. Render
 * then writes the base properties as JSON, and KeepChangedProps strips those whose hashes match
 * the last ones sent. Removed children pass through Detach and Bury into the session's hands, so a
 * handler can remove its own control. Width and Height compute on the server the size an alignment
 * gives.
 */
#include "platform/webui/Control.h"

#include <algorithm>
#include <atomic>

#include <nlohmann/json.hpp>

#include "platform/webui/Form.h"
#include "platform/webui/Session.h"

namespace webui {

namespace {

// The counter is shared by the whole process and atomic, so controls built on different threads
// still get distinct ids; the first is "c1".
std::string NextId() {
  static std::atomic<unsigned long long> counter{0};
  return "c" + std::to_string(++counter);
}

const char* AlignName(Align a) {
  switch (a) {
    case Align::Top:
      return "top";
    case Align::Bottom:
      return "bottom";
    case Align::Left:
      return "left";
    case Align::Right:
      return "right";
    case Align::Client:
      return "client";
    default:
      return "none";
  }
}

}  // namespace

// The session is the one current at construction and stays fixed. Without one the control still
// works, but nothing is registered or queued.
Control::Control(std::string kind) : id_(NextId()), kind_(std::move(kind)) {
  session_ = Session::Current();
  if (session_) session_->Register(this);
}

Control::~Control() {
  // Children go first, while this control is still registered; left to the member destructors,
  // they would be freed only after Unregister below.
  children_.clear();
  if (session_) session_->Unregister(this);
}

void Control::Adopt(std::unique_ptr<Control> child) {
  if (!child) return;
  // A child has one owner, so it must be detached before it can be placed elsewhere.
  if (child->parent_) throw Error("control already has a parent");
  child->parent_ = this;
  children_.push_back(std::move(child));
  MarkChanged();
}

std::unique_ptr<Control> Control::Detach(Control* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  // Ownership is taken out before the erase, which would otherwise destroy the control. Only
  // direct children are found; for others the caller gets null.
  auto owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

// The browser drops the child at the next batch; the object itself lives
// until the current event has ended.
void Control::Bury(std::unique_ptr<Control> child) {
  if (!child) return;
  // Without a session the child is freed right here, when the parameter goes out of scope.
  if (session_) session_->Remove(std::move(child));
}

void Control::RemoveChild(Control* child) {
  Bury(Detach(child));
  MarkChanged();
}

void Control::ClearChildren() {
  while (!children_.empty()) Bury(Detach(children_.back().get()));
  MarkChanged();
}

// Tests each child before its descendants and those before the next sibling, so the first match in
// that order wins when names repeat. The control itself is not tested.
Control* Control::FindChild(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Control* found = c->FindChild(name)) return found;
  }
  return nullptr;
}

// Climbs to the root of the tree; the result is null when that root is not a Form.
Form* Control::OwnerForm() const {
  const Control* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<Form*>(const_cast<Control*>(c));
}

void Control::MarkChanged() {
  changed_ = true;
  if (session_) session_->NoteChanged(this);
}

// Reports whether the value really changed, so that setting an equal value does not mark the
// control for another update.
template <class T>
static bool Assign(T& field, T value) {
  if (field == value) return false;
  field = std::move(value);
  return true;
}

void Control::SetAlign(Align a) {
  if (Assign(align_, a)) MarkChanged();
}
void Control::SetLeft(int v) {
  if (Assign(left_, v)) MarkChanged();
}
void Control::SetTop(int v) {
  if (Assign(top_, v)) MarkChanged();
}
void Control::SetPosition(int left, int top) {
  SetLeft(left);
  SetTop(top);
}
void Control::SetWidth(int v) {
  if (Assign(width_, v)) MarkChanged();
}
void Control::SetHeight(int v) {
  if (Assign(height_, v)) MarkChanged();
}
void Control::SetBounds(int left, int top, int width, int height) {
  SetPosition(left, top);
  SetWidth(width);
  SetHeight(height);
}
void Control::SetMargins(webui::Margins m) {
  if (Assign(margins_, m)) MarkChanged();
}
void Control::SetFlex(int flex) {
  if (Assign(flex_, flex)) MarkChanged();
}
void Control::SetVisible(bool v) {
  if (Assign(visible_, v)) MarkChanged();
}
void Control::SetEnabled(bool v) {
  if (Assign(enabled_, v)) MarkChanged();
}
void Control::SetHint(std::string v) {
  if (Assign(hint_, std::move(v))) MarkChanged();
}
void Control::SetCls(std::string v) {
  if (Assign(cls_, std::move(v))) MarkChanged();
}
void Control::SetFont(webui::Font f) {
  if (Assign(font_, std::move(f))) MarkChanged();
}
void Control::SetColor(std::string v) {
  if (Assign(color_, std::move(v))) MarkChanged();
}

// The room that visible siblings docked on the sides (left and right, or
// top and bottom) take from a client-aligned control.
int Control::SiblingsRoom(bool across) const {
  // Only a client-aligned control gives way to its siblings. With a visible Left sibling 200 wide
  // and margins of 5 on both sides, the room across is 210.
  if (!parent_ || align_ != Align::Client) return 0;
  int room = 0;
  for (const auto& c : parent_->children_) {
    if (c.get() == this || !c->visible_) continue;
    if (across && (c->align_ == Align::Left || c->align_ == Align::Right))
      room += c->Width() + c->margins_.left + c->margins_.right;
    if (!across && (c->align_ == Align::Top || c->align_ == Align::Bottom))
      room += c->Height() + c->margins_.top + c->margins_.bottom;
  }
  return room;
}

int Control::Width() const {
  // An explicit width counts for None, Left and Right only; -1 means unset. The other alignments
  // take theirs from the parent.
  if (width_ >= 0 && align_ != Align::Client && align_ != Align::Top && align_ != Align::Bottom) return width_;
  // With an inner width of 800, own margins of 10 on both sides and 210 taken by siblings, a
  // Client control gets 570. For Top and Bottom SiblingsRoom returns 0, so they span the full
  // inner width less margins.
  if (parent_ && align_ != Align::None && align_ != Align::Left && align_ != Align::Right)
    return std::max(0, parent_->InnerWidth() - margins_.left - margins_.right - SiblingsRoom(true));
  return std::max(0, width_);
}

// Mirrors Width with the axes swapped: here Left, Right and Client stretch, while None, Top and
// Bottom keep an explicit height.
int Control::Height() const {
  if (height_ >= 0 && align_ != Align::Client && align_ != Align::Left && align_ != Align::Right) return height_;
  if (parent_ && (align_ == Align::Client || align_ == Align::Left || align_ == Align::Right))
    return std::max(0, parent_->InnerHeight() - margins_.top - margins_.bottom - SiblingsRoom(false));
  return std::max(0, height_);
}

void Control::SetFocus() {
  if (session_) session_->AddOp({{"op", "focus"}, {"id", id_}});
}

// One hidden or disabled ancestor is enough to make the control inoperable, even if its own flags
// are set.
bool Control::Operable() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible_ || !c->enabled_) return false;
  return true;
}

void Control::SetRenderedTree(bool r) {
  rendered_ = r;
  for (auto& c : children_) c->SetRenderedTree(r);
}

void Control::Render(nlohmann::json& p, bool) const {
  p["name"] = name_;
  p["align"] = AlignName(align_);
  p["left"] = left_;
  p["top"] = top_;
  // The stored values go out, not the computed Width() and Height(), so an unset size is sent as
  // -1.
  p["width"] = width_;
  p["height"] = height_;
  p["margins"] = {margins_.left, margins_.top, margins_.right, margins_.bottom};
  p["flex"] = flex_;
  p["visible"] = visible_;
  p["enabled"] = enabled_;
  p["hint"] = hint_;
  p["cls"] = cls_;
  p["color"] = color_;
  p["font"] = {{"name", font_.name},
               {"size", font_.size},
               {"bold", font_.bold},
               {"italic", font_.italic},
               {"color", font_.color}};
  // Only the presence of a handler is sent; the handler itself runs on the server, in HandleEvent.
  p["click"] = static_cast<bool>(OnClick);
  p["hold"] = static_cast<bool>(OnClickHold);
}

void Control::KeepChangedProps(nlohmann::json& props, bool all) {
  std::vector<SentProp> now;
  now.reserve(props.size());
  for (auto it = props.begin(); it != props.end();) {
    const std::string& key = it.key();
    // These keys are neither compared nor remembered, so they stay in every batch that contains
    // them.
    if (key == "rows" || key == "groups" || key == "patch") {
      ++it;
      continue;
    }
    const SentProp p{std::hash<std::string>{}(key), std::hash<std::string>{}(it.value().dump())};
    // Recorded before the property may be erased, so sent_ ends up describing everything the
    // browser has, not just this update.
    now.push_back(p);
    // Keys come in the same order every time, so the match is usually at the same place.
    const std::size_t at = now.size() - 1;
    // The cheap check at the same position comes first; the full search covers keys that shifted
    // because another one appeared or vanished.
    const bool same = !all && ((at < sent_.size() && sent_[at].key == p.key && sent_[at].value == p.value) ||
                               std::any_of(sent_.begin(), sent_.end(),
                                           [&p](const SentProp& s) { return s.key == p.key && s.value == p.value; }));
    it = same ? props.erase(it) : std::next(it);
  }
  sent_ = std::move(now);
}

// The base assumes that any event may have altered the display; an override can answer false for
// events that leave it alone.
bool Control::BrowserChangedBy(const std::string&) const { return true; }

bool Control::HandleEvent(const std::string& name, const EventData&) {
  if (name == "click") {
    // A known event counts as handled even with no handler assigned, so true is returned either
    // way.
    if (OnClick) OnClick(*this);
    return true;
  }
  if (name == "hold") {
    if (OnClickHold) OnClickHold(*this);
    return true;
  }
  return false;
}

}  // namespace webui
