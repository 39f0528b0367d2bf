// The real server program started from a folder laid out like an
// installation: a copy of the program, its settings and its log.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

namespace servertest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Binds a loopback socket to `port` (0: the kernel picks) and returns the
// port it got, or 0 when it could not bind.
inline int BindOnce(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(port);
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  return bound ? ntohs(address.sin_port) : 0;
}

// The first port the kernel hands to outgoing connections.
inline int EphemeralPortsStart() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int first = 32768;
  range >> first;
  return first;
}

// A loopback port nobody listens on at the moment of asking. It is drawn
// below the kernel's ephemeral range: tests running beside this one open
// thousands of client connections, whose local ports come from that range,
// and one of them could take a port picked there before our server binds it.
// Only where that range leaves too little room below it does the kernel pick.
inline int FreePort() {
  constexpr int kLowest = 10000;
  const int below = EphemeralPortsStart();
  if (below - kLowest >= 1000) {
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> pick(kLowest, below - 1);
    for (int attempt = 0; attempt < 1000; ++attempt)
      if (const int port = BindOnce(pick(random))) return port;
  }
  return BindOnce(0);
}

inline int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

// An installation folder with a copy of the program, its settings and log.
class Installation {
 public:
  explicit Installation(const std::string& program = QX_TABLET)
      : dir_(fs::temp_directory_path() /
             ("qx-start-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
    fs::create_directories(dir_);
    fs::copy_file(program, dir_ / "qx_tablet");
  }
  ~Installation() {
    Stop();
    fs::remove_all(dir_);
  }
  void WriteFile(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  void Start() {
    const std::string program = (dir_ / "qx_tablet").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + program);
  }
  // True once the port accepts connections (within 15 s), false when the
  // program ended first.
  bool WaitListening(int port) {
    for (auto deadline = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < deadline;) {
      if (const int fd = Connect(port); fd >= 0) {
        ::close(fd);
        return true;
      }
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitStatus_ = status;
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Exit code after the quit signal (or after the program ended by itself).
  int Stop(int signal = SIGTERM) {
    if (pid_ > 0) {
      ::kill(pid_, signal);
      ::waitpid(pid_, &exitStatus_, 0);
      pid_ = -1;
    }
    return WIFEXITED(exitStatus_) ? WEXITSTATUS(exitStatus_) : 128 + WTERMSIG(exitStatus_);
  }
  int WaitExit() {
    if (pid_ > 0) {
      ::waitpid(pid_, &exitStatus_, 0);
      pid_ = -1;
    }
    return WIFEXITED(exitStatus_) ? WEXITSTATUS(exitStatus_) : 128 + WTERMSIG(exitStatus_);
  }
  std::string Log() const { return ReadAll(dir_ / "qx_tablet.log"); }
  std::string Stderr() const { return ReadAll(dir_ / "stderr.txt"); }
  std::string Dir() const { return dir_.string() + "/"; }
  pid_t Pid() const { return pid_; }

 private:
  static inline int counter_ = 0;
  fs::path dir_;
  pid_t pid_ = -1;
  int exitStatus_ = 0;
};

}  // namespace servertest
