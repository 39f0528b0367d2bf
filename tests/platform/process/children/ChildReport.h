#pragma once

// The test side of Report.h: a temporary report file named in the
// environment the children inherit, read once the child has written it.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

struct ChildReport {
  int argc = 0;
  int inherited = 0;
  bool ownSession = false;
  std::string cwd;
};

class ChildReportFile {
 public:
  ChildReportFile()
      : path_(std::filesystem::temp_directory_path() /
              ("velmora-child-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
    ::setenv("VELMORA_CHILD_REPORT", path_.c_str(), 1);
  }
  ~ChildReportFile() {
    ::unsetenv("VELMORA_CHILD_REPORT");
    std::filesystem::remove(path_);
  }
  ChildReportFile(const ChildReportFile&) = delete;
  ChildReportFile& operator=(const ChildReportFile&) = delete;

  // The report, once the child wrote it (within 10 s).
  std::optional<ChildReport> Wait() const {
    using namespace std::chrono_literals;
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
      if (std::ifstream in(path_); in) {
        ChildReport report;
        int ownSession = 0;
        in >> report.argc >> report.inherited >> ownSession;
        in.ignore();
        std::getline(in, report.cwd);
        report.ownSession = ownSession != 0;
        return report;
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};
