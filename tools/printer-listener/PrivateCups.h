#pragma once
// A private cupsd for tests and benchmarks: its own configuration, spool and
// port in a temporary folder, started on construction and stopped (and
// removed) on destruction, so nothing touches the machine's own printing.
#include <sys/types.h>

#include <string>
#include <vector>

namespace printtest {

class PrivateCups {
 public:
  PrivateCups();  // throws std::runtime_error when cupsd does not come up in time
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // "127.0.0.1:PORT", for CUPS_SERVER or cupsSetServer.
  std::string server() const;
  // Queues whose device is the raw socket of a listener on 127.0.0.1:port.
  void addRawQueue(const std::string& name, int port);
  void addPdfQueue(const std::string& name, int port);  // a driver that takes PDF as it is
  void stop();                                          // stops cupsd early (the spooler is then "down")
  bool running() const { return pid_ > 0; }
  const std::string& folder() const { return dir_; }
  std::string errorLog() const;

 private:
  void writeConfig();
  void start();
  void lpadmin(const std::vector<std::string>& args);

  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Points this thread's printing at `server` (libcups keeps the spooler per
// thread) until the object goes; then CUPS_SERVER counts again. Lets one test
// use a spooler of its own without touching the others'.
class ThreadSpooler {
 public:
  explicit ThreadSpooler(const std::string& server);
  ~ThreadSpooler();
  ThreadSpooler(const ThreadSpooler&) = delete;
  ThreadSpooler& operator=(const ThreadSpooler&) = delete;
};

}  // namespace printtest
