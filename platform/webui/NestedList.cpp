/*
 * Keeps a tree of nodes and answers taps on them by id. AddNode and Clear mark the control
 * changed, Render writes the whole tree as nested JSON, and HandleEvent turns the id that comes
 * back into a node through Find. Each node is owned by its parent's children or by roots_, so
 * Clear ends all ListNode pointers handed out.
 */
#include "platform/webui/NestedList.h"

#include <nlohmann/json.hpp>

namespace webui {

namespace {

// A node counts as a leaf only while it has no children, so AddNode need not reset the parent's
// flag.
nlohmann::json RenderNodes(const std::vector<std::unique_ptr<ListNode>>& nodes) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& n : nodes)
    out.push_back({{"id", n->id},
                   {"text", n->text},
                   {"leaf", n->leaf && n->children.empty()},
                   {"children", RenderNodes(n->children)}});
  return out;
}

ListNode* FindIn(const std::vector<std::unique_ptr<ListNode>>& nodes, int id) {
  for (const auto& n : nodes) {
    if (n->id == id) return n.get();
    if (ListNode* found = FindIn(n->children, id)) return found;
  }
  return nullptr;
}

}  // namespace

ListNode* NestedList::AddNode(ListNode* parent, std::string text, std::int64_t data) {
  auto node = std::make_unique<ListNode>();
  node->id = nextId_++;
  node->text = std::move(text);
  node->data = data;
  node->parent = parent;
  ListNode* raw = node.get();
  (parent ? parent->children : roots_).push_back(std::move(node));
  MarkChanged();
  return raw;
}

// nextId_ runs on, so a late tap with an id from before Clear finds no node rather than a new one.
void NestedList::Clear() {
  roots_.clear();
  selected_ = nullptr;
  MarkChanged();
}

void NestedList::SetTitle(std::string v) {
  title_ = std::move(v);
  MarkChanged();
}

ListNode* NestedList::Find(int id) const { return FindIn(roots_, id); }

void NestedList::Render(nlohmann::json& p, bool all) const {
  Control::Render(p, all);
  p["title"] = title_;
  p["nodes"] = RenderNodes(roots_);
}

bool NestedList::HandleEvent(const std::string& name, const EventData& data) {
  if (name != "item") return Control::HandleEvent(name, data);
  ListNode* node = data.node ? Find(*data.node) : nullptr;
  if (!node) {
    MarkChanged();
    return true;
  }
  // Set before the handlers run, so Selected() already gives the tapped node inside them.
  selected_ = node;
  if (OnItemClick) OnItemClick(*this, *node);
  if (node->leaf && node->children.empty() && OnLeafClick) OnLeafClick(*this, *node);
  return true;
}

}  // namespace webui
