// printer-listener DIR: a fake network printer for trying the printing by
// hand. Prints its port, then writes every job it receives to DIR/job-N.bin.
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <thread>

#include "tools/printer-listener/PrinterListener.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: printer-listener DIR\n";
    return 2;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  printtest::PrinterListener listener;
  std::cout << "listening on 127.0.0.1:" << listener.port() << std::endl;
  std::size_t written = 0;
  while (!stopRequested) {
    auto jobs = listener.waitForJobs(written + 1, std::chrono::milliseconds(200));
    for (; written < jobs.size(); ++written) {
      std::string path = std::string(argv[1]) + "/job-" + std::to_string(written + 1) + ".bin";
      std::ofstream(path, std::ios::binary) << jobs[written];
      std::cout << path << " " << jobs[written].size() << " bytes" << std::endl;
    }
  }
  return 0;
}
