// The launcher window on the offscreen platform: its buttons start and stop
// real child programs, and the real server.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "Installation.h"
#include "children/ChildReport.h"
#include "launchagent/UfrmVelmoraAgent.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Widgets need a QApplication, so GoogleTest creates it here before the first test and destroys it
// after the last one.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Must be set before the QApplication is built, which picks its platform plugin in the
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  // QApplication keeps references to argc and argv, so they are members declared before it and
  // outlive it.
  int argc_ = 1;
  // 16 characters and the closing zero make 17.
  char name_[17] = "test_launchagent";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

// GoogleTest owns and deletes the environment.
[[maybe_unused]] const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Answers every message box shown while it lives and keeps their texts.
class MessageBoxes {
 public:
  MessageBoxes() {
    // A modal box runs its own event loop, in which this timer still fires. That is how a box can
    // be closed while the code that showed it is waiting for an answer.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
          texts.push_back(box->text());
          box->accept();
        }
      }
    });
    timer_.start(5);
  }
  QStringList texts;

 private:
  QTimer timer_;
};

// Signal 0 sends nothing and only checks that the process exists. An ended child that nobody has
// waited for still counts as alive, so false after a stop also shows that it was reaped. The test
// for pid > 0 matters because kill treats 0 and negative numbers as process groups.
bool Alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

void ExpectWithoutChild(const TfrmVelmoraAgent& form) {
  EXPECT_EQ(form.ChildId(), 0);
  EXPECT_TRUE(form.BtnStart.isEnabled());
  EXPECT_FALSE(form.BtnStop.isEnabled());
}

void ExpectChildStarted(const TfrmVelmoraAgent& form) {
  EXPECT_NE(form.ChildId(), 0);
  EXPECT_FALSE(form.BtnStart.isEnabled());
  EXPECT_TRUE(form.BtnStop.isEnabled());
}

}  // namespace

TEST(VelmoraAgent, WindowAndButtons) {
  TfrmVelmoraAgent form({});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Вельмора агент"));
  EXPECT_EQ(form.size(), QSize(500, 266));
  EXPECT_EQ(form.BtnStart.text(), QStringLiteral("Старт"));
  EXPECT_EQ(form.BtnStop.text(), QStringLiteral("Стоп"));
  EXPECT_EQ(form.BtnStart.geometry(), QRect(24, 40, 217, 201));
  EXPECT_EQ(form.BtnStop.geometry(), QRect(247, 40, 217, 201));
  for (const QPushButton* button : {&form.BtnStart, &form.BtnStop}) {
    EXPECT_TRUE(button->font().bold());
    EXPECT_EQ(button->font().pixelSize(), 27);
    EXPECT_EQ(button->iconSize(), QSize(24, 24));
  }
  EXPECT_EQ(form.BtnStart.palette().color(QPalette::ButtonText), QColor(0, 128, 0));
  EXPECT_EQ(form.BtnStop.palette().color(QPalette::ButtonText), QColor(255, 0, 0));
  EXPECT_EQ(form.BtnStart.nextInFocusChain(), &form.BtnStop);
  for (const QIcon& image : form.ImageList1) EXPECT_EQ(image.availableSizes(), QList<QSize>{QSize(24, 24)});
  EXPECT_TRUE(form.Myapp.isEmpty());
  ExpectWithoutChild(form);
}

TEST(VelmoraAgent, StartsItsArgumentAtOnceAndStopsAndStartsAgain) {
  ChildReportFile report;
  TfrmVelmoraAgent form({QUITS_CHILD});
  EXPECT_EQ(form.Myapp, QStringLiteral(QUITS_CHILD));
  ExpectChildStarted(form);
  const auto child = report.Wait();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->argc, 1);
  // Kept now, because ChildId is 0 once the child is stopped.
  const pid_t first = form.ChildId();

  // click() runs the handler before it returns, so the result can be checked on the next line.
  form.BtnStop.click();
  ExpectWithoutChild(form);
  EXPECT_FALSE(Alive(first));

  form.BtnStart.click();
  ExpectChildStarted(form);
  EXPECT_NE(form.ChildId(), first);
  ASSERT_TRUE(report.Wait());
  form.BtnStop.click();
  ExpectWithoutChild(form);
}

TEST(VelmoraAgent, ChildIgnoringTheQuitRequestIsEndedAfterThePause) {
  ChildReportFile report;
  TfrmVelmoraAgent form({STUBBORN_CHILD});
  // The report shows that the child is up before it is asked to quit.
  ASSERT_TRUE(report.Wait());
  const pid_t pid = form.ChildId();
  form.BtnStop.click();
  ExpectWithoutChild(form);
  EXPECT_FALSE(Alive(pid));
}

TEST(VelmoraAgent, ChildThatEndedByItselfIsStoppedWithoutFault) {
  ChildReportFile report;
  TfrmVelmoraAgent form({EXITS_CHILD});
  // Waits until the child has ended but, through WNOWAIT, leaves its exit status uncollected. The
  // form thus still finds a child to wait for when Stop is clicked.
  siginfo_t info{};
  ::waitid(P_PID, form.ChildId(), &info, WEXITED | WNOWAIT);
  // The child has already ended, yet the window shows it as started until Stop is clicked.
  ExpectChildStarted(form);
  form.BtnStop.click();
  ExpectWithoutChild(form);
}

TEST(VelmoraAgent, ClosingTheWindowLeavesTheChildRunning) {
  ChildReportFile report;
  TfrmVelmoraAgent form({QUITS_CHILD});
  ASSERT_TRUE(report.Wait());
  // Kept before the close sets ChildId to 0. The child outlives the window, so the test has to end
  // and reap it by itself.
  const pid_t pid = form.ChildId();
  form.show();
  EXPECT_TRUE(form.close());
  EXPECT_EQ(form.ChildId(), 0);
  EXPECT_TRUE(Alive(pid));
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

TEST(VelmoraAgent, SecondStartWhileAChildRunsStartsNothing) {
  ChildReportFile report;
  TfrmVelmoraAgent form({QUITS_CHILD});
  const pid_t pid = form.ChildId();
  // The refused start must also leave the running child's id in place, or Stop could no longer
  // reach it.
  EXPECT_FALSE(form.RunMyApp(form.Myapp, false));
  EXPECT_EQ(form.ChildId(), pid);
  form.BtnStop.click();
  ExpectWithoutChild(form);
}

TEST(VelmoraAgent, MissingProgramFileIsReportedAndNothingStarts) {
  // A folder is refused in the same way as a missing path. The space at the end is part of the
  // message.
  const struct {
    QStringList arguments;
    QString message;
  } cases[] = {
      {{"/nonexistent/qx_tablet"}, "File /nonexistent/qx_tablet not found "},
      {{"/tmp"}, "File /tmp not found "},
  };
  for (const auto& c : cases) {
    // Must exist before the form, whose constructor already shows the message and would otherwise
    // wait for an answer.
    MessageBoxes boxes;
    TfrmVelmoraAgent form(c.arguments);
    EXPECT_EQ(boxes.texts, QStringList{c.message});
    ExpectWithoutChild(form);
    form.BtnStart.click();
    // The texts add up: one from the constructor and one from the click.
    EXPECT_EQ(boxes.texts, (QStringList{c.message, c.message}));
    ExpectWithoutChild(form);
  }
}

TEST(VelmoraAgent, WithoutArgumentStartNamesAnEmptyPath) {
  MessageBoxes boxes;
  TfrmVelmoraAgent form({});
  EXPECT_TRUE(boxes.texts.isEmpty());
  form.BtnStart.click();
  // The two spaces in a row are those on either side of the empty path.
  EXPECT_EQ(boxes.texts, QStringList{"File  not found "});
  ExpectWithoutChild(form);
}

TEST(VelmoraAgent, FileThatIsNoProgramStartsNothingSilently) {
  // The process id keeps test runs at the same time from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("velmora-agent-" + std::to_string(::getpid()) + ".exe");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // form tries to run it.
  std::ofstream(file) << "not a program\n";
  // With execute permission set, the start fails because of the content and not because of the
  // file's rights.
  fs::permissions(file, fs::perms::owner_all);
  MessageBoxes boxes;
  TfrmVelmoraAgent form({QString::fromStdString(file.string())});
  EXPECT_TRUE(boxes.texts.isEmpty());
  ExpectWithoutChild(form);
  fs::remove(file);
}

namespace {

// Whether the server answers on `port` now.
bool Accepts(int port) {
  const int fd = servertest::Connect(port);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// Polls until the port accepts, the child ends or 15 seconds pass. Watching the child avoids the
// full wait when the server fails at start.
bool WaitListening(int port, pid_t pid) {
  for (auto deadline = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < deadline;) {
    if (Accepts(port)) return true;
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 when the child is still running; si_pid then stays 0 and
    // tells the two cases apart. WNOWAIT leaves the exit status for the form to collect.
    info.si_pid = 0;
    if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return false;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

}  // namespace

TEST(VelmoraAgent, StartsAndStopsTheServer) {
  const fs::path dir = fs::temp_directory_path() / ("velmora-agent-server-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The server runs from a copy in a folder of its own, beside an ini file that names a free port.
  // Both must be in place before the form is built, since that starts the program.
  fs::copy_file(QX_TABLET, dir / "qx_tablet", fs::copy_options::overwrite_existing);
  const int port = servertest::FreePort();
  std::ofstream(dir / "qx_tablet.ini") << "[POS Setting]\nPort=" << port << "\n";

  TfrmVelmoraAgent form({QString::fromStdString((dir / "qx_tablet").string())});
  ExpectChildStarted(form);
  const pid_t pid = form.ChildId();
  ASSERT_TRUE(WaitListening(port, pid));
  form.BtnStop.click();
  ExpectWithoutChild(form);
  EXPECT_FALSE(Alive(pid));
  // Besides the process being gone, nothing may answer on its port any longer.
  EXPECT_FALSE(Accepts(port));
  fs::remove_all(dir);
}
