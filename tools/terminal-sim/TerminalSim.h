// A card terminal stand-in: listens on 127.0.0.1, reads the client's
// requests (each ends with "}", NUL, CR LF), checks each byte for byte
// against the protocol and answers it with the next scripted reply for its
// kind. A reply may come late, in chunks, broken, or
// be followed by closing the connection. Every connection runs on its own
// thread; the simulator keeps what it received for the test to look at.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <thread>
#include <vector>

namespace termsim {

struct Reply {
  std::vector<std::string> chunks;  // sent one after the other; none: silence
  int delayMs = 0;                  // before the first chunk
  int gapMs = 0;                    // between chunks
  bool closeAfter = false;          // close the connection after sending
  // Above 1: the chunks joined and cut into this many writes of about equal
  // size, gapMs apart, the way a slow link trickles a message in.
  int pieces = 0;
};

class TerminalSim {
 public:
  // Listens on the given port, or on a free one for 0; throws
  // std::runtime_error when it cannot.
  explicit TerminalSim(int port = 0);
  ~TerminalSim();
  TerminalSim(const TerminalSim&) = delete;
  TerminalSim& operator=(const TerminalSim&) = delete;

  int Port() const { return port_; }

  // Replies to successive requests of a kind: the request's "method", or
  // its "msgType" for a "ServiceMessage". The last reply repeats.
  void Script(const std::string& kind, std::vector<Reply> replies);
  // The same from JSON: {"kind": [{"chunks": [text or object, ...],
  // "delayMs": 0, "gapMs": 0, "pieces": 0, "close": false}, ...], ...}; an
  // object chunk is sent as a terminal message (see Message), an array chunk
  // as its messages one after the other in a single write.
  void LoadScript(const nlohmann::json& script);
  // Called on the connection's thread for every request, before its reply.
  void SetOnRequest(std::function<void(const std::string& kind)> handler);

  std::vector<std::string> Requests() const;  // raw bytes, CR LF included
  std::vector<std::string> Kinds() const;
  // Every request that was not exactly what the protocol prescribes, and
  // every connection that closed in the middle of a request: what was
  // wrong. A test that sees any has found a fault of the client.
  std::vector<std::string> Mismatches() const;
  // Called on the connection's thread for every mismatch.
  void SetOnMismatch(std::function<void(const std::string& what)> handler);
  int Connections() const { return connections_.load(); }
  // Waits until count requests have come in (a client's last message may
  // still be on its way when the client returns); false on time-out.
  bool WaitForRequests(std::size_t count, int timeoutMs) const;

  void Stop();

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable received_;
  std::map<std::string, std::vector<Reply>> script_;
  std::map<std::string, std::size_t> used_;
  std::vector<std::string> requests_;
  std::vector<std::string> kinds_;
  std::vector<std::string> mismatches_;
  std::function<void(const std::string&)> onRequest_;
  std::function<void(const std::string&)> onMismatch_;
  std::thread acceptor_;
  std::vector<std::thread> workers_;

  void AcceptLoop();
  void Serve(int socket);
  bool Answer(int socket, const std::string& request);
  void NoteMismatch(const std::string& what);
  Reply NextReply(const std::string& kind);
};

}  // namespace termsim
