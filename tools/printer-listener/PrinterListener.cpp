/*
 * Plays a network printer on a loopback port for tests. A background thread accepts one connection
 * at a time, reads it to its end and adds the bytes to the job list under the mutex. Test code
 * waits on the condition variable or takes copies of the list.
 */
#include "tools/printer-listener/PrinterListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace printtest {

PrinterListener::PrinterListener() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Port 0 in the address lets the system choose a free port, and getsockname reads back which one
  // it was.
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    // The destructor does not run when a constructor throws, so the socket is closed by hand
    // first.
    throw std::runtime_error("cannot listen on a loopback port");
  }
  port_ = ntohs(addr.sin_port);
  // The thread starts last because its loop uses the listening socket at once.
  thread_ = std::thread([this] { acceptLoop(); });
}

PrinterListener::~PrinterListener() {
  // The flag is set before the socket is shut down, so the loop sees it when it wakes. The socket
  // is closed only after the join, when the thread no longer uses it.
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  thread_.join();
  ::close(listenFd_);
}

void PrinterListener::acceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 100 ms limit brings the loop back to the stop flag even when nobody connects.
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    receive(fd);  // one job at a time, as a simple printer does
  }
}

void PrinterListener::receive(int fd) {
  std::string data;
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;  // a sender that stalls ends its job
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, std::size_t(n));
  }
  ::close(fd);
  if (data.empty()) return;  // status probes carry no job
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(data));
  arrived_.notify_all();
}

std::vector<std::string> PrinterListener::waitForJobs(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // On a timeout the list may be shorter than asked for, so callers must check its size.
  arrived_.wait_for(lock, timeout, [&] { return jobs_.size() >= count; });
  return jobs_;
}

std::vector<std::string> PrinterListener::jobs() {
  std::lock_guard lock(mutex_);
  return jobs_;
}

void PrinterListener::clear() {
  std::lock_guard lock(mutex_);
  jobs_.clear();
}

}  // namespace printtest
