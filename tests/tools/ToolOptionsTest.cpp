// The command lines of the test peers: --help prints the usage and does
// nothing else; an unknown option is refused before anything is created or
// started.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code = -1;
  std::string output;  // stdout and stderr
};

// Runs in an empty folder, so a file the tool creates by mistake shows up
// there; a tool that starts serving instead of answering is stopped after a
// while and fails on its exit code.
ToolRun RunIn(const fs::path& folder, const std::string& program, const std::string& args) {
  const std::string command =
      "cd '" + folder.string() + "' && timeout 20 '" + program + "' " + args + " 2>&1 </dev/null";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
  const int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ToolOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("tool-options-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  bool FolderEmpty() const { return fs::is_empty(folder_); }

  fs::path folder_;
};

struct Case {
  const char* program;
  const char* name;
};

const Case kTools[] = {{MKDEMODB, "mkdemodb"}, {TERMINAL_SIM, "terminal-sim"}};

TEST_F(ToolOptions, HelpPrintsTheUsageAndDoesNothingElse) {
  for (const Case& tool : kTools) {
    const ToolRun run = RunIn(folder_, tool.program, "--help");
    EXPECT_EQ(run.code, 0) << tool.name << ": " << run.output;
    EXPECT_NE(run.output.find(std::string("usage: ") + tool.name), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("listening on"), std::string::npos) << tool.name << " started serving";
    EXPECT_TRUE(FolderEmpty()) << tool.name << " created a file";
  }
}

TEST_F(ToolOptions, AnUnknownOptionIsRefused) {
  const struct {
    const char* program;
    const char* args;
  } cases[] = {
      {MKDEMODB, "--bogus"},
      {MKDEMODB, "-x"},
      {TERMINAL_SIM, "--bogus"},
      {TERMINAL_SIM, "--port"},
      {TERMINAL_SIM, "--port eighty"},
      {TERMINAL_SIM, "--port 0 --verbose"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunIn(folder_, c.program, c.args);
    EXPECT_NE(run.code, 0) << c.args << ": " << run.output;
    EXPECT_NE(run.output.find("usage: "), std::string::npos) << c.args << ": " << run.output;
    EXPECT_EQ(run.output.find("listening on"), std::string::npos) << c.args << " started serving";
    EXPECT_TRUE(FolderEmpty()) << c.args << " created a file";
  }
}

}  // namespace
