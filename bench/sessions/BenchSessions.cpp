// Sessions under load: N simulated devices (100, 500, 1000 by default) each
// open a session (page request, WebSocket, first screen) and then tap a
// button that changes a label, waiting for the answer each time.
//
// Prints, for each N: the server's resident memory per session (the server
// runs in a child process; its memory with no session is the baseline), and
// the percentiles of the tap latency (send to batch received) next to the
// transport's own round trip (a malformed message refused by the network
// thread, without the session thread), measured in the same run.
//
//   bench_sessions [taps-per-device=20] [N...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "bench/support/BenchSupport.h"
#include "platform/webui/WebUI.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using bench::Clock;
using bench::Ms;
using bench::Percentile;

namespace {

// --- the server side: a main form with a label and a button ------------------

class TBenchForm : public webui::Form {
 public:
  TBenchForm() {
    SetCaption("Bench");
    label_ = AddNamed<webui::Label>("Counter");
    label_->SetAlign(webui::Align::Top);
    auto* tap = AddNamed<webui::Button>("BTap");
    tap->SetAlign(webui::Align::Top);
    tap->SetCaption("Tap");
    // Counting up makes the caption differ on every click, so each tap has a change to send back,
    // and that is the batch Tap waits for.
    tap->OnClick = [this](webui::Control&) { label_->SetCaption(std::to_string(++count_)); };
  }

 private:
  webui::Label* label_;
  int count_ = 0;
};

// Body of the child process. It reports "ready" only after Start has returned, which is what
// StartServer blocks on, and the result of Run becomes the exit code.
int Serve(int port) {
  webui::ServerModule server;
  server.Port = port;
  server.BindAddress = "127.0.0.1";
  server.Limits.maxSessions = 100000;
  server.Limits.sessionsPerAddress = 100000;  // every device joins from loopback
  server.Limits.ioThreads = 4;
  server.Classes.mainForm = [] { return std::make_unique<TBenchForm>(); };
  server.Classes.mainFormType = typeid(TBenchForm);
  server.Start();
  std::printf("ready\n");
  // Stdout is a pipe here and therefore fully buffered; without the flush the parent would stay
  // blocked in read.
  std::fflush(stdout);
  return server.Run();
}

// --- the devices ----------------------------------------------------------------

struct Device {
  // The executor is a strand, so the handlers of one device never run at the same time although
  // four threads run the context.
  explicit Device(asio::any_io_executor ex) : ws(ex) {}
  websocket::stream<beast::tcp_stream> ws;
  // Empty until Open finds the button's id; Tap then puts it in its click message.
  std::string button;
};

// Shared by the coroutines of all devices. The mutex guards the two vectors, while failures is
// atomic and is raised without it.
struct Stats {
  std::mutex m;
  std::vector<double> taps, transport;
  std::atomic<int> failures{0};
};

// Finds the button's name, then searches backwards for the nearest id, so the id must come before
// the name in the same object. In {"id":"c12","name":"BTap"} the offset of 6 skips "id":" and
// keeps the c, giving c12. A message without the button gives an empty string, and Open reads on.
std::string ButtonId(const std::string& batch) {
  auto p = batch.find("\"name\":\"BTap\"");
  if (p == std::string::npos) return {};
  auto id = batch.rfind("\"id\":\"c", p);
  return batch.substr(id + 6, batch.find('"', id + 6) - id - 6);
}

asio::awaitable<std::string> ReadText(Device& d) {
  beast::flat_buffer buf;
  co_await d.ws.async_read(buf, asio::use_awaitable);
  co_return beast::buffers_to_string(buf.data());
}

asio::awaitable<void> Open(Device& d, tcp::endpoint server, Stats& stats) {
  try {
    co_await beast::get_lowest_layer(d.ws).async_connect(server, asio::use_awaitable);
    // Has to be set before the handshake, because the decorator edits the upgrade request that the
    // handshake sends.
    d.ws.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& r) { r.set(http::field::user_agent, "bench (Android 13; Mobile)"); }));
    // The session starts with the WebSocket; its first message names it.
    co_await d.ws.async_handshake("localhost", "/ws?session=&tab=", asio::use_awaitable);
    while (d.button.empty()) d.button = ButtonId(co_await ReadText(d));
  } catch (const std::exception&) {
    ++stats.failures;
  }
}

// Sends one message at a time and waits for its answer, so taps of one device never overlap.
// Samples stay local until the loop ends: a device that fails midway adds one failure and none of
// its timings.
asio::awaitable<void> Tap(Device& d, int taps, Stats& stats) {
  try {
    std::string click = nlohmann::json{{"t", "ev"}, {"id", d.button}, {"ev", "click"}}.dump();
    std::vector<double> mine, base;
    for (int i = 0; i < taps; ++i) {
      auto t0 = Clock::now();
      co_await d.ws.async_write(asio::buffer(click), asio::use_awaitable);
      // Other messages may arrive first; they are read and dropped, and their time counts towards
      // the tap.
      while ((co_await ReadText(d)).find("\"batch\"") == std::string::npos) {}
      mine.push_back(Ms(Clock::now() - t0));
      t0 = Clock::now();
      // The temporary string lives until the whole co_await expression ends, so the buffer stays
      // valid during the write.
      co_await d.ws.async_write(asio::buffer(std::string("x")), asio::use_awaitable);
      while ((co_await ReadText(d)).find("\"refused\"") == std::string::npos) {}
      base.push_back(Ms(Clock::now() - t0));
    }
    // Taken once per device after its last await, so the lock is never held across a suspension
    // and does not disturb the timings.
    std::lock_guard lock(stats.m);
    stats.taps.insert(stats.taps.end(), mine.begin(), mine.end());
    stats.transport.insert(stats.transport.end(), base.begin(), base.end());
  } catch (const std::exception&) {
    ++stats.failures;
  }
}

// Runs one coroutine per device on a pool of client threads until all end.
template <class Make>
void RunAll(asio::io_context& ioc, std::vector<std::unique_ptr<Device>>& devices, Make make) {
  // A detached coroutine drops its exception, so whatever make returns must count its own
  // failures, as Open and Tap do.
  for (auto& d : devices) asio::co_spawn(d->ws.get_executor(), make(*d), asio::detached);
  std::vector<std::thread> pool;
  for (int i = 0; i < 4; ++i) pool.emplace_back([&ioc] { ioc.run(); });
  for (auto& t : pool) t.join();
  // The context is stopped once its work runs out; without the restart, the next RunAll would
  // return at once and run nothing.
  ioc.restart();
}

struct Server {
  pid_t pid = -1;
  int port = 0;
};

// Starts this same program again with --serve, so the server's memory is measured apart from the
// devices' memory. A pid of -1 tells the caller that it failed.
Server StartServer() {
  Server s;
  s.port = bench::FreePort();
  int fds[2];
  if (pipe(fds) != 0) return s;
  s.pid = fork();
  if (s.pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    std::string port = std::to_string(s.port);
    execl("/proc/self/exe", "bench_sessions", "--serve", port.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    _exit(127);
  }
  // With the parent's write end closed, a child that dies early ends the pipe and read returns 0
  // instead of blocking forever.
  close(fds[1]);
  char buf[16] = {};
  if (read(fds[0], buf, sizeof buf - 1) <= 0) s.pid = -1;  // waits for "ready"
  close(fds[0]);
  return s;
}

// Waiting for the child reaps it and ensures that one level's server is gone before the next level
// starts.
void StopServer(Server& s) {
  kill(s.pid, SIGTERM);
  int status = 0;
  waitpid(s.pid, &status, 0);
}

// Each level gets a new server, so memory kept from a smaller level cannot raise the next
// baseline.
void RunLevel(int devicesWanted, int taps) {
  Server server = StartServer();
  if (server.pid < 0) {
    std::printf("server did not start\n");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  long baseKb = bench::RssKb(server.pid);
  asio::io_context ioc;
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.port));
  std::vector<std::unique_ptr<Device>> devices;
  for (int i = 0; i < devicesWanted; ++i) devices.push_back(std::make_unique<Device>(asio::make_strand(ioc)));
  Stats stats;
  auto t0 = Clock::now();
  RunAll(ioc, devices, [&](Device& d) { return Open(d, ep, stats); });
  double openMs = Ms(Clock::now() - t0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Read before the taps, so the figure covers open sessions that have not yet handled a click.
  long loadedKb = bench::RssKb(server.pid);
  RunAll(ioc, devices, [&](Device& d) { return Tap(d, taps, stats); });
  for (auto& d : devices) {
    beast::error_code ec;
    beast::get_lowest_layer(d->ws).socket().close(ec);
  }
  StopServer(server);

  // For example, 20000 KiB at baseline and 70000 KiB with 500 devices give 100.0 KiB each. The
  // divisor is the number requested, including devices that failed to open.
  double perSession = devicesWanted ? double(loadedKb - baseKb) / devicesWanted : 0;
  std::printf("devices %5d  open all %8.1f ms  failures %d\n", devicesWanted, openMs, stats.failures.load());
  std::printf("  server memory: baseline %ld KiB, with sessions %ld KiB, per session %.1f KiB\n", baseKb, loadedKb,
              perSession);
  std::printf("  tap latency ms       p50 %7.3f  p90 %7.3f  p99 %7.3f  max %7.3f  (%zu taps)\n",
              Percentile(stats.taps, 0.5), Percentile(stats.taps, 0.9), Percentile(stats.taps, 0.99),
              Percentile(stats.taps, 1.0), stats.taps.size());
  std::printf("  transport baseline   p50 %7.3f  p90 %7.3f  p99 %7.3f  max %7.3f\n", Percentile(stats.transport, 0.5),
              Percentile(stats.transport, 0.9), Percentile(stats.transport, 0.99), Percentile(stats.transport, 1.0));
  double base50 = Percentile(stats.transport, 0.5);
  std::printf("  ratio tap/transport p50 %.2f\n", base50 > 0 ? Percentile(stats.taps, 0.5) / base50 : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--serve") return Serve(std::stoi(argv[2]));
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Each device holds a socket, so the soft limit is raised to the hard one. The server inherits
  // it through fork and exec.
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  int taps = argc > 1 ? std::stoi(argv[1]) : 20;
  std::vector<int> levels;
  for (int i = 2; i < argc; ++i) levels.push_back(std::stoi(argv[i]));
  if (levels.empty()) levels = {100, 500, 1000};
  std::printf("bench_sessions: simulated devices over WebSocket, %d taps each (loopback)\n", taps);
  for (int n : levels) RunLevel(n, taps);
  return 0;
}
