// Starting, asking to quit, terminating and releasing real child programs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "children/ChildReport.h"
#include "platform/process/ChildProcess.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using process::ChildProcess;

namespace {

// Signal 0 delivers nothing and just checks that the process exists. A zombie still counts as
// existing, so a false result shows that the child was reaped as well.
bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Blocks until the child has ended, leaving it to be reaped by its owner.
void AwaitEnd(pid_t pid) {
  // WNOWAIT leaves the ended child waitable. Without it the status would be used up here and the
  // owner's later wait would find no child.
  siginfo_t info{};
  ::waitid(P_PID, pid, &info, WEXITED | WNOWAIT);
}

}  // namespace

TEST(ChildProcess, StartsWithoutArgumentsOrInheritedDescriptorsAndQuitsOnRequest) {
  // Has to exist before the start: its constructor sets the environment variable from which the
  // child learns where to write.
  ChildReportFile reportFile;
  // Opened without O_CLOEXEC, so a plain fork and exec would pass it on and the child would count
  // at least one inherited descriptor.
  const int open = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
  ChildProcess child = ChildProcess::Start(QUITS_CHILD);
  ::close(open);
  ASSERT_TRUE(child.Known());
  // The child blocks SIGTERM before it writes the report. A request sent after this wait is
  // therefore taken by its sigwait and leads to exit code 0, not to death by the signal.
  const auto report = reportFile.Wait();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->argc, 1);
  EXPECT_EQ(report->inherited, 0);
  EXPECT_TRUE(report->ownSession);
  EXPECT_EQ(fs::path(report->cwd), fs::current_path());

  EXPECT_TRUE(child.PostQuit());
  const auto status = child.WaitForExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // Once the status is collected the process id may be given to another process, so the object
  // must forget it.
  EXPECT_FALSE(child.Known());
  EXPECT_EQ(child.Id(), 0);
}

TEST(ChildProcess, ChildIgnoringTheQuitRequestIsTerminatedAndReaped) {
  ChildReportFile reportFile;
  ChildProcess child = ChildProcess::Start(STUBBORN_CHILD);
  ASSERT_TRUE(reportFile.Wait());
  const pid_t pid = child.Id();
  EXPECT_TRUE(child.PostQuit());
  // A wait that runs out gives no status and keeps the child known, so that it can still be
  // terminated.
  EXPECT_FALSE(child.WaitForExit(100ms));
  EXPECT_TRUE(child.Known());
  EXPECT_TRUE(Alive(pid));

  const auto status = child.Terminate();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGKILL);
  EXPECT_FALSE(child.Known());
  EXPECT_FALSE(Alive(pid));  // reaped, not left as a zombie
}

TEST(ChildProcess, ChildThatEndedOnItsOwnIsNoErrorToStop) {
  ChildReportFile reportFile;
  ChildProcess child = ChildProcess::Start(EXITS_CHILD);
  // Leaves a zombie behind. Sending a signal to a zombie succeeds, so PostQuit has to find out in
  // another way that the child has ended.
  AwaitEnd(child.Id());
  EXPECT_FALSE(child.PostQuit());
  // Must hand back the child's own exit code 3, not the status of a kill.
  const auto status = child.Terminate();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 3);
  EXPECT_FALSE(child.Known());
}

TEST(ChildProcess, ReleasedChildKeepsRunning) {
  ChildReportFile reportFile;
  pid_t pid = 0;
  {
    ChildProcess child = ChildProcess::Start(QUITS_CHILD);
    pid = child.Id();
    // The move hands the child over and empties the source, so that one object alone answers for
    // it.
    ChildProcess moved = std::move(child);
    EXPECT_FALSE(child.Known());
    EXPECT_EQ(moved.Id(), pid);
    ASSERT_TRUE(reportFile.Wait());
  }  // going out of scope releases
  EXPECT_TRUE(Alive(pid));
  ::kill(pid, SIGTERM);
  // The released child is still a child of this process, so the test has to reap it itself.
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ChildProcess, WithoutChildNothingHappens) {
  ChildProcess none;
  EXPECT_FALSE(none.Known());
  EXPECT_FALSE(none.PostQuit());
  EXPECT_FALSE(none.WaitForExit(0ms));
  EXPECT_FALSE(none.Terminate());
  none.Release();
}

TEST(ChildProcess, FilesThatCannotRunAreReportedWithTheirReason) {
  // The process id in the name keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("velmora-start-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "text.exe") << "not a program\n";
  ::chmod((dir / "text.exe").c_str(), 0755);
  std::ofstream(dir / "plain") << "#!/bin/sh\nexit 0\n";
  ::chmod((dir / "plain").c_str(), 0644);
  // The system's reason for refusing must reach the caller as an error code. text.exe may be
  // executed but has no known format, plain is a proper script without the execute permission, and
  // a folder cannot be executed at all.
  struct Case {
    fs::path program;
    int error;
  } cases[] = {
      {dir / "missing", ENOENT},
      {dir / "text.exe", ENOEXEC},
      {dir / "plain", EACCES},
      {dir, EACCES},
  };
  for (const Case& c : cases) {
    try {
      ChildProcess::Start(c.program);
      ADD_FAILURE() << c.program << " started";
    } catch (const process::Error& e) {
      EXPECT_EQ(e.Code(), c.error) << c.program << ": " << e.what();
    }
  }
  fs::remove_all(dir);
}
