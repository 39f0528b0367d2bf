// Rendering of a session's screen into batches for the browser: a full
// batch (first connect, reconnect) or the changes since the last batch.
#include <algorithm>

#include "platform/webui/Session.h"

namespace webui {

namespace {

// The control and everything below it, as the browser builds it.
nlohmann::json RenderTree(Control& c) {
  nlohmann::json props = nlohmann::json::object();
  c.Render(props, true);
  c.KeepChangedProps(props, true);
  nlohmann::json children = nlohmann::json::array();
  for (auto& child : c.Children()) children.push_back(RenderTree(*child));
  c.SetRendered(true);
  c.ClearChanged();
  return {{"id", c.Id()}, {"kind", c.Kind()}, {"props", std::move(props)}, {"children", std::move(children)}};
}

nlohmann::json CreateOp(Control& c, const Control* parent, int index) {
  return {{"op", "create"},
          {"parent", parent ? nlohmann::json(parent->Id()) : nlohmann::json(nullptr)},
          {"index", index},
          {"node", RenderTree(c)}};
}

// Creates the children the browser does not know yet, in their order.
void RenderNewChildren(Control& c, nlohmann::json& ops) {
  int index = 0;
  for (auto& child : c.Children()) {
    if (!child->Rendered()) ops.push_back(CreateOp(*child, &c, index));
    ++index;
  }
}

nlohmann::json BoxOp(const MessageBox& b) {
  return {{"op", "msg"},
          {"id", b.id},
          {"kind", b.kind},
          {"text", b.text},
          {"type", static_cast<int>(b.type)},
          {"buttons", b.buttons},
          {"value", b.value},
          {"multiLine", b.multiLine}};
}

}  // namespace

void Session::RenderFull(nlohmann::json& ops) {
  ops.push_back({{"op", "reset"}});
  ops.push_back({{"op", "display"}, {"display", display_}});
  for (auto& [id, c] : controls_) c->SetRendered(false);
  for (Form* f : stack_) ops.push_back(CreateOp(*f, nullptr, 0));
  nlohmann::json stack = nlohmann::json::array();
  for (Form* f : stack_) stack.push_back({{"id", f->Id()}, {"modal", f->IsModal()}});
  ops.push_back({{"op", "stack"}, {"forms", std::move(stack)}});
  for (auto& [id, box] : boxes_) ops.push_back(BoxOp(*box));
  // Operations queued for the browser that still matter after a reset.
  for (auto& op : ops_) {
    std::string name = op.value("op", "");
    if (name == "focus" || name == "restart" || name == "select") ops.push_back(op);
  }
}

void Session::ShowOpenBoxes() {
  for (auto& [id, box] : boxes_) ops_.push_back(BoxOp(*box));
}

void Session::RenderDirty(nlohmann::json& ops) {
  for (auto& id : removed_) ops.push_back({{"op", "remove"}, {"id", id}});
  if (displayChanged_) ops.push_back({{"op", "display"}, {"display", display_}});
  for (Form* f : stack_)
    if (!f->Rendered()) ops.push_back(CreateOp(*f, nullptr, 0));
  // Parents before children, so that a new child finds its parent.
  std::vector<Control*> dirty(dirty_.begin(), dirty_.end());
  for (Control* c : dirty) {
    if (!c->Rendered()) continue;
    nlohmann::json props = nlohmann::json::object();
    c->Render(props, false);
    c->KeepChangedProps(props, false);
    c->ClearChanged();
    if (!props.empty()) ops.push_back({{"op", "update"}, {"id", c->Id()}, {"props", std::move(props)}});
    RenderNewChildren(*c, ops);
  }
  if (stackChanged_) {
    nlohmann::json stack = nlohmann::json::array();
    for (Form* f : stack_) stack.push_back({{"id", f->Id()}, {"modal", f->IsModal()}});
    ops.push_back({{"op", "stack"}, {"forms", std::move(stack)}});
  }
  for (auto& op : ops_) ops.push_back(std::move(op));
}

nlohmann::json Session::TakeBatch(bool full) {
  nlohmann::json ops = nlohmann::json::array();
  if (full)
    RenderFull(ops);
  else
    RenderDirty(ops);
  for (auto& c : cookies_.TakeWrites()) ops.push_back({{"op", "cookie"}, {"cookie", CookieString(c)}});
  removed_.clear();
  dirty_.clear();
  ops_.clear();
  stackChanged_ = displayChanged_ = false;
  return {{"t", "batch"}, {"ops", std::move(ops)}};
}

void Session::Flush(bool answer) {
  if (!Connected()) {
    // Nothing reaches the browser now; it gets the whole screen when it
    // connects. Operations that only make sense now are dropped, cookie
    // writes wait for the connection.
    removed_.clear();
    dirty_.clear();
    ops_.erase(std::remove_if(ops_.begin(), ops_.end(),
                              [](const nlohmann::json& op) { return op.value("op", "") != "restart"; }),
               ops_.end());
    return;
  }
  bool full = fullResend_.exchange(false);
  nlohmann::json batch = TakeBatch(full);
  if (batch["ops"].empty() && !answer) return;
  answerOwed_ = false;
  Send(batch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace webui
