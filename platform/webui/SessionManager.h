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

// Why a session was not created.
enum class Refusal { None, ServerFull, AddressFull };

class SessionManager {
 public:
  // `perAddress`: the sessions one remote address may hold at once.
  SessionManager(SessionClasses classes, std::chrono::milliseconds timeout, std::size_t maxSessions,
                 std::size_t perAddress);
  ~SessionManager();

  struct Created {
    std::shared_ptr<Session> session;
    webui::Refusal refusal = webui::Refusal::None;
  };
  // A new started session. When the client's address holds its limit, the
  // address's session that lost its connection longest ago ends to make
  // room; when all of them are connected, the new one is refused.
  Created Create(ClientInfo client, std::string cookieHeader);
  std::shared_ptr<Session> Find(const std::string& id) const;
  // The live session with this id, when the address and the browser tab
  // are the ones that opened it.
  std::shared_ptr<Session> Rejoin(const std::string& id, const std::string& address, const std::string& tab) const;
  std::size_t Count() const;
  // Random text naming this run of the server: a browser that finds its
  // session gone under another instance knows the server was restarted.
  const std::string& Instance() const { return instance_; }
  // Ends every session (forms, then main module) and waits for them.
  void StopAll();

 private:
  void Reap();
  void ReapUntilStopped();
  // Under mutex_: whether the address may open one more session, ending
  // its longest disconnected one when that makes room.
  bool RoomFor(const std::string& address);

  SessionClasses classes_;
  std::chrono::milliseconds timeout_;
  std::size_t maxSessions_;
  std::size_t perAddress_;
  std::string instance_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  bool stopping_ = false;
  std::thread reaper_;
};

}  // namespace webui
