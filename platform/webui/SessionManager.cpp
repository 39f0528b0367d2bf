#include "platform/webui/SessionManager.h"

#include <algorithm>
#include <vector>

#include "platform/webui/Failure.h"
#include "platform/webui/SessionId.h"

namespace webui {

SessionManager::SessionManager(SessionClasses classes, std::chrono::milliseconds timeout, std::size_t maxSessions,
                               std::size_t perAddress)
    : classes_(std::move(classes)),
      timeout_(timeout),
      maxSessions_(maxSessions),
      perAddress_(perAddress),
      instance_(RandomHex(8)) {
  reaper_ = std::thread([this] { Reap(); });
}

SessionManager::~SessionManager() { StopAll(); }

SessionManager::Created SessionManager::Create(ClientInfo client, std::string cookieHeader) {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || sessions_.size() >= maxSessions_) return {nullptr, Refusal::ServerFull};
    if (!RoomFor(client.remoteAddress)) return {nullptr, Refusal::AddressFull};
    std::string id = NewSessionId();
    session = std::make_shared<Session>(id, classes_, std::move(client), std::move(cookieHeader));
    sessions_[id] = session;
  }
  session->Start();
  return {session, Refusal::None};
}

bool SessionManager::RoomFor(const std::string& address) {
  std::size_t held = 0;
  Session* stalest = nullptr;
  std::chrono::steady_clock::time_point stalestSince{};
  for (const auto& [id, s] : sessions_) {
    if (s->Client().remoteAddress != address || s->EndRequested() != EndReason::None) continue;
    ++held;
    auto since = s->DisconnectedSince();
    if (since && (!stalest || *since < stalestSince)) {
      stalest = s.get();
      stalestSince = *since;
    }
  }
  if (held < perAddress_) return true;
  if (!stalest || held > perAddress_) return false;
  stalest->RequestEnd(EndReason::Terminated);
  return true;
}

std::shared_ptr<Session> SessionManager::Find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end() || it->second->EndRequested() != EndReason::None) return nullptr;
  return it->second;
}

std::shared_ptr<Session> SessionManager::Rejoin(const std::string& id, const std::string& address,
                                                const std::string& tab) const {
  auto session = Find(id);
  if (!session || session->Client().remoteAddress != address || tab.empty() || session->Client().tab != tab)
    return nullptr;
  return session;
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

// Checks the sessions a few times per time-out: ends those without contact
// for the time-out and drops those that have finished.
void SessionManager::ReapUntilStopped() {
  auto tick = std::clamp(timeout_ / 4, std::chrono::milliseconds(20), std::chrono::milliseconds(1000));
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    cv_.wait_for(lock, tick);
    auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<Session>> finished;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      Session& s = *it->second;
      if (s.Finished()) {
        finished.push_back(std::move(it->second));
        it = sessions_.erase(it);
        continue;
      }
      if (now - s.LastContact() > timeout_) s.RequestEnd(EndReason::TimedOut);
      ++it;
    }
    lock.unlock();
    finished.clear();  // joins their threads outside the lock
    lock.lock();
  }
}

void SessionManager::StopAll() {
  std::map<std::string, std::shared_ptr<Session>> all;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && sessions_.empty() && !reaper_.joinable()) return;
    stopping_ = true;
    all.swap(sessions_);
  }
  cv_.notify_all();
  if (reaper_.joinable()) reaper_.join();
  for (auto& [id, s] : all) s->RequestEnd(EndReason::ServerStopped);
  for (auto& [id, s] : all) s->Join();
}

}  // namespace webui
