#include "platform/process/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace process {

namespace {

// Spawn attributes and file actions released on every path out of Start.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;

  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    // A fresh signal state: the starter's blocked or ignored signals (a GUI
    // toolkit may hold some) must not stop the child hearing its quit request.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    // Only the standard three descriptors pass; nothing else is inherited.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Called through syscall(): this C library's header declares the wrappers
// without C linkage, so C++ cannot link them.
int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool PidfdSignal(int pidfd, int signal) { return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0; }

bool Ended(int pidfd) {
  pollfd entry{pidfd, POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), pidfd_(std::exchange(other.pidfd_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Release();
    pid_ = std::exchange(other.pid_, 0);
    pidfd_ = std::exchange(other.pidfd_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() { Release(); }

ChildProcess ChildProcess::Start(const std::string& program) {
  SpawnSetup setup;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  if (const int error = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv, environ)) {
    throw Error("cannot start " + program + ": " + std::strerror(error), error);
  }
  const int pidfd = PidfdOpen(pid);
  if (pidfd < 0) {
    // Without a handle the child could never be stopped safely.
    const int error = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    throw Error("cannot hold " + program + ": " + std::strerror(error), error);
  }
  return ChildProcess(pid, pidfd);
}

bool ChildProcess::PostQuit() {
  if (!Known() || Ended(pidfd_)) return false;
  return PidfdSignal(pidfd_, SIGTERM);
}

std::optional<int> ChildProcess::WaitForExit(std::optional<std::chrono::milliseconds> limit) {
  if (!Known()) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit.value_or(std::chrono::milliseconds(0));
  for (;;) {
    int timeout = -1;
    if (limit) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    pollfd entry{pidfd_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, timeout);
    if (ready > 0) return Reap();
    if (ready == 0 || errno != EINTR) return std::nullopt;
  }
}

std::optional<int> ChildProcess::Terminate() {
  if (!Known()) return std::nullopt;
  if (!Ended(pidfd_)) PidfdSignal(pidfd_, SIGKILL);
  return Reap();
}

void ChildProcess::Release() {
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
  pid_ = 0;
}

int ChildProcess::Reap() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  Release();
  return status;
}

}  // namespace process
