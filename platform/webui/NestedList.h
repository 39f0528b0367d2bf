// A tree that the user walks down level by level; tapping a leaf raises
// OnLeafClick. Each node carries a number (an id) and a text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/webui/Control.h"

namespace webui {

struct ListNode {
  int id = 0;
  std::string text;
  std::int64_t data = 0;
  ListNode* parent = nullptr;
  std::vector<std::unique_ptr<ListNode>> children;
  bool leaf = true;  // set false for a node whose children come later
};

class NestedList : public Control {
 public:
  NestedList() : Control("nestedlist") {}
  ListNode* AddNode(ListNode* parent, std::string text, std::int64_t data = 0);
  void Clear();
  const std::vector<std::unique_ptr<ListNode>>& Roots() const { return roots_; }
  ListNode* Selected() const { return selected_; }
  void SetTitle(std::string v);

  std::function<void(NestedList& sender, ListNode& node)> OnLeafClick;
  std::function<void(NestedList& sender, ListNode& node)> OnItemClick;

  void Render(nlohmann::json& props, bool all) const override;
  bool HandleEvent(const std::string& name, const EventData& data) override;

 private:
  ListNode* Find(int id) const;
  std::vector<std::unique_ptr<ListNode>> roots_;
  ListNode* selected_ = nullptr;
  int nextId_ = 1;
  std::string title_;
};

}  // namespace webui
