/*
 * Serves scripted replies over loopback TCP, with one thread accepting and one per connection.
 * AcceptLoop passes each socket to Serve, which collects bytes into whole requests, and Answer
 * checks and records each one, calls the handlers and sends what NextReply picks. Scripts, records
 * and handlers are shared under mutex_, but handlers run with it released so that they can call
 * back into the simulator. Socket waits are cut into 50 ms polls so that the threads notice
 * stopping_.
 */
#include "tools/terminal-sim/TerminalSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tools/terminal-sim/RequestCheck.h"
#include "tools/terminal-sim/TerminalAnswers.h"

namespace termsim {

namespace {

// Four bytes, with the length given because of the NUL inside.
const std::string kRequestEnd("}\0\r\n", 4);

bool Readable(int socket, int timeoutMs) {
  pollfd entry{socket, POLLIN, 0};
  // A hang-up also counts as readable; the recv that follows then reports the end.
  return ::poll(&entry, 1, timeoutMs) > 0;
}

void Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the client into an error return instead of a SIGPIPE that would end the process.
    const auto n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

int Listen(int port, int& boundPort) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) throw std::runtime_error("terminal simulator: no socket");
  // Lets a fixed port be bound again while connections of an earlier run linger in TIME_WAIT.
  const int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // For port 0 the system picks the port at bind, and getsockname reads it back for boundPort.
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket, 8) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(socket);
    throw std::runtime_error("terminal simulator: cannot listen on port " + std::to_string(port));
  }
  boundPort = ntohs(address.sin_port);
  return socket;
}

std::string ChunkBytes(const nlohmann::json& chunk) {
  // Text goes out untouched, without the NUL, CR LF of Message, so a script can send broken or
  // partial messages.
  if (chunk.is_string()) return chunk.get<std::string>();
  if (!chunk.is_array()) return Message(chunk);
  std::string joined;
  for (const auto& message : chunk) joined += ChunkBytes(message);
  return joined;
}

// The writes of a reply: its chunks, or their bytes cut into pieces.
std::vector<std::string> Writes(const Reply& reply) {
  if (reply.pieces <= 1) return reply.chunks;
  std::string all;
  for (const std::string& chunk : reply.chunks) all += chunk;
  // No more pieces than bytes, and at least one so that the division below is defined. Ten bytes
  // in 3 pieces are cut at 3 and 6, giving 3, 3 and 4 bytes.
  const std::size_t count = std::min(static_cast<std::size_t>(reply.pieces), std::max<std::size_t>(all.size(), 1));
  std::vector<std::string> writes;
  for (std::size_t i = 0; i < count; ++i) {
    writes.push_back(all.substr(all.size() * i / count, all.size() * (i + 1) / count - all.size() * i / count));
  }
  return writes;
}

}  // namespace

TerminalSim::TerminalSim(int port) {
  // The port is bound before the thread starts, so clients can connect as soon as the constructor
  // returns.
  listener_ = Listen(port, port_);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

TerminalSim::~TerminalSim() { Stop(); }

void TerminalSim::Stop() {
  // The destructor calls this again after an explicit Stop; the exchange makes the second call do
  // nothing.
  if (stopping_.exchange(true)) return;
  // The acceptor goes first because it adds to workers_; once it has ended, the list can be walked
  // without a lock. A handler must not call Stop, as its own thread would be joined here.
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
  ::close(listener_);
}

void TerminalSim::Script(const std::string& kind, std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  script_[kind] = std::move(replies);
  // A new script starts at its first reply, however many requests of the kind came before.
  used_[kind] = 0;
}

void TerminalSim::LoadScript(const nlohmann::json& script) {
  for (const auto& [kind, list] : script.items()) {
    std::vector<Reply> replies;
    for (const auto& entry : list) {
      Reply reply;
      for (const auto& chunk : entry.value("chunks", nlohmann::json::array())) reply.chunks.push_back(ChunkBytes(chunk));
      reply.delayMs = entry.value("delayMs", 0);
      reply.gapMs = entry.value("gapMs", 0);
      reply.closeAfter = entry.value("close", false);
      reply.pieces = entry.value("pieces", 0);
      replies.push_back(std::move(reply));
    }
    // Kinds the JSON does not name keep the replies they had.
    Script(kind, std::move(replies));
  }
}

void TerminalSim::SetOnRequest(std::function<void(const std::string&)> handler) {
  std::lock_guard lock(mutex_);
  onRequest_ = std::move(handler);
}

std::vector<std::string> TerminalSim::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> TerminalSim::Kinds() const {
  std::lock_guard lock(mutex_);
  return kinds_;
}

std::vector<std::string> TerminalSim::Mismatches() const {
  std::lock_guard lock(mutex_);
  return mismatches_;
}

void TerminalSim::NoteMismatch(const std::string& what) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(mutex_);
    mismatches_.push_back(what);
    // Copied under the lock and called after it, since a handler that asks for Requests() or
    // Mismatches() would otherwise lock mutex_ twice.
    handler = onMismatch_;
  }
  if (handler) handler(what);
}

void TerminalSim::SetOnMismatch(std::function<void(const std::string&)> handler) {
  std::lock_guard lock(mutex_);
  onMismatch_ = std::move(handler);
}

bool TerminalSim::WaitForRequests(std::size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  // Counts all requests since construction and returns at once when enough are already there.
  return received_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

void TerminalSim::AcceptLoop() {
  while (!stopping_) {
    if (!Readable(listener_, 50)) continue;
    const int socket = ::accept(listener_, nullptr, nullptr);
    if (socket < 0) continue;
    ++connections_;
    // Ended threads stay in the list until Stop joins them.
    workers_.emplace_back([this, socket] { Serve(socket); });
  }
}

void TerminalSim::Serve(int socket) {
  std::string pending;
  bool open = true;
  while (open && !stopping_) {
    if (!Readable(socket, 50)) continue;
    char buffer[4096];
    const auto n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    // TCP keeps no message borders: one recv may bring half a request or several, so complete ones
    // are taken off the front and the rest waits for more bytes.
    for (auto end = pending.find(kRequestEnd); open && end != std::string::npos; end = pending.find(kRequestEnd)) {
      const std::string request = pending.substr(0, end + kRequestEnd.size());
      pending.erase(0, request.size());
      open = Answer(socket, request);
    }
  }
  // Leftover bytes count against the client only if it ended the connection itself, not after
  // Stop, a scripted close or a failed send.
  if (open && !stopping_ && !pending.empty()) {
    NoteMismatch("a request without its end (\"}\", NUL, CR LF): " + std::to_string(pending.size()) + " bytes");
  }
  ::close(socket);
}

// False when the connection is to be closed.
bool TerminalSim::Answer(int socket, const std::string& request) {
  const std::string kind = RequestKind(request);
  const std::string mismatch = CheckRequest(request);
  // A faulty request is noted but still recorded and answered.
  if (!mismatch.empty()) NoteMismatch(mismatch);
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    kinds_.push_back(kind);
    handler = onRequest_;
  }
  received_.notify_all();
  if (handler) handler(kind);
  // Picked after the handler has run, so a handler can call Script to set the reply to this very
  // request. An unscripted kind gets an empty Reply: nothing is sent and the connection stays
  // open.
  const Reply reply = NextReply(kind);
  Pause(reply.delayMs);
  const std::vector<std::string> writes = Writes(reply);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (i > 0) Pause(reply.gapMs);
    // Checked before each write, so Stop cuts a long reply short between pieces.
    if (stopping_ || !SendAll(socket, writes[i])) return false;
  }
  return !reply.closeAfter;
}

Reply TerminalSim::NextReply(const std::string& kind) {
  std::lock_guard lock(mutex_);
  const auto found = script_.find(kind);
  if (found == script_.end() || found->second.empty()) return {};
  std::size_t& used = used_[kind];
  // With three replies, successive requests get indexes 0, 1, 2, 2 and so on; the count is per
  // kind and shared by all connections. The reply is returned as a copy because Script may replace
  // the list once the lock is gone.
  const Reply& reply = found->second[std::min(used, found->second.size() - 1)];
  ++used;
  return reply;
}

}  // namespace termsim
