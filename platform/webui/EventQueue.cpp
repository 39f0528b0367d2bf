/*
 * Passes tasks from posting threads to a consumer, first in, first out, with one mutex guarding
 * the deque and both flags. Waiters sleep until a task, Wake or Close arrives.
 */
#include "platform/webui/EventQueue.h"

namespace webui {

bool EventQueue::Post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
  return true;
}

std::optional<EventQueue::Task> EventQueue::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return !tasks_.empty() || closed_ || woken_; });
  // The wake is used up here, so the next Wait sleeps again.
  woken_ = false;
  if (tasks_.empty()) return std::nullopt;
  Task t = std::move(tasks_.front());
  tasks_.pop_front();
  return t;
}

std::optional<EventQueue::Task> EventQueue::TryTake() {
  std::lock_guard lock(mutex_);
  if (tasks_.empty()) return std::nullopt;
  Task t = std::move(tasks_.front());
  tasks_.pop_front();
  return t;
}

void EventQueue::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

void EventQueue::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // With the backlog dropped, Wait returns empty after closing.
    tasks_.clear();
  }
  cv_.notify_all();
}

std::size_t EventQueue::Size() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace webui
