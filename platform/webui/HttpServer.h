// The network side: one acceptor, a small pool of I/O threads, HTTP
// connections with limits, and WebSocket connections handed to the engine
// after their handshake. It knows nothing of sessions or forms.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/webui/ServerModule.h"

namespace webui {

class WsConnection;

struct HttpRequestInfo {
  std::string method;
  std::string target;
  std::string cookie;
  std::string userAgent;
  std::string remoteAddress;
};

struct HttpReply {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpHandlers {
  std::function<HttpReply(const HttpRequestInfo&)> onRequest;
  // A WebSocket is open on a target starting with "/ws".
  std::function<void(std::shared_ptr<WsConnection>, const HttpRequestInfo&)> onSocket;
};

class HttpServer {
 public:
  HttpServer(HttpHandlers handlers, ServerLimits limits);
  ~HttpServer();
  // Binds and starts accepting; throws webui::Error when the port cannot be opened.
  void Listen(const std::string& address, int port);
  int Port() const;
  // Stops accepting new connections; open ones keep working.
  void StopAccepting();
  // Stops accepting, closes the connections and joins the I/O threads.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace webui
