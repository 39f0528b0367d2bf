#pragma once

// A child process started from a program file, owned through a process
// handle (a pidfd) from its start until it is stopped, waited for or
// released. Releasing does not stop the child: it simply runs on.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace process {

// A child that could not be started (missing file, not a program, no access).
class Error : public std::runtime_error {
 public:
  Error(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  int Code() const { return code_; }  // the errno value

 private:
  int code_;
};

class ChildProcess {
 public:
  ChildProcess() = default;  // no child
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // releases, never stops

  // Starts `program` with no arguments, the caller's environment and current
  // folder, no descriptors but the standard three, in a session of its own
  // (so it outlives its starter and its terminal). Throws Error.
  static ChildProcess Start(const std::string& program);

  bool Known() const { return pidfd_ >= 0; }
  pid_t Id() const { return pid_; }  // 0 without a child

  // Posts the quit request (SIGTERM). False when the child has already
  // ended or none is known; that is no error.
  bool PostQuit();

  // Waits until the child ends, at most `limit`; without a limit, until it
  // ends. On its end the child is reaped, the handle closed and its wait
  // status returned; on time-out the child stays known.
  std::optional<int> WaitForExit(std::optional<std::chrono::milliseconds> limit = std::nullopt);

  // Ends the child for good (SIGKILL when it is still alive), reaps it and
  // closes the handle. Returns its wait status; nothing when none is known.
  std::optional<int> Terminate();

  // Closes the handle and forgets the child, which keeps running.
  void Release();

 private:
  ChildProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  int Reap();

  pid_t pid_ = 0;
  int pidfd_ = -1;
};

}  // namespace process
