/*
 * Holds a form's display state and drives it from showing to closing. ShowAs resets the closing
 * state and hands the form to the session before OnShow and OnReady fire; ShowModal then runs
 * session events until Close sets closed_. Close lets OnClose choose the outcome before the
 * session takes the form off. Setters mark the control changed, and Render writes the state out.
 */
#include "platform/webui/Form.h"

#include <nlohmann/json.hpp>

#include "platform/webui/Session.h"

namespace webui {

Form::Form() : Control("form") {}

Form::~Form() = default;

void Form::SetCaption(std::string v) {
  if (caption_ == v) return;
  caption_ = std::move(v);
  MarkChanged();
}

void Form::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  MarkChanged();
}

// A page fills the screen; a modal dialog keeps its size but never exceeds
// the screen (phones).
int Form::Width() const {
  Session* s = OwnerSession();
  // Without a known screen size the form's own client size stands in, or 0 while that is still -1.
  int screen = s && s->ScreenWidth() > 0 ? s->ScreenWidth() : (clientWidth_ > 0 ? clientWidth_ : 0);
  // A dialog 600 wide stays 600 on a screen of 1024 but becomes 390 on a screen of 390.
  if (modal_ && clientWidth_ > 0 && clientWidth_ < screen) return clientWidth_;
  return screen;
}

int Form::Height() const {
  Session* s = OwnerSession();
  int screen = s && s->ScreenHeight() > 0 ? s->ScreenHeight() : (clientHeight_ > 0 ? clientHeight_ : 0);
  if (modal_ && clientHeight_ > 0 && clientHeight_ < screen) return clientHeight_;
  return screen;
}

void Form::SetScrollable(bool v) {
  scrollable_ = v;
  MarkChanged();
}

void Form::SetCloseButtonVisible(bool v) {
  closeButton_ = v;
  MarkChanged();
}

TitleButton& Form::AddTitleButton(std::string caption, std::string iconCls, int buttonId) {
  TitleButton b;
  b.index = static_cast<int>(titleButtons_.size());
  b.caption = std::move(caption);
  b.iconCls = std::move(iconCls);
  b.buttonId = buttonId;
  titleButtons_.push_back(std::move(b));
  MarkChanged();
  // The reference points into the vector, so adding another button may invalidate it.
  return titleButtons_.back();
}

void Form::SetTitleButtonVisible(int index, bool visible) {
  if (index < 0 || index >= static_cast<int>(titleButtons_.size())) return;
  titleButtons_[index].visible = visible;
  MarkChanged();
}

void Form::FireCreate() {
  if (created_) return;
  // Set before the handler runs, so a nested FireCreate does nothing.
  created_ = true;
  if (OnCreate) OnCreate(*this);
}

void Form::ShowAs(bool modal) {
  Session* s = OwnerSession();
  if (!s) throw Error("a form can only be shown inside a session");
  // A hidden form can be shown again, so the last closing and its result are cleared first. Doing
  // this before OnShow also lets ShowModal notice a Close made inside that handler.
  closed_ = false;
  modalResult_ = mrNone;
  modal_ = modal;
  showing_ = true;
  s->ShowForm(*this, modal);
  if (OnShow) OnShow(*this);
  if (OnReady) OnReady(*this);
}

void Form::ShowPage() { ShowAs(false); }

int Form::ShowModal() {
  ShowAs(true);
  // ShowAs has already thrown if there was no session.
  Session* s = OwnerSession();
  s->RunUntil([this] { return closed_; });
  return modalResult_;
}

void Form::Close() {
  if (!showing_) return;
  CloseAction action = CloseAction::Free;
  if (OnClose) OnClose(*this, action);
  if (action == CloseAction::None) return;
  showing_ = false;
  closed_ = true;
  // A form hidden on close stays the session's instance; otherwise it is freed.
  if (Session* s = OwnerSession()) s->CloseForm(*this, action == CloseAction::Hide);
}

void Form::SetModalResult(int result) {
  // Stored before Close, so that OnClose can read the result.
  modalResult_ = result;
  if (result != mrNone && showing_) {
    Close();
    if (showing_) modalResult_ = mrNone;  // OnClose kept it open
  }
}

void Form::FireResize(int width, int height) {
  if (OnScreenResize) OnScreenResize(*this, width, height);
  if (OnResize) OnResize(*this, Width(), Height());
}

void Form::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["caption"] = caption_;
  p["clientWidth"] = clientWidth_;
  p["clientHeight"] = clientHeight_;
  p["scrollable"] = scrollable_;
  p["closeButton"] = closeButton_;
  auto& tb = p["titleButtons"] = nlohmann::json::array();
  for (const auto& b : titleButtons_)
    tb.push_back({{"index", b.index}, {"caption", b.caption}, {"icon", b.iconCls}, {"visible", b.visible}});
}

bool Form::HandleEvent(const std::string& name, const EventData& data) {
  if (name == "close") {
    Close();
    return true;
  }
  if (name == "titlebutton") {
    const int index = data.index.value_or(-1);
    if (index < 0 || index >= static_cast<int>(titleButtons_.size())) return false;
    // A copy, so the handler may add title buttons without invalidating the one it was given.
    TitleButton b = titleButtons_[index];
    if (OnTitleButtonClick) OnTitleButtonClick(*this, b);
    return true;
  }
  return Control::HandleEvent(name, data);
}

}  // namespace webui
