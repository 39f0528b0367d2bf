/*
 * Runs one browser's WebSocket: reads messages one at a time for onMessage and writes queued texts
 * in order. Send and Close post their work to the stream's executor, so the queue and flags are
 * touched there. Pending operations hold a shared pointer that keeps the connection alive until
 * their handlers run. Endings lead to Finish, which reports onClosed once.
 */
#include "platform/webui/Connection.h"

#include <atomic>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

namespace webui {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// A browser that does not read its batches is dropped rather than buffered
// without end; it reconnects and gets the whole screen.
constexpr std::size_t kMaxQueuedBytes = 8 * 1024 * 1024;

std::uint64_t NextConnectionId() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace

WsConnection::WsConnection(Stream stream, std::size_t maxMessage) : ws_(std::move(stream)), id_(NextConnectionId()) {
  ws_.read_message_max(maxMessage);
  auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
  // With pings on, a quiet browser that still answers stays connected; one that is silent for 90
  // seconds is dropped.
  timeouts.idle_timeout = std::chrono::seconds(90);
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.text(true);
}

void WsConnection::Start() {
  // Needs the object to be owned by a shared_ptr already, so this cannot move into the
  // constructor.
  boost::asio::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->DoRead(); });
}

void WsConnection::DoRead() {
  ws_.async_read(buffer_, beast::bind_front_handler(&WsConnection::OnRead, shared_from_this()));
}

void WsConnection::OnRead(beast::error_code ec, std::size_t) {
  if (ec) {
    if (ec == websocket::error::message_too_big && !closing_) {
      // Refuse clearly with the protocol's own close code; the session stays.
      closing_ = true;
      ws_.async_close(websocket::close_reason(websocket::close_code::too_big, "message too big"),
                      [self = shared_from_this()](beast::error_code) { self->Finish(); });
      return;
    }
    Finish();
    return;
  }
  std::string text = beast::buffers_to_string(buffer_.data());
  // Without this the next message would be appended to the one just read.
  buffer_.consume(buffer_.size());
  if (onMessage) onMessage(std::move(text));
  if (!finished_) DoRead();
}

void WsConnection::Send(std::string text) {
  boost::asio::post(ws_.get_executor(), [self = shared_from_this(), t = std::move(text)]() mutable {
    if (self->finished_ || self->closing_) return;
    self->outBytes_ += t.size();
    if (self->outBytes_ > kMaxQueuedBytes) {
      self->Close("too slow");
      return;
    }
    self->out_.push_back(std::move(t));
    // A size of 1 means that no write was in flight; otherwise OnWrite goes on with the queue.
    if (self->out_.size() == 1) self->DoWrite();
  });
}

void WsConnection::DoWrite() {
  // The buffer does not copy the text but refers to the front element, which push_back on a deque
  // leaves in place.
  ws_.async_write(boost::asio::buffer(out_.front()),
                  beast::bind_front_handler(&WsConnection::OnWrite, shared_from_this()));
}

void WsConnection::OnWrite(beast::error_code ec, std::size_t) {
  if (ec) {
    Finish();
    return;
  }
  outBytes_ -= out_.front().size();
  out_.pop_front();
  if (!out_.empty()) {
    DoWrite();
  } else if (closing_) {
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) { self->Finish(); });
  }
}

void WsConnection::Close(const std::string&) {
  boost::asio::post(ws_.get_executor(), [self = shared_from_this()] {
    if (self->closing_ || self->finished_) return;
    self->closing_ = true;
    // With texts still queued, the close waits until OnWrite has sent the last one.
    if (self->out_.empty())
      self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code) { self->Finish(); });
  });
}

void WsConnection::Finish() {
  // A failed read, a failed write and a completed close can each arrive here.
  if (finished_) return;
  finished_ = true;
  out_.clear();
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
  beast::get_lowest_layer(ws_).socket().close(ec);
  if (onClosed) onClosed();
  // Releases whatever the callbacks captured, which might otherwise keep the connection alive.
  onClosed = nullptr;
  onMessage = nullptr;
}

}  // namespace webui
