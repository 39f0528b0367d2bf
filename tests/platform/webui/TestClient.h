// A small blocking HTTP and WebSocket client for the server tests.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace webuitest {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Reply {
  int status = 0;
  std::string body;
  std::string contentType;
  std::string cacheControl;
  std::string setCookie;
};

inline Reply HttpRequest(int port, http::verb verb, const std::string& target, const std::string& cookie = {},
                         const std::string& userAgent = "test") {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  http::request<http::empty_body> req(verb, target, 11);
  req.set(http::field::host, "localhost");
  req.set(http::field::user_agent, userAgent);
  if (!cookie.empty()) req.set(http::field::cookie, cookie);
  http::write(stream, req);
  beast::flat_buffer buf;
  http::response_parser<http::string_body> parser;
  parser.skip(verb == http::verb::head);  // a HEAD answer has no body to read
  http::read(stream, buf, parser);
  auto res = parser.release();
  beast::error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return {static_cast<int>(res.result_int()), res.body(), std::string(res[http::field::content_type]),
          std::string(res[http::field::cache_control]), std::string(res[http::field::set_cookie])};
}

inline Reply HttpGet(int port, const std::string& target, const std::string& cookie = {},
                     const std::string& userAgent = "test") {
  return HttpRequest(port, http::verb::get, target, cookie, userAgent);
}

// A browser tab's id: 32 hex digits, distinct per number.
inline std::string TabId(int n) {
  std::string digits = std::to_string(n);
  return std::string(32 - digits.size(), 'a') + digits;
}

// The cookie of a browser whose key the start page set: distinct per number.
inline std::string BrowserCookie(int n) { return "webui_browser=" + TabId(n); }

// The query of a WebSocket that joins: a page that starts (a new session,
// or the tab's own again), or with `instance` set a page that lost its
// connection and asks for its session back.
inline std::string JoinQuery(const std::string& tab, const std::string& session = {},
                             const std::string& instance = {}) {
  std::string q = "session=" + session + "&tab=" + tab;
  if (!instance.empty()) q += "&resume=1&instance=" + instance;
  return q;
}

class WsClient {
 public:
  // Opens "/ws?" + query (see JoinQuery); `from` binds the client to
  // another loopback address (another device).
  WsClient(int port, const std::string& query, const std::string& from = {}, const std::string& cookie = {})
      : ws_(ioc_) {
    auto& sock = beast::get_lowest_layer(ws_).socket();
    auto server = tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    sock.open(tcp::v4());
    if (!from.empty()) sock.bind(tcp::endpoint(asio::ip::make_address(from), 0));
    sock.connect(server);
    if (!cookie.empty())
      ws_.set_option(beast::websocket::stream_base::decorator(
          [cookie](beast::websocket::request_type& r) { r.set(http::field::cookie, cookie); }));
    ws_.handshake("localhost", "/ws?" + query);
  }
  // The first message of a join: the session's id and the server's
  // instance, or nothing when the join was refused (see Refused()).
  std::optional<nlohmann::json> Joined() {
    auto m = Next();
    if (m && m->value("t", "") == "session") return m;
    refusal_ = m;
    return std::nullopt;
  }
  // Joins and returns the session id (empty when refused).
  std::string SessionId() {
    auto m = Joined();
    return m ? m->value("id", "") : std::string();
  }
  const std::optional<nlohmann::json>& Refused() const { return refusal_; }
  void Send(const std::string& text) { ws_.write(asio::buffer(text)); }
  void Send(const nlohmann::json& j) { Send(j.dump()); }
  // The next message, or nothing when the connection closed or the wait ran
  // out (a read that waits too long closes the connection).
  std::optional<nlohmann::json> Next(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    beast::get_lowest_layer(ws_).expires_after(wait);
    beast::flat_buffer buf;
    beast::error_code ec;
    ws_.async_read(buf, [&ec](beast::error_code e, std::size_t) { ec = e; });
    ioc_.restart();
    ioc_.run();
    if (ec) {
      closed_ = ec == beast::websocket::error::closed;
      return std::nullopt;
    }
    return nlohmann::json::parse(beast::buffers_to_string(buf.data()));
  }
  // Reads messages until one satisfies the predicate.
  template <class P>
  std::optional<nlohmann::json> WaitFor(P pred, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      auto m = Next(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
      if (!m) return std::nullopt;
      if (pred(*m)) return m;
    }
    return std::nullopt;
  }
  bool Closed() const { return closed_; }
  beast::websocket::close_reason Reason() const { return ws_.reason(); }

 private:
  asio::io_context ioc_;
  beast::websocket::stream<beast::tcp_stream> ws_;
  bool closed_ = false;
  std::optional<nlohmann::json> refusal_;
};

}  // namespace webuitest
