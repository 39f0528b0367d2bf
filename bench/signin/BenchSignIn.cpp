// Password guessing and a flood of sign-in pages against a real qx_tablet (a
// child process) on a fresh demo database, over the WebSocket the browser
// runtime speaks, from loopback addresses standing for devices.
//
//   1. Guessing from one address: `pages` pages of 127.0.0.10 type wrong
//      passwords as fast as the server answers, for `seconds`; the passwords
//      checked (answered "wrong password") and refused, per second.
//   2. Guessing from fifty addresses (127.0.1.1-50), one page each, the same.
//   3. Flood (on a second server): 51 addresses open up to 100 sign-in pages
//      each and hold them open; the server's resident memory and threads at
//      the end, then whether a waiter from another address still gets the
//      sign-in screen and signs in with one password.
//
//   bench_signin [program=the built qx_tablet] [seconds=20] [pages=8] [flood=1]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "tests/appcore/server/Installation.h"
#include "tests/appcore/server/SignInPage.h"

namespace {

using servertest::Installation;
using servertest::SignInPage;

// The answers of a password that was checked and signed nobody in.
bool Checked(const std::string& answer) { return answer == "Пароль не вірний" || answer == "Доступ заблоковано"; }

// A server on a demo database of its own, with the default limits.
std::unique_ptr<Installation> StartServer(const std::string& program, int& port) {
  auto installation = std::make_unique<Installation>(program);
  const std::string database = installation->Dir() + "demo.fdb";
  if (std::system((std::string(MKDEMODB) + " " + database + " >/dev/null").c_str()) != 0)
    throw std::runtime_error("no demo database");
  port = bench::FreePort();
  installation->WriteFile("qx_tablet.ini", "[Database Setting]\nProtocol=0\nDataBase=" + database +
                                               "\nUserName=SYSDBA\nCodePage=UTF8\n[POS Setting]\nPort=" +
                                               std::to_string(port) + "\nVel_terminal_name=kassa 1\nPOS_IDDepot=1\n");
  installation->Start();
  if (!installation->WaitListening(port)) throw std::runtime_error("the server did not start");
  return installation;
}

struct Guesses {
  std::atomic<long> checked{0}, refused{0}, signedIn{0};
};

// Each address guesses with its pages until the time is up.
void Guess(int port, const std::vector<std::string>& addresses, int pagesPerAddress, int seconds, Guesses& out) {
  const auto until = bench::Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  int tab = 0;
  for (const auto& address : addresses) {
    for (int p = 0; p < pagesPerAddress; ++p) {
      threads.emplace_back([&, address, tab = ++tab] {
        try {
          SignInPage page(port, address, tab);
          for (int i = 0; page.Ready() && bench::Clock::now() < until; ++i) {
            const std::string answer = page.Try(std::to_string(10000 + (tab * 7919 + i) % 10000).substr(1));
            if (Checked(answer)) ++out.checked;
            else if (answer == "signed in") return ++out.signedIn, void();
            else ++out.refused;
          }
        } catch (const std::exception& e) {
          std::fprintf(stderr, "a page from %s: %s\n", address.c_str(), e.what());
        }
      });
    }
  }
  for (auto& t : threads) t.join();
}

void ReportGuessing(const char* what, const Guesses& g, int seconds) {
  const double rate = static_cast<double>(g.checked) / seconds;
  std::printf("%s: %ld passwords checked, %ld refused, %ld signed in, in %d s: %.2f checked/s", what,
              g.checked.load(), g.refused.load(), g.signedIn.load(), seconds, rate);
  if (rate > 0) std::printf(" (all 10000 at this rate: %.0f s = %.1f h)", 10000 / rate, 10000 / rate / 3600);
  std::printf("\n");
}

long Threads(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stol(line.substr(8));
  return 0;
}

namespace asio = boost::asio;
namespace beast = boost::beast;
using Socket = beast::websocket::stream<asio::ip::tcp::socket>;

// A page that joins from `from` and is held open without reading further;
// nothing when the server refused it. All share one I/O context, so the
// flood costs a descriptor per page.
std::unique_ptr<Socket> HeldPage(asio::io_context& ioc, int port, const std::string& from, int tab) {
  auto ws = std::make_unique<Socket>(ioc);
  auto& socket = ws->next_layer();
  socket.open(asio::ip::tcp::v4());
  socket.bind({asio::ip::make_address(from), 0});
  socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  ws->handshake("localhost", "/ws?" + webuitest::JoinQuery(webuitest::TabId(tab)));
  beast::flat_buffer first;
  ws->read(first);
  const auto message = nlohmann::json::parse(beast::buffers_to_string(first.data()));
  return message.value("t", "") == "session" ? std::move(ws) : nullptr;
}

void Flood(const std::string& program) {
  int port = 0;
  auto server = StartServer(program, port);
  asio::io_context ioc;
  std::vector<std::unique_ptr<Socket>> held;
  long refused = 0;
  const auto start = bench::Clock::now();
  int tab = 0;
  for (int a = 0; a < 51; ++a) {
    const std::string address = "127.0.2." + std::to_string(a + 1);
    for (int i = 0; i < 100; ++i) {
      if (auto ws = HeldPage(ioc, port, address, ++tab)) held.push_back(std::move(ws));
      else ++refused;
    }
  }
  const double seconds = bench::Ms(bench::Clock::now() - start) / 1000;
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the ends of sessions that gave way
  std::printf("flood: %zu pages joined, %ld refused, in %.1f s; server %.0f MB resident, %ld threads\n", held.size(),
              refused, seconds, bench::RssKb(server->Pid()) / 1024.0, Threads(server->Pid()));
  // Waiters from other addresses, one after the other: how long each waits
  // for the sign-in screen, and whether one password signs them in.
  for (int n = 0; n < 3; ++n) {
    const auto asked = bench::Clock::now();
    SignInPage waiter(port, "127.0.3." + std::to_string(n + 1), ++tab, {}, std::chrono::seconds(120));
    const double ms = bench::Ms(bench::Clock::now() - asked);
    const char* signIn = !waiter.Ready() ? "" : waiter.Try("2222") == "signed in" ? ", one password signs in" : ", no sign-in";
    std::printf("flood: waiter %d from another address: %s after %.0f ms%s\n", n + 1,
                waiter.Ready() ? "sign-in screen" : "no sign-in screen", ms, signIn);
  }
  held.clear();
  server->Stop();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : QX_TABLET;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
  const int pages = argc > 3 ? std::atoi(argv[3]) : 8;
  const bool flood = argc > 4 ? std::atoi(argv[4]) != 0 : true;
  try {
    int port = 0;
    auto server = StartServer(program, port);
    Guesses one;
    Guess(port, {"127.0.0.10"}, pages, seconds, one);
    ReportGuessing("one address", one, seconds);
    std::vector<std::string> fifty;
    for (int i = 1; i <= 50; ++i) fifty.push_back("127.0.1." + std::to_string(i));
    Guesses many;
    Guess(port, fifty, 1, seconds, many);
    ReportGuessing("fifty addresses", many, seconds);
    server->Stop();
    if (flood) Flood(program);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_signin: %s\n", e.what());
    return 1;
  }
  return 0;
}
