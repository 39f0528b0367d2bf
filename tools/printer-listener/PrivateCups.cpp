/*
 * Runs a private cupsd for tests, with its own folder, port and settings, apart from the system's
 * print service. The constructor makes the folder, picks a port, writes the configuration and
 * returns only when the server accepts connections; the destructor stops the server and deletes
 * the folder. Queues are added by running lpadmin against that server, and they send to a loopback
 * port. ThreadSpooler points the CUPS calls of the current thread at a given server.
 */
#include "tools/printer-listener/PrivateCups.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves the declaration of this variable to the program; it passes the caller's environment
// on to the child.
extern char** environ;

namespace printtest {
namespace {

namespace fs = std::filesystem;

// Binding to port 0 makes the system pick a free port. Closing the socket gives the number back,
// so that cupsd can listen on it.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// A successful connect shows that a server is listening; nothing is sent.
bool answers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// cupsd and lpadmin live in /usr/sbin, which an ordinary user's PATH may lack.
std::string program(const std::string& name) {
  std::string sbin = "/usr/sbin/" + name;
  return ::access(sbin.c_str(), X_OK) == 0 ? sbin : name;
}

// The arguments are taken by value because the first is replaced by its full path and argv points
// into these strings, which must live until the process has started.
pid_t spawn(std::vector<std::string> args) {
  args[0] = program(args[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // The argument list of a new process must end with a null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both output streams are thrown away, so messages for a failure come from the server's error
  // log instead.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // A name without a slash is looked up in PATH, while the /usr/sbin path from program is used as
  // it is. The error comes back as the return value and not in errno.
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

// The smallest driver description for a printer that takes PDF as it is.
constexpr const char* kPdfPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VELPDF.PPD"
*Manufacturer: "Velmora"
*Product: "(Receipt PDF Printer)"
*ModelName: "Velmora receipt PDF printer"
*ShortNickName: "Velmora receipt PDF"
*NickName: "Velmora receipt PDF printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Roll80
*PageSize Roll80/80 mm roll: "<</PageSize[227 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: Roll80
*ImageableArea Roll80/80 mm roll: "0 0 227 842"
*DefaultPaperDimension: Roll80
*PaperDimension Roll80/80 mm roll: "227 842"
)PPD";

}  // namespace

PrivateCups::PrivateCups() {
  char templ[] = "/tmp/velmora-cups-XXXXXX";
  if (!mkdtemp(templ)) throw std::runtime_error("cannot create a folder for cupsd");
  dir_ = templ;
  // The filters and back-ends run as an unprivileged user and must reach the spool.
  ::chmod(dir_.c_str(), 0755);
  port_ = freePort();
  writeConfig();
  start();
}

// The server must be gone before its folder is deleted, as it keeps its spool and logs there.
PrivateCups::~PrivateCups() {
  stop();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string PrivateCups::server() const { return "127.0.0.1:" + std::to_string(port_); }

void PrivateCups::writeConfig() {
  // The mode is set in a separate call because the process umask would cut it down at creation.
  // With 01777 each user can write here but, thanks to the sticky bit, cannot delete the files of
  // others.
  for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "ppd"}) {
    fs::create_directories(dir_ + "/" + sub);
    ::chmod((dir_ + "/" + sub).c_str(), 01777);
  }
  // The server listens on loopback only and asks for no login, so lpadmin can add queues without a
  // password. The retry interval of one second keeps a test from waiting long when a printer does
  // not answer at first.
  std::ofstream(dir_ + "/cupsd.conf") << "Listen 127.0.0.1:" << port_ << "\n"
                                      << "LogLevel warn\n"
                                      << "WebInterface No\n"
                                      << "Browsing No\n"
                                      << "BrowseLocalProtocols none\n"
                                      << "DefaultAuthType None\n"
                                      << "JobRetryInterval 1\n"
                                      << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                      << "</Policy>\n";
  // Every path lies under the private folder, so the system's own spool, cache and logs are not
  // touched. ServerRoot is the folder itself.
  std::ofstream(dir_ + "/cups-files.conf") << "ServerRoot " << dir_ << "\n"
                                           << "RequestRoot " << dir_ << "/spool\n"
                                           << "TempDir " << dir_ << "/spool/tmp\n"
                                           << "CacheDir " << dir_ << "/cache\n"
                                           << "StateDir " << dir_ << "/state\n"
                                           << "ErrorLog " << dir_ << "/log/error_log\n"
                                           << "AccessLog " << dir_ << "/log/access_log\n"
                                           << "PageLog " << dir_ << "/log/page_log\n"
                                           << "FileDevice No\n"
                                           << "Sandboxing Relaxed\n";
  std::ofstream(dir_ + "/velmora-pdf.ppd") << kPdfPpd;
}

void PrivateCups::start() {
  // With -f cupsd stays in the foreground and remains our child, so pid_ is the server itself and
  // can be waited for and signalled.
  pid_ = spawn({"cupsd", "-f", "-c", dir_ + "/cupsd.conf", "-s", dir_ + "/cups-files.conf"});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!answers(port_)) {
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child runs and its id once it has ended. The child
    // is then reaped, so pid_ is cleared to keep stop from signalling a number that may belong to
    // another process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("cupsd ended at start: " + errorLog());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // The constructor is still running here, so the destructor will not stop the server if this
      // throws.
      stop();
      throw std::runtime_error("cupsd did not answer in time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void PrivateCups::stop() {
  // This makes a second call do nothing. It also guards kill, for which 0 and -1 mean whole groups
  // of processes and not one.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // The server gets ten seconds to end after SIGTERM and is then killed. The waitpid after SIGKILL
  // blocks, so no zombie is left.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
}

// The -h option sends the command to the private server and not to the system's. Callers must pass
// at least two arguments, with the queue name second, because the error message quotes it.
void PrivateCups::lpadmin(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"lpadmin", "-h", server()};
  all.insert(all.end(), args.begin(), args.end());
  pid_t pid = spawn(all);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code, so that case is tested first and counts as a
  // failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("lpadmin " + args.at(1) + " failed: " + errorLog());
}

void PrivateCups::addRawQueue(const std::string& name, int port) {
  // The raw model sends a job's bytes on unchanged. After -p, -E enables the queue and lets it
  // accept jobs; before it, the same option would ask for encryption.
  lpadmin({"-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(port), "-m", "raw"});
}

// The driver description written by writeConfig declares that the printer takes PDF as it is. Its
// one paper size is 227 points wide, which is 80 mm.
void PrivateCups::addPdfQueue(const std::string& name, int port) {
  lpadmin({"-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(port), "-P", dir_ + "/velmora-pdf.ppd"});
}

std::string PrivateCups::errorLog() const {
  // If the log does not exist yet, the result is an empty string.
  std::ifstream in(dir_ + "/log/error_log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// cupsSetServer applies to the calling thread only, so the object must be created and destroyed on
// the thread that prints.
ThreadSpooler::ThreadSpooler(const std::string& server) { cupsSetServer(server.c_str()); }
// A null name brings back the default server for this thread, not one set earlier by other code.
ThreadSpooler::~ThreadSpooler() { cupsSetServer(nullptr); }

}  // namespace printtest
