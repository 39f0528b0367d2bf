// Mobile forms. A form class builds its controls in its constructor (its
// "form description") and binds its handlers; the framework fires OnCreate
// once the object is complete. One instance per form class per session,
// reached through GetFormInstance<T>() (see Session.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/webui/Control.h"

namespace webui {

// A button in the form's title bar.
struct TitleButton {
  int index = 0;  // position in the title bar, from 0
  std::string caption;
  std::string iconCls;  // icon name ("menu", "home", "refresh", ...)
  int buttonId = 0;
  bool visible = true;
};

enum class CloseAction { None, Hide, Free };

class Form : public Control {
 public:
  Form();
  ~Form() override;

  // Class-level answers read when the class is registered.
  static bool IsMobileForm() { return true; }
  static bool IsLoginForm() { return false; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string v);
  // Client size of the form as a dialog; a page always fills the screen.
  void SetClientSize(int width, int height);
  int Width() const override;
  int Height() const override;
  bool Scrollable() const { return scrollable_; }
  void SetScrollable(bool v);
  // The close button of the title bar.
  bool CloseButtonVisible() const { return closeButton_; }
  void SetCloseButtonVisible(bool v);
  // Title buttons: added in the form description; shown or hidden later.
  TitleButton& AddTitleButton(std::string caption, std::string iconCls, int buttonId = 0);
  std::vector<TitleButton>& TitleButtons() { return titleButtons_; }
  void SetTitleButtonVisible(int index, bool visible);

  // Shows the form as a page on top of the session's screen; returns at once.
  void ShowPage();
  void Show() { ShowPage(); }
  // Shows the form modally and waits, running the session's next events
  // (the form's buttons among them), until the form closes; returns its
  // modal result.
  int ShowModal();
  // Closes the form: OnClose, then it leaves the screen and is freed after
  // the current event (the next accessor call creates a new instance).
  void Close();
  bool Showing() const { return showing_; }
  bool IsModal() const { return modal_; }

  // Setting a result other than mrNone closes the form.
  int GetModalResult() const { return modalResult_; }
  void SetModalResult(int result);

  // Events. OnCreate fires once after construction; OnShow on each show;
  // OnReady after OnShow, once the form is on the screen; OnClose before it
  // leaves; OnDestroy before it is freed.
  NotifyEvent OnCreate, OnShow, OnReady, OnDestroy;
  std::function<void(Form& sender, CloseAction& action)> OnClose;
  ResizeEvent OnScreenResize;  // the browser's screen size changed
  ResizeEvent OnResize;        // the form's own size changed
  std::function<void(Form& sender, const TitleButton& button)> OnTitleButtonClick;

  // Framework side.
  void Render(nlohmann::json& props, bool all) const override;
  bool HandleEvent(const std::string& name, const EventData& data) override;
  void FireCreate();
  void FireResize(int width, int height);
  bool Closed() const { return closed_; }

 private:
  void ShowAs(bool modal);

  std::string caption_;
  int clientWidth_ = -1, clientHeight_ = -1;
  bool scrollable_ = false, closeButton_ = true;
  std::vector<TitleButton> titleButtons_;
  bool showing_ = false, modal_ = false, closed_ = false, created_ = false;
  int modalResult_ = mrNone;
};

// The place of the login form: its class answers that it is a login form.
class LoginForm : public Form {
 public:
  static bool IsLoginForm() { return true; }
};

}  // namespace webui
