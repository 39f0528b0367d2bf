// terminal-sim [--port N] [--script file.json] [--help]
// Plays a card terminal on 127.0.0.1 until SIGINT or SIGTERM. Without a
// script it approves every purchase after a few status answers. Prints
// "listening on 127.0.0.1:PORT", then one line per request: "request", its
// kind and its bytes as a JSON string; and "mismatch" with what was wrong
// for every request that breaks the protocol.
#include <charconv>
#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string_view>
#include <nlohmann/json.hpp>

#include "tools/terminal-sim/TerminalAnswers.h"
#include "tools/terminal-sim/TerminalSim.h"

namespace {

void DemoScript(termsim::TerminalSim& sim) {
  using termsim::Reply;
  sim.Script("PingDevice", {Reply{{termsim::PingAnswer()}}});
  sim.Script("identify", {Reply{{termsim::IdentifyAnswer("PAX", "A930")}}});
  sim.Script("getLastStatMsgCode",
             {Reply{{termsim::StatusAnswer(9)}}, Reply{{termsim::StatusAnswer(6)}}, Reply{{termsim::StatusAnswer(10)}},
              Reply{{termsim::PurchaseApproved({{"rrn", "000000000001"},
                                                {"approvalCode", "A1B2C3"},
                                                {"invoiceNumber", "1"},
                                                {"pan", "************1234"},
                                                {"issuerName", "DEMO"},
                                                {"merchant", "1"},
                                                {"terminalId", "DEMO0001"}})}}});
  sim.Script("Audit",
             {Reply{{termsim::Message({{"method", "Audit"}, {"error", false}, {"params", {{"receipt", "X"}}}})}}});
  sim.Script("Verify", {Reply{{termsim::Message({{"method", "Verify"}, {"error", false}})}}});
}

const char* const kUsage =
    "usage: terminal-sim [--port N] [--script file.json]\n"
    "Plays a card terminal on 127.0.0.1 until SIGINT or SIGTERM.\n"
    "  --port N        listens on port N (default: a free port, printed on start)\n"
    "  --script FILE   answers as FILE scripts them (default: approves every purchase)\n"
    "  --help          prints this text\n";

struct Options {
  int port = 0;
  std::string scriptFile;
  bool help = false;
};

std::optional<int> PortNumber(std::string_view text) {
  int port = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc{} || end != text.data() + text.size() || port < 0 || port > 65535) return std::nullopt;
  return port;
}

// Every option is known and complete, or nothing runs: a simulator started
// on a port the caller did not ask for would answer someone else's test.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--port" && hasValue) {
      const std::optional<int> port = PortNumber(argv[++i]);
      if (!port) {
        std::cerr << "terminal-sim: not a port number: " << argv[i] << "\n";
        return std::nullopt;
      }
      options.port = *port;
    } else if (arg == "--script" && hasValue) {
      options.scriptFile = argv[++i];
    } else {
      std::cerr << "terminal-sim: " << (arg == "--port" || arg == "--script" ? "missing value for " : "unknown option ")
                << arg << "\n";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }
  if (options->help) {
    std::cout << kUsage;
    return 0;
  }
  const int port = options->port;
  const std::string& scriptFile = options->scriptFile;
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts
  try {
    termsim::TerminalSim sim(port);
    if (scriptFile.empty()) {
      DemoScript(sim);
    } else {
      std::ifstream in(scriptFile);
      sim.LoadScript(nlohmann::json::parse(in));
    }
    std::mutex output;
    sim.SetOnRequest([&](const std::string& kind) {
      const std::string bytes = sim.Requests().back();
      std::lock_guard lock(output);
      std::cout << "request " << kind << ' '
                << nlohmann::json(bytes).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    });
    sim.SetOnMismatch([&](const std::string& what) {
      std::lock_guard lock(output);
      std::cout << "mismatch " << what << std::endl;
    });
    std::cout << "listening on 127.0.0.1:" << sim.Port() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
  return 0;
}
