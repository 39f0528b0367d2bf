// The event queue of one session: network threads post, the session thread
// takes one event at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace webui {

class EventQueue {
 public:
  using Task = std::function<void()>;

  // False once the queue is closed (the task is dropped).
  bool Post(Task task);
  // Waits for the next task; empty when the queue was closed or woken.
  std::optional<Task> Wait();
  // The next task if one is waiting.
  std::optional<Task> TryTake();
  // Wakes a waiting Wait() without a task (the session is ending).
  void Wake();
  void Close();
  std::size_t Size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Task> tasks_;
  bool closed_ = false, woken_ = false;
};

}  // namespace webui
