/*
 * Drives net::TcpClient over real loopback sockets. Where a test needs a live connection, a peer
 * object listens on a port the system picked, the client connects, and only then does the peer
 * accept, all on one thread; this works because the kernel completes the handshake from the listen
 * queue. The test then sends, reads or closes on the peer's side and checks what the client
 * returns, throws or raises as events. Failures are expected as net::NetError, also when a connect
 * or a write runs into its time-out.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/TcpClient.h"

namespace {

// One loopback peer: accepts one connection and lets the test drive it.
class Peer {
 public:
  // The zeroed address leaves the port at 0, so bind takes a free one and getsockname reads back
  // which it was. Tests that run side by side therefore do not fight over a fixed number.
  Peer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Peer() {
    // socket_ is -1 when nothing was accepted or after Close(), so a descriptor is not closed
    // twice.
    if (socket_ >= 0) ::close(socket_);
    ::close(listener_);
  }
  int Port() const { return port_; }
  // Blocks until a connection is queued, so the client has to connect first. It overwrites
  // socket_, so a second round needs Close() before it.
  void Accept() { socket_ = ::accept(listener_, nullptr, nullptr); }
  // MSG_NOSIGNAL turns a send on a broken connection into an error return; the SIGPIPE raised
  // without it would end the whole test program.
  void Send(const std::string& bytes) { ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Close() {
    ::close(socket_);
    socket_ = -1;
  }
  // Reads until `count` bytes have come.
  std::string Receive(std::size_t count) {
    std::string bytes;
    char buffer[256];
    // TCP may deliver one write in pieces, hence the loop. The result can be longer than count, as
    // a whole buffer is appended, or shorter when the client closes or recv fails.
    while (bytes.size() < count) {
      const auto n = ::recv(socket_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int listener_ = -1;
  int socket_ = -1;
  int port_ = 0;
};

// A port that nobody listens on: bound, then closed again.
int ClosedPort() {
  // The return value is read before the peer is destroyed, so the listener is already closed when
  // the caller gets the number.
  Peer peer;
  return peer.Port();
}

void ConnectTo(net::TcpClient& client, Peer& peer) {
  client.Host = "127.0.0.1";
  client.Port = peer.Port();
  client.Connect();
  peer.Accept();
}

}  // namespace

TEST(TcpClient, RefusedConnectionThrowsTheSystemText) {
  net::TcpClient client;
  client.Host = "127.0.0.1";
  client.Port = ClosedPort();
  try {
    client.Connect();
    FAIL() << "connected to a closed port";
  } catch (const net::NetError& e) {
    EXPECT_STRNE(e.what(), "");
  }
  EXPECT_FALSE(client.Connected());
  // With no connection, writing and waiting must throw; a plain false from the wait would look
  // like a quiet line.
  EXPECT_THROW(client.WriteLine("x"), net::NetError);
  EXPECT_THROW(client.WaitForData(10), net::NetError);
}

TEST(TcpClient, ConnectGivesUpAfterItsTimeOut) {
  // A listener whose queue is full drops further connection requests, so
  // the next connect hears nothing at all.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::vector<std::unique_ptr<net::TcpClient>> queued;
  std::string failure;
  // How many connections the system still queues with a backlog of 0 is not assumed: up to 8
  // clients try, and the first failure ends the loop.
  for (int i = 0; i < 8 && failure.empty(); ++i) {
    auto client = std::make_unique<net::TcpClient>();
    client->Host = "127.0.0.1";
    client->Port = ntohs(address.sin_port);
    client->ConnectTimeoutMs = 300;
    try {
      client->Connect();
      queued.push_back(std::move(client));
    } catch (const net::NetError& e) {
      failure = e.what();
      EXPECT_FALSE(client->Connected());
    }
  }
  ::close(listener);
  // The text is still empty if all eight clients got through, so this check also fails when the
  // queue never filled up.
  EXPECT_EQ(failure, "Connect timed out.");
}

TEST(TcpClient, EmptyHostIsAConnectFailure) {
  // Not this machine's own address, even where a peer listens on the port.
  Peer peer;
  net::TcpClient client;
  client.Port = peer.Port();
  EXPECT_THROW(client.Connect(), net::NetError);
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, WritesALineAndGathersWhatArrives) {
  Peer peer;
  net::TcpClient client;
  int connected = 0;
  client.OnConnected = [&] { ++connected; };
  ConnectTo(client, peer);
  EXPECT_EQ(connected, 1);
  EXPECT_TRUE(client.Connected());

  // The length 3 is passed because the zero byte would otherwise end the string. The client must
  // send by size too: 3 bytes plus CR LF make the 5 read back.
  client.WriteLine(std::string("{\0}", 3));
  EXPECT_EQ(peer.Receive(5), std::string("{\0}\r\n", 5));

  EXPECT_TRUE(client.InputBufferIsEmpty());
  EXPECT_FALSE(client.WaitForData(50));  // nothing sent yet: the wait simply ends
  peer.Send("{\"a\":");
  // 5000 ms is an upper bound for slow machines; the wait returns as soon as something has
  // arrived.
  EXPECT_TRUE(client.WaitForData(5000));
  EXPECT_FALSE(client.InputBufferIsEmpty());
  EXPECT_EQ(client.ExtractInputBuffer(), "{\"a\":");
  EXPECT_TRUE(client.InputBufferIsEmpty());
}

TEST(TcpClient, PeerCloseEndsTheConnectionAfterTheLastData) {
  Peer peer;
  net::TcpClient client;
  ConnectTo(client, peer);
  peer.Send("last");
  peer.Close();
  // The four bytes may come in several pieces, so they are gathered first. Data sent before the
  // close must still be delivered, and the wait after it reports the end by throwing.
  std::string received;
  while (received.size() < 4 && client.WaitForData(5000)) received += client.ExtractInputBuffer();
  EXPECT_EQ(received, "last");
  EXPECT_THROW(client.WaitForData(5000), net::NetError);
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, DisconnectRaisesItsEventOnlyWhenOpen) {
  Peer peer;
  net::TcpClient client;
  int disconnected = 0;
  client.OnDisconnected = [&] { ++disconnected; };
  // A client that was never connected has nothing to report, and of the two calls after the
  // connect just the first may raise the event.
  client.Disconnect();
  EXPECT_EQ(disconnected, 0);
  ConnectTo(client, peer);
  client.Disconnect();
  client.Disconnect();
  EXPECT_EQ(disconnected, 1);
  EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, ReconnectsAfterDisconnect) {
  Peer peer;
  net::TcpClient client;
  ConnectTo(client, peer);
  client.Disconnect();
  // Closes the first accepted socket, which the next accept would otherwise overwrite and leak.
  // The listener stays open, so the same port takes the second connection.
  peer.Close();
  ConnectTo(client, peer);
  client.WriteLine("again");
  EXPECT_EQ(peer.Receive(7), "again\r\n");
}

TEST(TcpClient, WriteToAPeerThatStopsReadingGivesUpAfterItsTimeOut) {
  Peer peer;
  net::TcpClient client;
  client.WriteTimeoutMs = 300;
  ConnectTo(client, peer);
  // Far more than the socket buffers of both ends hold: the write can only
  // end by its time-out, as the peer never reads.
  const std::string huge(16 * 1024 * 1024, 'x');
  // The write runs on a thread of its own so that a hang can be noticed: the client should give up
  // after 300 ms, the test waits up to 20 s. The outcome comes back as text, either "written" or
  // the error's message. The future's destructor waits for that thread, so a write that stays
  // blocked would also block the end of the test.
  auto written = std::async(std::launch::async, [&] {
    try {
      client.WriteLine(huge);
      return std::string("written");
    } catch (const net::NetError& e) {
      return std::string(e.what());
    }
  });
  const bool ended = written.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!ended) peer.Close();  // unblocks the write, so the test can end
  ASSERT_TRUE(ended) << "the write was still blocked after 20 s";
  EXPECT_EQ(written.get(), "Write timed out.");
  EXPECT_FALSE(client.Connected());
}
