// A TCP client for short request/answer exchanges with a device on the
// network. Every call blocks the calling thread, but never longer than its
// time-out, so a caller can interleave its own work between short waits.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace net {

// Any failure of the network layer; what() is the operating system's text.
class NetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TcpClient {
 public:
  TcpClient();
  ~TcpClient();  // closes without raising OnDisconnected
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  std::string Host;
  int Port = 0;
  int ConnectTimeoutMs = 10000;  // resolving and connecting together
  int ReadTimeoutMs = 10000;     // default slice of WaitForData
  int WriteTimeoutMs = 10000;    // a peer that stops reading cannot hold a write longer
  std::function<void()> OnConnected;
  std::function<void()> OnDisconnected;

  // Throws NetError when the host cannot be reached within the time-out, or
  // when no host is given.
  void Connect();
  // True while the socket is open and the peer has not closed its side.
  bool Connected() const;
  // Closes the socket (a no-op when closed); raises OnDisconnected when it
  // was open. Data not yet taken from the input buffer is dropped.
  void Disconnect();

  // Writes the text followed by CR LF; throws NetError. A write that has not
  // gone out within WriteTimeoutMs closes the connection (without
  // OnDisconnected) and throws.
  void WriteLine(const std::string& text);

  bool InputBufferIsEmpty() const;
  // Waits up to timeoutMs (ReadTimeoutMs when negative) for data and moves
  // what arrived into the input buffer; true when something arrived. Throws
  // NetError when not connected, on a network failure, or when the peer
  // has closed the connection and nothing is left to read.
  bool WaitForData(int timeoutMs = -1);
  // Takes the whole input buffer.
  std::string ExtractInputBuffer();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string input_;
};

}  // namespace net
