/*
 * Accepts TCP connections and runs an asynchronous loop for each: read a request, answer it, read
 * the next, until an error, a time-out or a reply without keep-alive ends it. GET and HEAD go to
 * onRequest; an upgrade under "/ws" moves the socket into a WebSocket for onSocket. Pending
 * callbacks keep a connection alive, while its handlers and limits are references into Impl. The
 * handlers run on the I/O threads, so a slow one holds up a thread of the pool.
 */
#include "platform/webui/HttpServer.h"

#include <atomic>
#include <future>
#include <mutex>
#include <set>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/webui/Connection.h"
#include "platform/webui/Error.h"
#include "platform/webui/Failure.h"

namespace webui {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

std::string Header(const http::request<http::string_body>& req, http::field f) {
  auto it = req.find(f);
  return it == req.end() ? std::string() : std::string(it->value());
}

// One HTTP connection: reads requests with limits and a time-out, answers
// them, or hands the socket over to a WebSocket.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(tcp::socket socket, const HttpHandlers& handlers, const ServerLimits& limits)
      : stream_(std::move(socket)), handlers_(handlers), limits_(limits) {}

  void Start() {
    // The accept callback does not run on the connection's strand, so the first read is moved
    // there.
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->DoRead(); });
  }

 private:
  void DoRead() {
    // A parser serves one message, so each request gets a new one. The buffer is kept, because it
    // may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits_.maxHeaderBytes));
    parser_->body_limit(limits_.maxBodyBytes);
    // The deadline covers the reply's write as well, until the next DoRead renews it or Upgrade
    // lifts it.
    stream_.expires_after(std::chrono::seconds(limits_.readTimeoutSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpConnection::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t) {
    // The client closed between two requests, the normal end of a kept-alive connection.
    if (ec == http::error::end_of_stream) return Shutdown();
    if (ec == http::error::body_limit || ec == http::error::header_limit) {
      // The rest of the oversized request is still unread, so the connection cannot be used for
      // another one.
      return Reply(Plain(413, "Request too large"), false);
    }
    if (ec) return Shutdown();
    auto req = parser_->release();
    HttpRequestInfo info = Info(req);
    if (beast::websocket::is_upgrade(req)) return Upgrade(std::move(req), std::move(info));
    HttpReply reply;
    if (req.method() != http::verb::get && req.method() != http::verb::head) {
      reply = Plain(405, "Method not allowed");
    } else {
      try {
        reply = handlers_.onRequest(info);
      } catch (...) {
        // A throwing handler costs the client a 500 but not the connection; the logged target is
        // cut to 200 bytes.
        LogFailure("request " + info.target.substr(0, 200));
        reply = Plain(500, "Internal error");
      }
    }
    Reply(std::move(reply), req.keep_alive(), req.method() == http::verb::head, req.version());
  }

  HttpRequestInfo Info(const http::request<http::string_body>& req) {
    HttpRequestInfo info;
    info.method = std::string(req.method_string());
    info.target = std::string(req.target());
    info.cookie = Header(req, http::field::cookie);
    info.userAgent = Header(req, http::field::user_agent);
    beast::error_code ec;
    // The client may be gone by now; the address then stays empty.
    auto ep = stream_.socket().remote_endpoint(ec);
    if (!ec) {
      auto address = ep.address();
      // A v4 client on the dual-stack listener shows as its plain v4 address.
      if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
      info.remoteAddress = address.to_string();
    }
    return info;
  }

  static HttpReply Plain(int status, std::string text) {
    HttpReply r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::move(text);
    return r;
  }

  void Reply(HttpReply reply, bool keepAlive, bool head = false, unsigned version = 11) {
    // The message must live until the write has finished, so the callback shares its ownership.
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.status), version);
    res->set(http::field::server, "webui");
    res->set(http::field::content_type, reply.contentType);
    res->set("X-Content-Type-Options", "nosniff");
    for (auto& [k, v] : reply.headers) res->set(k, v);
    res->keep_alive(keepAlive);
    res->body() = std::move(reply.body);
    // The length is taken from the full body before HEAD drops it, so HEAD reports the same length
    // as GET.
    res->prepare_payload();
    if (head) res->body().clear();
    http::async_write(stream_, *res, [self = shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
      if (ec || !keepAlive) return self->Shutdown();
      self->DoRead();
    });
  }

  void Upgrade(http::request<http::string_body> req, HttpRequestInfo info) {
    // Searching backwards from position 0 is a prefix test: "/ws?a=1" passes, "/x/ws" does not.
    if (info.target.rfind("/ws", 0) != 0 || !handlers_.onSocket) return Reply(Plain(404, "Not found"), false);
    // The HTTP deadline must not carry over to a long-lived WebSocket.
    stream_.expires_never();
    auto ws = std::make_shared<WsConnection::Stream>(std::move(stream_));
    auto r = std::make_shared<http::request<http::string_body>>(std::move(req));
    // Copied because the callback below does not keep this connection alive, and its members may
    // be gone when the handshake ends.
    auto handlers = handlers_;
    auto limit = limits_.maxMessageBytes;
    ws->async_accept(*r, [ws, r, handlers, limit, info](beast::error_code ec) {
      if (ec) return;
      auto conn = std::make_shared<WsConnection>(std::move(*ws), limit);
      handlers.onSocket(conn, info);
    });
  }

  void Shutdown() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  const HttpHandlers& handlers_;
  const ServerLimits& limits_;
};

}  // namespace

// Member order matters, since destruction runs backwards: the acceptor goes before its io_context,
// and the io_context, with the callbacks it still holds, goes before the handlers and limits they
// refer to.
struct HttpServer::Impl {
  HttpHandlers handlers;
  ServerLimits limits;
  asio::io_context ioc;
  std::optional<tcp::acceptor> acceptor;
  std::vector<std::thread> threads;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  int port = 0;

  // An I/O thread's entry: a handler that throws is logged and the thread
  // goes back to work, so one bad connection cannot end the process.
  void RunIo() {
    for (;;) {
      try {
        ioc.run();
        // A normal return means the context was stopped or ran out of work; only an exception
        // leads to another round.
        return;
      } catch (...) {
        LogFailure("network thread");
      }
    }
  }

  void Accept() {
    // Each accepted socket gets its own strand, which keeps one connection's callbacks from
    // overlapping across threads.
    acceptor->async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket s) {
      // Closing the acceptor cancels the pending accept and ends the loop here; another error
      // skips just that connection.
      if (ec == asio::error::operation_aborted) return;
      if (!ec) std::make_shared<HttpConnection>(std::move(s), handlers, limits)->Start();
      if (acceptor && acceptor->is_open()) Accept();
    });
  }
};

HttpServer::HttpServer(HttpHandlers handlers, ServerLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->handlers = std::move(handlers);
  impl_->limits = limits;
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Listen(const std::string& address, int port) {
  beast::error_code ec;
  auto addr = address.empty() ? asio::ip::address(asio::ip::address_v6::any()) : asio::ip::make_address(address, ec);
  if (ec) throw Error("bad listen address " + address);
  tcp::endpoint ep(addr, static_cast<unsigned short>(port));
  tcp::acceptor acc(impl_->ioc);
  acc.open(ep.protocol(), ec);
  // An empty address means every IPv6 interface, and with v6_only off IPv4 clients reach it too.
  // The options must be set before bind, and after a first error the remaining steps are skipped.
  if (!ec && addr.is_v6()) acc.set_option(asio::ip::v6_only(false), ec);
  if (!ec) acc.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acc.bind(ep, ec);
  if (!ec) acc.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw Error("cannot listen on port " + std::to_string(port) + ": " + ec.message());
  // Read back from the socket, because port 0 lets the system choose one.
  impl_->port = acc.local_endpoint().port();
  impl_->acceptor.emplace(std::move(acc));
  // Keeps run() from returning while nothing is pending, as after StopAccepting with no connection
  // open.
  impl_->work.emplace(impl_->ioc.get_executor());
  impl_->Accept();
  int n = std::max(1, impl_->limits.ioThreads);
  for (int i = 0; i < n; ++i) impl_->threads.emplace_back([this] { impl_->RunIo(); });
}

int HttpServer::Port() const { return impl_->port; }

void HttpServer::StopAccepting() {
  if (!impl_ || !impl_->acceptor) return;
  std::promise<void> closed;
  asio::post(impl_->ioc, [this, &closed] {
    beast::error_code ec;
    impl_->acceptor->close(ec);
    closed.set_value();
  });
  // The close needs a free I/O thread, so call this from outside the pool.
  if (!impl_->threads.empty()) closed.get_future().wait();
}

void HttpServer::Stop() {
  if (!impl_) return;
  StopAccepting();
  // Once the threads are joined no callback runs any more, and only then is the acceptor dropped.
  // A second Stop, such as the destructor's, finds no acceptor and no threads.
  impl_->work.reset();
  impl_->ioc.stop();
  for (auto& t : impl_->threads)
    if (t.joinable()) t.join();
  impl_->threads.clear();
  impl_->acceptor.reset();
}

}  // namespace webui
