// Errors that nothing above handled, at the entry of each server thread:
// they go to the program log and neither the process nor the session ends.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "TestClient.h"
#include "platform/rtl/Paths.h"
#include "platform/webui/HttpServer.h"
#include "platform/webui/WebUI.h"

namespace {

using webuitest::Click;
using webuitest::FindId;
using webuitest::Recorder;

// Ping's handler uses this without a check, so a test that presses Ping has to set it first.
Recorder* gRec = nullptr;

// The program log's text written since the mark.
class LogMark {
 public:
  // Keeps the log's present size, so lines of earlier tests can't match. Create the mark before
  // the action under test.
  LogMark() : at_(Size()) {}
  std::string Since() const {
    std::ifstream in(rtl::LogFileName(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at_));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Waits (bounded) until the text appears.
  bool Holds(const std::string& text) const {
    // Other threads write the log, so its new part is read again up to 200 times, 20 ms apart:
    // about four seconds before giving up.
    for (int i = 0; i < 200; ++i) {
      if (Since().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  static std::uintmax_t Size() {
    std::error_code ec;
    auto n = std::filesystem::file_size(rtl::LogFileName(), ec);
    // A log that can't be measured, such as one not yet created, counts as empty, and everything
    // written later is then seen.
    return ec ? 0 : n;
  }
  std::uintmax_t at_;
};

class TBadDestroy : public webui::Form {
 public:
  TBadDestroy() {
    // An int is not a std::exception, so only a catch-all handler stops it, and the log can say no
    // more than "unknown error".
    OnDestroy = [](webui::Control&) { throw 7; };
  }
};

class TMain : public webui::Form {
 public:
  TMain() {
    auto* open = AddNamed<webui::Button>("OpenAndClose");
    open->OnClick = [](webui::Control&) {
      auto* f = webui::GetFormInstance<TBadDestroy>();
      f->ShowPage();
      f->Close();
    };
    auto* ping = AddNamed<webui::Button>("Ping");
    ping->OnClick = [](webui::Control&) { gRec->Log("pong"); };
  }
};

// The session's callback keeps a reference to rec, so the recorder must outlive the returned
// session. The id "f1" is what the tests look for in the log.
std::unique_ptr<webui::Session> StartSession(Recorder& rec, webui::MainModuleFactory module = {}) {
  webui::SessionClasses classes;
  classes.mainModule = std::move(module);
  classes.mainForm = [] { return std::make_unique<TMain>(); };
  classes.mainFormType = typeid(TMain);
  auto s = std::make_unique<webui::Session>("f1", classes, webui::ClientInfo{}, "");
  s->Connect(1, [&rec](std::string t) { rec.Message(t); });
  s->Start();
  return s;
}

TEST(ThreadEntries, AFormWhoseOnDestroyThrowsIsLoggedAndTheSessionGoesOn) {
  Recorder rec;
  gRec = &rec;
  LogMark mark;
  auto session = StartSession(rec);
  auto first = rec.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "Ping").empty(); });
  webui::Dispatch(*session, Click(FindId(first, "OpenAndClose")).dump());
  EXPECT_TRUE(mark.Holds("session f1 form OnDestroy: unknown error"));
  // The same session must still answer a tap after the failure; "pong" shows that its event
  // handling goes on.
  webui::Dispatch(*session, Click(FindId(first, "Ping")).dump());
  EXPECT_TRUE(rec.WaitLog("pong"));
  EXPECT_FALSE(session->Finished());
  session.reset();
  gRec = nullptr;
}

TEST(ThreadEntries, ASessionWhoseStartThrowsAnythingEndsAndIsLogged) {
  Recorder rec;
  LogMark mark;
  auto session = StartSession(rec, []() -> std::unique_ptr<webui::MainModule> { throw 42; });
  // Waits for the session's thread to end, so the check of Finished doesn't race with it.
  session->Join();
  EXPECT_TRUE(session->Finished());
  EXPECT_TRUE(mark.Holds("session f1: unknown error"));
}

TEST(ThreadEntries, ANetworkHandlerThatThrowsIsLoggedAndTheServerGoesOn) {
  LogMark mark;
  webui::HttpHandlers handlers;
  handlers.onRequest = [](const webui::HttpRequestInfo& req) -> webui::HttpReply {
    // Only /fine gets a default reply, which arrives as status 200; other targets throw.
    if (req.target == "/fine") return {};
    throw 7;
  };
  handlers.onSocket = [](std::shared_ptr<webui::WsConnection>, const webui::HttpRequestInfo&) { throw 8; };
  webui::HttpServer server(handlers, webui::ServerLimits{});
  // Port 0 lets the system choose a free port, which Port() then reports.
  server.Listen("127.0.0.1", 0);
  EXPECT_EQ(webuitest::HttpGet(server.Port(), "/broken").status, 500);
  EXPECT_TRUE(mark.Holds("request /broken: unknown error"));
  // The client may fail or just receive nothing within 500 ms; either is accepted, as the log
  // entry below decides the test.
  try {
    webuitest::WsClient ws(server.Port(), "");
    ws.Next(std::chrono::milliseconds(500));
  } catch (const std::exception&) {
    // the socket may be gone before the handshake ends
  }
  EXPECT_TRUE(mark.Holds("network thread: unknown error"));
  // Asked last, after both handlers have thrown, to show that the server still serves requests.
  EXPECT_EQ(webuitest::HttpGet(server.Port(), "/fine").status, 200);
}

}  // namespace
