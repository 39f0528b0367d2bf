// One WebSocket connection of a browser: a read loop with a size limit and
// an outgoing queue with one write in flight, all on the connection's strand.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace webui {

class WsConnection : public std::enable_shared_from_this<WsConnection> {
 public:
  using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

  WsConnection(Stream stream, std::size_t maxMessage);
  std::uint64_t Id() const { return id_; }
  // Called on the connection's strand.
  std::function<void(std::string)> onMessage;
  std::function<void()> onClosed;
  void Start();
  // Any thread.
  void Send(std::string text);
  void Close(const std::string& reason);

 private:
  void DoRead();
  void OnRead(boost::beast::error_code ec, std::size_t bytes);
  void DoWrite();
  void OnWrite(boost::beast::error_code ec, std::size_t bytes);
  void Finish();

  Stream ws_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> out_;
  std::size_t outBytes_ = 0;
  bool closing_ = false, finished_ = false;
  std::uint64_t id_;
};

}  // namespace webui
