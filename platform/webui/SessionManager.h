// All sessions of the server: creation, look-up, time-out and the end of
// every session when the server stops.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/webui/Session.h"

namespace webui {

// Why a session was not created.
enum class Refusal { None, ServerFull, AddressFull };

struct SessionLimits {
  // Without client contact for this long a session ends.
  std::chrono::milliseconds timeout{600000};
  std::size_t maxSessions = 5000;
  // The sessions one remote address may hold at once.
  std::size_t perAddress = 100;
  // A session that never signed in ends this long after its browser left:
  // time enough for a reload to rejoin it, too short for abandoned joins
  // to fill the server.
  std::chrono::milliseconds signInGrace{5000};
  // A session on its sign-in screen without a user action for this long
  // ends, its page quietly starting a new one: it holds no place for good.
  std::chrono::milliseconds signInIdle{180000};
};

class SessionManager {
 public:
  SessionManager(SessionClasses classes, SessionLimits limits);
  ~SessionManager();

  struct Created {
    std::shared_ptr<Session> session;
    webui::Refusal refusal = webui::Refusal::None;
  };
  // A new started session, tied to the browser key (see BrowserKeyOf).
  // When the client's address holds its limit, one of its sessions ends to
  // make room (see RoomFor); on a full server the session that never signed
  // in and started first does (see RoomOnServer); when none may, the new
  // one is refused.
  Created Create(ClientInfo client, std::string cookieHeader, std::string browserKey = {});
  std::shared_ptr<Session> Find(const std::string& id) const;
  // The live session with this id, when the browser tab and the browser key
  // are the ones that opened it, from whatever address: a phone that comes
  // back from another network keeps its session, now counted at `address`.
  std::shared_ptr<Session> Rejoin(const std::string& id, const std::string& address, const std::string& tab,
                                  const std::string& browserKey) const;
  std::size_t Count() const;
  // Ends the live session with this id when no browser is attached to it;
  // false when a browser is, or there is no such session.
  bool EndDetached(const std::string& id);
  // Whether the session with this id ended lately to free its place
  // (EndReason::Reclaimed): its page may quietly start a new one.
  bool WasReclaimed(const std::string& id) const;
  // Random text naming this run of the server: a browser that finds its
  // session gone under another instance knows the server was restarted.
  const std::string& Instance() const { return instance_; }
  // Ends every session (forms, then main module) and waits for them.
  void StopAll();

 private:
  void Reap();
  void ReapUntilStopped();
  // Why the session has served its time (None while it has not): no
  // contact for the time-out; or, never signed in, its browser gone for the
  // grace or no user action for the sign-in idle time.
  EndReason Expired(const Session& s, std::chrono::steady_clock::time_point now) const;
  // Under mutex_: whether the address may open one more session. At its
  // limit one session without a browser gives way: one that never signed
  // in (the browser gone longest first), else a signed-in one, but only
  // while no session of the address is still on its sign-in screen; a
  // session with its browser connected never does.
  bool RoomFor(const std::string& address);
  // Under mutex_: whether the server may hold one more session. When full,
  // the session that never signed in and started first gives way; a
  // signed-in one never does. Sessions on their way out still count, up to
  // a tenth more than the limit, so a flood cannot outrun their ends.
  bool RoomOnServer();
  // Under mutex_: notes a finished session that was reclaimed (the last
  // few thousand are kept).
  void NoteReclaimed(const Session& s);

  SessionClasses classes_;
  SessionLimits limits_;
  std::string instance_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  std::set<std::string> reclaimed_;
  std::deque<std::string> reclaimedOrder_;
  bool stopping_ = false;
  std::thread reaper_;
};

}  // namespace webui
