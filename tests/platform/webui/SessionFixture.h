// A session run without the network: a sink records what the browser would
// get, and a log records what handlers did, from the session thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/webui/Dispatcher.h"
#include "platform/webui/Session.h"

namespace webuitest {

class Recorder {
 public:
  void Message(const std::string& text) {
    std::lock_guard lock(m_);
    messages_.push_back(nlohmann::json::parse(text));
    cv_.notify_all();
  }
  void Log(std::string line) {
    std::lock_guard lock(m_);
    log_.push_back(std::move(line));
    cv_.notify_all();
  }
  std::vector<std::string> LogLines() {
    std::lock_guard lock(m_);
    return log_;
  }
  // Waits (bounded) for a message that satisfies pred; returns it.
  nlohmann::json WaitMessage(const std::function<bool(const nlohmann::json&)>& pred) {
    std::unique_lock lock(m_);
    nlohmann::json found;
    cv_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (auto& m : messages_)
        if (pred(m)) {
          found = m;
          return true;
        }
      return false;
    });
    return found;
  }
  // Waits (bounded) until the log holds this line.
  bool WaitLog(const std::string& line) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (auto& l : log_)
        if (l == line) return true;
      return false;
    });
  }
  // Waits (bounded) until pred holds for all messages received so far.
  bool WaitMessages(const std::function<bool(const std::vector<nlohmann::json>&)>& pred) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return pred(messages_); });
  }
  std::vector<nlohmann::json> Messages() {
    std::lock_guard lock(m_);
    return messages_;
  }
  void ClearMessages() {
    std::lock_guard lock(m_);
    messages_.clear();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<nlohmann::json> messages_;
  std::vector<std::string> log_;
};

// The id of the control with this name in any create operation of a message.
inline std::string FindId(const nlohmann::json& node, const std::string& name) {
  if (node.is_object()) {
    if (node.contains("props") && node["props"].value("name", "") == name) return node["id"];
    for (auto& [k, v] : node.items()) {
      std::string id = FindId(v, name);
      if (!id.empty()) return id;
    }
  } else if (node.is_array()) {
    for (auto& v : node) {
      std::string id = FindId(v, name);
      if (!id.empty()) return id;
    }
  }
  return {};
}

inline bool HasOp(const nlohmann::json& m, const std::string& op) {
  if (m.value("t", "") != "batch") return false;
  for (auto& o : m["ops"])
    if (o.value("op", "") == op) return true;
  return false;
}

// The message boxes opened in these messages, in order, each once (a box is
// sent again when a tap is refused for it).
inline std::vector<nlohmann::json> OpenedBoxes(const std::vector<nlohmann::json>& messages) {
  std::vector<nlohmann::json> boxes;
  for (auto& m : messages)
    if (HasOp(m, "msg"))
      for (auto& op : m["ops"])
        if (op.value("op", "") == "msg" &&
            std::none_of(boxes.begin(), boxes.end(), [&](const nlohmann::json& b) { return b["id"] == op["id"]; }))
          boxes.push_back(op);
  return boxes;
}

inline nlohmann::json Click(const std::string& id) { return {{"t", "ev"}, {"id", id}, {"ev", "click"}}; }

}  // namespace webuitest
