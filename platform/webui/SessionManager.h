// All sessions of the server: creation, look-up, time-out and the end of
// every session when the server stops.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/webui/Session.h"

namespace webui {

class SessionManager {
 public:
  SessionManager(SessionClasses classes, std::chrono::milliseconds timeout, std::size_t maxSessions);
  ~SessionManager();

  // A new started session; nullptr when the server holds its maximum.
  std::shared_ptr<Session> Create(ClientInfo client, std::string cookieHeader);
  std::shared_ptr<Session> Find(const std::string& id) const;
  std::size_t Count() const;
  // Ends every session (forms, then main module) and waits for them.
  void StopAll();

 private:
  void Reap();
  void ReapUntilStopped();

  SessionClasses classes_;
  std::chrono::milliseconds timeout_;
  std::size_t maxSessions_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  bool stopping_ = false;
  std::thread reaper_;
};

}  // namespace webui
