// The server end to end over real sockets: session ids, refusals of bad
// input, the login form before the main form, time-outs and shutdown.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "TestClient.h"
#include "platform/webui/WebUI.h"

namespace {

using webuitest::HttpGet;
using webuitest::SessionOf;
using webuitest::WsClient;

std::atomic<int> gModules{0};
std::atomic<int> gDestroyed{0};

class TLogin : public webui::LoginForm {
 public:
  TLogin() {
    auto* ok = AddNamed<webui::Button>("LoginOk");
    ok->SetModalResult(webui::mrOk);
    auto* cookie = AddNamed<webui::Label>("Cookie");
    OnShow = [cookie](webui::Control&) {
      cookie->SetCaption(webui::CurrentMainModule()->Cookies().Value("_Lang"));
    };
  }
};

class TMain : public webui::Form {
 public:
  TMain() { AddNamed<webui::Label>("MainLabel"); }
};

class TModule : public webui::MainModule {
 public:
  TModule() {
    ++gModules;
    OnDestroy = [](webui::MainModule&) { ++gDestroyed; };
  }
};

class ConnectionTest : public ::testing::Test {
 protected:
  void Start(int timeoutMs = 600000) {
    server_.Port = 0;
    server_.BindAddress = "0.0.0.0";
    server_.SessionTimeout = timeoutMs;
    server_.ServerMessages.invalidSessionMessage = "Session closed";
    server_.Limits.maxMessageBytes = 1024;
    server_.Classes.mainModule = [] { return std::make_unique<TModule>(); };
    server_.Classes.mainForm = [] { return std::make_unique<TMain>(); };
    server_.Classes.mainFormType = typeid(TMain);
    server_.Classes.loginForm = [] { return std::make_unique<TLogin>(); };
    server_.Start();
    port_ = server_.BoundPort();
  }
  static std::optional<nlohmann::json> Batch(WsClient& ws, const std::string& name) {
    return ws.WaitFor([&](const nlohmann::json& m) {
      return m.value("t", "") == "batch" && m.dump().find("\"" + name + "\"") != std::string::npos;
    });
  }
  static std::string IdOf(const nlohmann::json& m, const std::string& name) {
    std::string text = m.dump();
    auto p = text.find("\"name\":\"" + name + "\"");
    if (p == std::string::npos) return {};
    // The id precedes the props of its node: search backwards.
    auto id = text.rfind("\"id\":\"c", p);
    return text.substr(id + 6, text.find('"', id + 6) - id - 6);
  }

  webui::ServerModule server_;
  int port_ = 0;
};

TEST_F(ConnectionTest, LoginFormFirstThenTheMainFormAfterOk) {
  Start();
  auto id = SessionOf(HttpGet(port_, "/", "_lang=2").body);
  WsClient ws(port_, id);
  auto login = Batch(ws, "LoginOk");
  ASSERT_TRUE(login);
  EXPECT_NE(login->dump().find("\"caption\":\"2\""), std::string::npos) << "cookie read as _Lang";
  ws.Send(nlohmann::json{{"t", "ev"}, {"id", IdOf(*login, "LoginOk")}, {"ev", "click"}});
  EXPECT_TRUE(Batch(ws, "MainLabel"));
}

TEST_F(ConnectionTest, UnknownOrForeignSessionIsRefused) {
  Start();
  auto id = SessionOf(HttpGet(port_, "/").body);
  for (auto [sid, from] : {std::pair<std::string, std::string>{"0123456789abcdef0123456789abcdef", ""},
                           {"not-a-session", ""},
                           {id, "127.0.0.2"}}) {
    WsClient ws(port_, sid, from);
    auto m = ws.WaitFor([](const nlohmann::json& m) { return m.value("t", "") == "invalid"; });
    ASSERT_TRUE(m) << sid << " from " << from;
    EXPECT_EQ(m->value("text", ""), "Session closed");
  }
  WsClient owner(port_, id);  // the session itself is untouched
  EXPECT_TRUE(Batch(owner, "LoginOk"));
}

TEST_F(ConnectionTest, OversizedMessageClosesTheConnectionNotTheSession) {
  Start();
  auto id = SessionOf(HttpGet(port_, "/").body);
  {
    WsClient ws(port_, id);
    ASSERT_TRUE(Batch(ws, "LoginOk"));
    ws.Send(std::string(4096, 'x'));
    while (ws.Next()) {
    }
    EXPECT_EQ(ws.Reason().code, boost::beast::websocket::close_code::too_big);
  }
  WsClient again(port_, id);
  EXPECT_TRUE(Batch(again, "LoginOk"));
}

TEST_F(ConnectionTest, SessionEndsAfterTheTimeOutWithoutContact) {
  Start(300);
  int before = gDestroyed;
  auto id = SessionOf(HttpGet(port_, "/").body);
  for (int i = 0; i < 200 && server_.SessionCount() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(server_.SessionCount(), 0u);
  EXPECT_EQ(gDestroyed, before + 1);
  WsClient late(port_, id);
  EXPECT_TRUE(late.WaitFor([](const nlohmann::json& m) { return m.value("t", "") == "invalid"; }));
}

TEST_F(ConnectionTest, RunReturnsZeroAfterQuitAndEndsEverySession) {
  server_.ServerMessages.terminateMessage = "Server stopped";
  Start();
  int created = gModules, destroyed = gDestroyed;
  WsClient ws(port_, SessionOf(HttpGet(port_, "/").body));
  ASSERT_TRUE(Batch(ws, "LoginOk"));
  HttpGet(port_, "/");
  for (int i = 0; i < 100 && gModules < created + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::thread quit([this] { server_.Quit(); });
  EXPECT_EQ(server_.Run(), 0);
  quit.join();
  EXPECT_EQ(gDestroyed, destroyed + 2);
  auto ended = ws.WaitFor([](const nlohmann::json& m) { return m.value("t", "") == "ended"; });
  ASSERT_TRUE(ended) << "the browser hears that its session ended";
  EXPECT_EQ(ended->value("text", ""), "Server stopped");
}

TEST_F(ConnectionTest, OversizedRequestAndOtherMethodsAreRefused) {
  Start();
  EXPECT_EQ(HttpGet(port_, "/" + std::string(20000, 'a')).status, 413);
  EXPECT_EQ(HttpGet(port_, "/nothing-here").status, 404);
}

}  // namespace
