#pragma once
// A fake network printer: listens on a loopback port the way a printer's raw
// socket does and keeps the bytes of every connection as one job.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace printtest {

class PrinterListener {
 public:
  PrinterListener();  // listens on 127.0.0.1 on a free port; throws std::runtime_error
  ~PrinterListener();
  PrinterListener(const PrinterListener&) = delete;
  PrinterListener& operator=(const PrinterListener&) = delete;

  int port() const { return port_; }
  // Waits until at least `count` jobs arrived or the time is up; returns all jobs so far.
  std::vector<std::string> waitForJobs(std::size_t count, std::chrono::milliseconds timeout);
  std::vector<std::string> jobs();
  void clear();

 private:
  void acceptLoop();
  void receive(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> jobs_;
  std::thread thread_;
};

}  // namespace printtest
