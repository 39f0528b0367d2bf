// Base of every server-side control. A control owns its children; setters
// mark the control changed and register it with its session, and after the
// event the session sends what changed to the browser in one batch. One
// Render() writes both the first render (all = true) and later updates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/webui/EventData.h"
#include "platform/webui/Types.h"

namespace webui {

class Session;

class Control {
 public:
  explicit Control(std::string kind);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Identity.
  const std::string& Id() const { return id_; }  // the browser's id
  const std::string& Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::int64_t Tag() const { return tag_; }
  void SetTag(std::int64_t tag) { tag_ = tag; }

  // Tree. Children are owned by their parent; pointers handed out are
  // non-owning and stay valid until the child is removed or the parent freed.
  template <class T, class... Args>
  T* Add(Args&&... args) {
    auto child = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = child.get();
    Adopt(std::move(child));
    return raw;
  }
  // Adds a child with a name (the form description's object name).
  template <class T, class... Args>
  T* AddNamed(std::string name, Args&&... args) {
    T* c = Add<T>(std::forward<Args>(args)...);
    c->SetName(std::move(name));
    return c;
  }
  void Adopt(std::unique_ptr<Control> child);
  // Removes a child from the screen and frees it once the current event has
  // ended (a handler may remove the very control whose event it runs).
  void RemoveChild(Control* child);
  void ClearChildren();
  Control* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<Control>>& Children() const { return children_; }
  Control* FindChild(std::string_view name) const;  // depth-first by name
  Form* OwnerForm() const;                          // the form this control is on

  // Placement.
  Align GetAlign() const { return align_; }
  void SetAlign(Align a);
  int Left() const { return left_; }
  int Top() const { return top_; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetPosition(int left, int top);
  virtual int Width() const;  // explicit width, or what its alignment gives it
  virtual int Height() const;
  void SetWidth(int v);
  void SetHeight(int v);
  void SetBounds(int left, int top, int width, int height);
  const webui::Margins& GetMargins() const { return margins_; }
  void SetMargins(webui::Margins m);
  void SetMargins(int all) { SetMargins(webui::Margins{all, all, all, all}); }
  int Flex() const { return flex_; }
  void SetFlex(int flex);

  // Appearance and state.
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string v);
  const std::string& Cls() const { return cls_; }  // extra CSS classes
  void SetCls(std::string v);
  const webui::Font& GetFont() const { return font_; }
  void SetFont(webui::Font f);
  const std::string& Color() const { return color_; }  // background colour
  void SetColor(std::string v);

  // Puts the browser's input focus here after the current event.
  void SetFocus();

  // Events common to every control.
  NotifyEvent OnClick;
  NotifyEvent OnClickHold;  // a long press

  // Rendering (engine side): writes this control's properties; `all` adds
  // what only the first render needs (for example every grid row).
  virtual void Render(nlohmann::json& props, bool all) const;
  // Dispatch of a browser event; false for an event this control does not know.
  virtual bool HandleEvent(const std::string& name, const EventData& data);
  // Whether this control and its parents are enabled and visible.
  bool Operable() const;

  // Engine bookkeeping.
  bool Changed() const { return changed_; }
  void ClearChanged() { changed_ = false; }
  bool Rendered() const { return rendered_; }
  void SetRendered(bool r) { rendered_ = r; }
  void SetRenderedTree(bool r);
  Session* OwnerSession() const { return session_; }
  // Keeps in `props` only what differs from what the browser was last sent
  // (all of it with `all`), and remembers what it now has. Keys a control
  // diffs itself (grid rows) always stay.
  void KeepChangedProps(nlohmann::json& props, bool all);
  // The browser may have changed what it shows (typed text, a swipe): the
  // next update sends every property again.
  void ForgetSentProps() { sent_.clear(); }
  // Whether sending `event` may have changed what the browser shows of this
  // control, so that what it was last sent no longer holds.
  virtual bool BrowserChangedBy(const std::string& event) const;
  // Expires when the control is freed; what may outlive it (a message box's
  // callback) checks it first.
  std::weak_ptr<const void> Lifetime() const { return life_; }

 protected:
  // Marks this control changed and registers it with its session.
  void MarkChanged();
  // Width or height left to an aligned child inside this control.
  virtual int InnerWidth() const { return Width(); }
  virtual int InnerHeight() const { return Height(); }
  int SiblingsRoom(bool across) const;

 private:
  std::unique_ptr<Control> Detach(Control* child);
  void Bury(std::unique_ptr<Control> child);

  std::string id_;
  std::string kind_;
  std::string name_;
  std::int64_t tag_ = 0;
  Control* parent_ = nullptr;
  std::vector<std::unique_ptr<Control>> children_;
  Session* session_ = nullptr;
  Align align_ = Align::None;
  int left_ = 0, top_ = 0, width_ = -1, height_ = -1, flex_ = 0;
  webui::Margins margins_;
  bool visible_ = true, enabled_ = true;
  std::string hint_, cls_, color_;
  webui::Font font_;
  bool changed_ = true, rendered_ = false;
  // Hashes of the key and value of every property last sent.
  struct SentProp {
    std::uint64_t key, value;
  };
  std::vector<SentProp> sent_;
  std::shared_ptr<const void> life_ = std::make_shared<char>();
};

}  // namespace webui
