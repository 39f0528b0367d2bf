// terminal-sim [--port N] [--script file.json]
// Plays a card terminal on 127.0.0.1 until SIGINT or SIGTERM. Without a
// script it approves every purchase after a few status answers. Prints
// "listening on 127.0.0.1:PORT", then one line per request: "request", its
// kind and its bytes as a JSON string; and "mismatch" with what was wrong
// for every request that breaks the protocol.
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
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

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::string scriptFile;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--script") == 0) scriptFile = argv[i + 1];
  }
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
