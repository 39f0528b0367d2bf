/*
 * Admits, finds and ends sessions kept in one map under mutex_. Create checks the address's limit
 * and then the server's before it adds a session, and both checks may ask another session to end.
 * Asking is only the first step: that session stays in the map, hidden from Find, until it has
 * finished and the reaper thread takes it out. StopAll stops the reaper before it ends the
 * sessions.
 */
#include "platform/webui/SessionManager.h"

#include <malloc.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/webui/Failure.h"
#include "platform/webui/SessionId.h"

namespace webui {

namespace {

// What the ended sessions' threads freed stays in the allocator's per-thread
// arenas unless handed back: after a burst of sessions the server would keep
// their peak for good.
void ReturnFreeMemory() { malloc_trim(0); }

// Reclaimed sessions remembered for a page that comes back later.
constexpr std::size_t kReclaimedKept = 4096;

}  // namespace

SessionManager::SessionManager(SessionClasses classes, SessionLimits limits)
    : classes_(std::move(classes)), limits_(limits), instance_(RandomHex(8)) {
  reaper_ = std::thread([this] { Reap(); });
}

SessionManager::~SessionManager() { StopAll(); }

SessionManager::Created SessionManager::Create(ClientInfo client, std::string cookieHeader, std::string browserKey) {
  std::shared_ptr<Session> session;
  {
    // One lock covers the checks and the insertion; otherwise two joins at once could both take
    // the last place.
    std::lock_guard lock(mutex_);
    if (stopping_) return {nullptr, Refusal::ServerFull};
    if (!RoomFor(client.remoteAddress)) return {nullptr, Refusal::AddressFull};
    if (!RoomOnServer()) return {nullptr, Refusal::ServerFull};
    std::string id = NewSessionId();
    session =
        std::make_shared<Session>(id, classes_, std::move(client), std::move(cookieHeader), std::move(browserKey));
    sessions_[id] = session;
  }
  session->Start();
  return {session, Refusal::None};
}

bool SessionManager::RoomFor(const std::string& address) {
  using Clock = std::chrono::steady_clock;
  // Who gives way first: one that never signed in, then the browser gone
  // longest.
  struct Candidate {
    bool signedIn;
    Clock::time_point gone;
    Session* session;
  };
  std::size_t held = 0;
  bool anyNotSignedIn = false;
  std::optional<Candidate> first;
  for (const auto& [id, s] : sessions_) {
    if (s->RemoteAddress() != address || s->EndRequested() != EndReason::None) continue;
    ++held;
    const bool signedIn = s->SignedIn();
    anyNotSignedIn = anyNotSignedIn || !signedIn;
    auto gone = s->DisconnectedSince();
    if (!gone) continue;
    Candidate c{signedIn, *gone, s.get()};
    // false sorts before true, so a session that never signed in goes ahead of a signed-in one;
    // among equals the earlier loss of connection decides.
    if (!first || std::tie(c.signedIn, c.gone) < std::tie(first->signedIn, first->gone)) first = c;
  }
  if (held < limits_.perAddress) return true;
  // Rejoin moves sessions to an address without checking the limit, so held can exceed it, and
  // ending one would not be enough: at a limit of 100, 101 less one plus the new one is still 101.
  // A signed-in candidate means that those not signed in all have their browser connected; the
  // newcomer is refused then.
  if (!first || held > limits_.perAddress || (first->signedIn && anyNotSignedIn)) return false;
  first->session->RequestEnd(EndReason::Terminated);
  return true;
}

bool SessionManager::RoomOnServer() {
  std::size_t ending = 0;
  Session* oldest = nullptr;
  for (const auto& [id, s] : sessions_) {
    if (s->EndRequested() != EndReason::None) {
      ++ending;
    } else if (!s->SignedIn() && (!oldest || s->Started() < oldest->Started())) {
      oldest = s.get();
    }
  }
  // The ceiling counts ending sessions too: 5500 for a limit of 5000, and 6 for a limit of 5,
  // where a tenth would round down to 0.
  if (sessions_.size() >= limits_.maxSessions + std::max<std::size_t>(1, limits_.maxSessions / 10)) return false;
  // With 5200 in the map and 201 of them ending, 4999 are live and no session has to give way.
  if (sessions_.size() - ending < limits_.maxSessions) return true;
  if (!oldest) return false;
  oldest->RequestEnd(EndReason::Reclaimed);
  return true;
}

void SessionManager::NoteReclaimed(const Session& s) {
  if (s.EndRequested() != EndReason::Reclaimed) return;
  // The set answers look-ups and the deque keeps the order of arrival, so both must change
  // together.
  reclaimed_.insert(s.Id());
  reclaimedOrder_.push_back(s.Id());
  if (reclaimedOrder_.size() <= kReclaimedKept) return;
  reclaimed_.erase(reclaimedOrder_.front());
  reclaimedOrder_.pop_front();
}

bool SessionManager::WasReclaimed(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return reclaimed_.count(id) > 0;
}

std::shared_ptr<Session> SessionManager::Find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end() || it->second->EndRequested() != EndReason::None) return nullptr;
  return it->second;
}

std::shared_ptr<Session> SessionManager::Rejoin(const std::string& id, const std::string& address,
                                                const std::string& tab, const std::string& browserKey) const {
  auto session = Find(id);
  if (!session || tab.empty() || session->Client().tab != tab || !session->StartedBy(browserKey)) return nullptr;
  session->MovedTo(address);
  return session;
}

bool SessionManager::EndDetached(const std::string& id) {
  auto session = Find(id);
  // Also false for a session no browser has connected to yet, since DisconnectedSince is empty
  // then.
  if (!session || !session->DisconnectedSince()) return false;
  session->RequestEnd(EndReason::Terminated);
  return true;
}

std::size_t SessionManager::Count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

// The reaper thread's entry: an error is logged and the reaping goes on.
void SessionManager::Reap() {
  for (;;) {
    try {
      ReapUntilStopped();
      return;
    } catch (...) {
      LogFailure("session reaper");
    }
  }
}

EndReason SessionManager::Expired(const Session& s, std::chrono::steady_clock::time_point now) const {
  // With the default limits a session not signed in is reclaimed 5 s after its browser left or
  // after 180 s without contact; past 600 s this first test makes it timed out instead.
  if (now - s.LastContact() > limits_.timeout) return EndReason::TimedOut;
  if (s.SignedIn()) return EndReason::None;
  auto gone = s.DisconnectedSince();
  if ((gone && now - *gone > limits_.signInGrace) || now - s.LastContact() > limits_.signInIdle)
    return EndReason::Reclaimed;
  return EndReason::None;
}

// Checks the sessions a few times per time-out and grace: ends those that
// expired and drops those that have finished.
void SessionManager::ReapUntilStopped() {
  // The defaults give 5000 / 4 = 1250 ms, cut to 1000; the floor of 20 ms keeps very small limits
  // from making the loop spin.
  auto tick = std::clamp(std::min({limits_.timeout, limits_.signInGrace, limits_.signInIdle}) / 4,
                         std::chrono::milliseconds(20), std::chrono::milliseconds(1000));
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    cv_.wait_for(lock, tick);
    auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<Session>> finished;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      Session& s = *it->second;
      if (s.Finished()) {
        NoteReclaimed(s);
        // Moved out before the erase, so the reference is not dropped while the lock is held.
        finished.push_back(std::move(it->second));
        it = sessions_.erase(it);
        continue;
      }
      if (auto reason = Expired(s, now); reason != EndReason::None) s.RequestEnd(reason);
      ++it;
    }
    if (!finished.empty()) {
      lock.unlock();
      finished.clear();  // joins their threads outside the lock
      ReturnFreeMemory();
      lock.lock();
    }
  }
}

void SessionManager::StopAll() {
  std::map<std::string, std::shared_ptr<Session>> all;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && sessions_.empty() && !reaper_.joinable()) return;
    stopping_ = true;
    // With stopping_ set and the map emptied under one lock, Create refuses and Find returns
    // nothing from here on.
    all.swap(sessions_);
  }
  cv_.notify_all();
  // The reaper may still be destroying sessions it took out of the map; joining it waits for those
  // as well.
  if (reaper_.joinable()) reaper_.join();
  // All are asked before the first is waited for, so they wind down side by side.
  for (auto& [id, s] : all) s->RequestEnd(EndReason::ServerStopped);
  for (auto& [id, s] : all) s->Join();
}

}  // namespace webui
