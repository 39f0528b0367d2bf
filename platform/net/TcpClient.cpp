#include "platform/net/TcpClient.h"

#include <sys/socket.h>

#include <boost/asio.hpp>
#include <chrono>

namespace net {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

struct TcpClient::Impl {
  asio::io_context io;
  tcp::socket socket{io};
  bool peerClosed = false;

  // Runs the queued asynchronous work for at most ms; when the time runs
  // out, cancel() aborts it and its handlers run before this returns.
  void RunWithDeadline(int ms, const std::function<void()>& cancel) {
    io.restart();
    io.run_for(std::chrono::milliseconds(ms < 0 ? 0 : ms));
    if (io.stopped()) return;
    cancel();
    io.restart();
    io.run();
  }

  void Close() {
    error_code ignored;
    if (socket.is_open()) socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    peerClosed = false;
  }

  // A zero-length peek tells a peer's orderly close apart from silence.
  bool PeerHasClosed() const {
    if (peerClosed) return true;
    char probe;
    auto n = ::recv(const_cast<tcp::socket&>(socket).native_handle(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0;
  }
};

TcpClient::TcpClient() : impl_(std::make_unique<Impl>()) {}

TcpClient::~TcpClient() { impl_->Close(); }

void TcpClient::Connect() {
  if (Connected()) return;
  impl_->Close();
  input_.clear();
  // The resolver would take an empty host for this machine.
  if (Host.empty()) throw NetError("No host to connect to.");
  error_code result = asio::error::would_block;
  bool timedOut = false;
  tcp::resolver resolver(impl_->io);
  resolver.async_resolve(Host, std::to_string(Port), [&](error_code ec, tcp::resolver::results_type found) {
    if (timedOut) return;
    if (ec) {
      result = ec;
      return;
    }
    asio::async_connect(impl_->socket, found, [&](error_code connectEc, const tcp::endpoint&) { result = connectEc; });
  });
  impl_->RunWithDeadline(ConnectTimeoutMs, [&] {
    timedOut = true;
    resolver.cancel();
    error_code ignored;
    impl_->socket.close(ignored);
  });
  if (timedOut || result) {
    impl_->Close();
    throw NetError(timedOut ? std::string("Connect timed out.") : result.message());
  }
  if (OnConnected) OnConnected();
}

bool TcpClient::Connected() const { return impl_->socket.is_open() && !impl_->PeerHasClosed(); }

void TcpClient::Disconnect() {
  if (!impl_->socket.is_open()) return;
  impl_->Close();
  input_.clear();
  if (OnDisconnected) OnDisconnected();
}

void TcpClient::WriteLine(const std::string& text) {
  if (!impl_->socket.is_open()) throw NetError("Not connected.");
  const std::string line = text + "\r\n";
  error_code result = asio::error::would_block;
  bool timedOut = false;
  asio::async_write(impl_->socket, asio::buffer(line), [&](error_code ec, std::size_t) { result = ec; });
  // Closing, not cancelling: a write goes out in several steps, and a
  // cancel that falls between two of them would leave the next one waiting.
  impl_->RunWithDeadline(WriteTimeoutMs, [&] {
    timedOut = true;
    error_code ignored;
    impl_->socket.close(ignored);
  });
  if (timedOut && result) {
    // Part of the line may have gone out: the peer could not tell where
    // the next one starts, so the connection is done.
    impl_->Close();
    input_.clear();
    throw NetError("Write timed out.");
  }
  if (result) throw NetError(result.message());
}

bool TcpClient::InputBufferIsEmpty() const { return input_.empty(); }

bool TcpClient::WaitForData(int timeoutMs) {
  if (!impl_->socket.is_open()) throw NetError("Not connected.");
  if (impl_->peerClosed) throw NetError("Connection closed by the peer.");
  char buffer[4096];
  std::size_t received = 0;
  error_code result = asio::error::would_block;
  impl_->socket.async_read_some(asio::buffer(buffer), [&](error_code ec, std::size_t n) {
    result = ec;
    received = n;
  });
  impl_->RunWithDeadline(timeoutMs < 0 ? ReadTimeoutMs : timeoutMs, [&] {
    error_code ignored;
    impl_->socket.cancel(ignored);
  });
  input_.append(buffer, received);
  if (result == asio::error::eof) {
    impl_->peerClosed = true;
    if (received == 0) throw NetError("Connection closed by the peer.");
  } else if (result && result != asio::error::operation_aborted) {
    throw NetError(result.message());
  }
  return received > 0;
}

std::string TcpClient::ExtractInputBuffer() {
  std::string taken;
  taken.swap(input_);
  return taken;
}

}  // namespace net
