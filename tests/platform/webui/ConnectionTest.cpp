// The server end to end over real sockets: joining and rejoining sessions,
// the sessions of one address, refusals of bad input, the login form before
// the main form, time-outs and shutdown.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "TestClient.h"
#include "platform/webui/WebUI.h"

namespace {

using webuitest::HttpGet;
using webuitest::JoinQuery;
using webuitest::TabId;
using webuitest::WsClient;

std::atomic<int> gModules{0};
std::atomic<int> gDestroyed{0};

class TLogin : public webui::LoginForm {
 public:
  TLogin() {
    auto* ok = AddNamed<webui::Button>("LoginOk");
    ok->SetModalResult(webui::mrOk);
    auto* cookie = AddNamed<webui::Label>("Cookie");
    OnShow = [cookie](webui::Control&) { cookie->SetCaption(webui::CurrentMainModule()->Cookies().Value("_Lang")); };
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
  void Start(int timeoutMs = 600000, std::size_t perAddress = 100) {
    server_.Port = 0;
    server_.Limits.sessionsPerAddress = perAddress;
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
  // Joins as this tab, waits for the first screen and leaves: the session's
  // id and the server's instance (empty when that failed).
  std::pair<std::string, std::string> JoinAndLeave(const std::string& tab) {
    WsClient ws(port_, JoinQuery(tab));
    auto joined = ws.Joined();
    if (!joined || !Batch(ws, "LoginOk")) return {};
    return {joined->value("id", ""), joined->value("instance", "")};
  }
  // Waits until the server holds `count` sessions (ended ones leave a moment later).
  bool SessionsBecome(std::size_t count) {
    for (int i = 0; i < 200 && server_.SessionCount() != count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return server_.SessionCount() == count;
  }

  webui::ServerModule server_;
  int port_ = 0;
};

TEST_F(ConnectionTest, LoginFormFirstThenTheMainFormAfterOk) {
  Start();
  WsClient ws(port_, JoinQuery(TabId(1)), {}, "_lang=2");
  auto joined = ws.Joined();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->value("id", "").size(), 32u);
  EXPECT_FALSE(joined->value("instance", "").empty());
  auto login = Batch(ws, "LoginOk");
  ASSERT_TRUE(login);
  EXPECT_NE(login->dump().find("\"caption\":\"2\""), std::string::npos) << "cookie of the join read as _Lang";
  ws.Send(nlohmann::json{{"t", "ev"}, {"id", IdOf(*login, "LoginOk")}, {"ev", "click"}});
  EXPECT_TRUE(Batch(ws, "MainLabel"));
}

TEST_F(ConnectionTest, EachJoinStartsOneSession) {
  Start();
  int created = gModules;
  WsClient a(port_, JoinQuery(TabId(1)));
  WsClient b(port_, JoinQuery(TabId(2)));
  const std::string first = a.SessionId(), second = b.SessionId();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_NE(first, second);
  EXPECT_EQ(server_.SessionCount(), 2u);
  ASSERT_TRUE(Batch(a, "LoginOk"));
  ASSERT_TRUE(Batch(b, "LoginOk"));
  EXPECT_EQ(gModules, created + 2);
}

// Only the tab that opened a session, from the same address, takes it again.
// A page that starts gets a new session otherwise; a page that lost its
// connection hears why its session is gone.
TEST_F(ConnectionTest, OnlyTheSameTabFromTheSameAddressRejoins) {
  Start();
  auto [id, instance] = JoinAndLeave(TabId(1));
  ASSERT_FALSE(id.empty());
  struct Case {
    std::string query, from;
    std::string answer;  // "same", "new", or the refusal's type
  };
  const std::string otherRun(instance.size(), instance[0] == '0' ? '1' : '0');
  const Case cases[] = {
      {JoinQuery(TabId(1), id), "", "same"},
      {JoinQuery(TabId(1), id, instance), "", "same"},
      {JoinQuery(TabId(2), id), "", "new"},
      {JoinQuery(TabId(1), id), "127.0.0.2", "new"},
      {"session=" + id, "", "new"},
      {JoinQuery(TabId(2), id, instance), "", "invalid"},
      {JoinQuery(TabId(1), id, instance), "127.0.0.2", "invalid"},
      {JoinQuery(TabId(1), "0123456789abcdef0123456789abcdef", instance), "", "invalid"},
      {JoinQuery(TabId(1), "not-a-session", instance), "", "invalid"},
      {JoinQuery(TabId(1), "0123456789abcdef0123456789abcdef", otherRun), "", "ended"},
  };
  for (const auto& c : cases) {
    WsClient ws(port_, c.query, c.from);
    auto joined = ws.Joined();
    if (c.answer == "same" || c.answer == "new") {
      ASSERT_TRUE(joined) << c.query << " from " << c.from;
      EXPECT_EQ(joined->value("id", "") == id, c.answer == "same") << c.query << " from " << c.from;
      continue;
    }
    ASSERT_FALSE(joined) << c.query << " from " << c.from;
    ASSERT_TRUE(ws.Refused()) << c.query;
    EXPECT_EQ(ws.Refused()->value("t", ""), c.answer) << c.query << " from " << c.from;
    EXPECT_EQ(ws.Refused()->value("text", ""), c.answer == "ended" ? "Web session terminated" : "Session closed");
  }
}

// A rejoin gets the whole screen; the connection it replaces belongs to
// another page, which hears that the session went elsewhere.
TEST_F(ConnectionTest, RejoinTakesTheScreenAndEndsTheOldPage) {
  Start();
  WsClient first(port_, JoinQuery(TabId(1)));
  const std::string id = first.SessionId();
  ASSERT_TRUE(Batch(first, "LoginOk"));
  WsClient again(port_, JoinQuery(TabId(1), id));
  EXPECT_EQ(again.SessionId(), id);
  EXPECT_TRUE(Batch(again, "LoginOk"));
  auto told = first.WaitFor([](const nlohmann::json& m) { return m.value("t", "") == "ended"; });
  ASSERT_TRUE(told);
  EXPECT_EQ(told->value("text", ""), "Web session terminated");
  EXPECT_EQ(server_.SessionCount(), 1u);
}

// One address holds a bounded number of sessions: a new one ends the
// address's session that lost its connection longest ago, or is refused
// in the browser's language when all of them are connected.
TEST_F(ConnectionTest, OneAddressHoldsABoundedNumberOfSessions) {
  server_.OnSessionLimitText = [](const webui::Cookies& c) { return "full " + c.Value("_Lang"); };
  Start(600000, 2);
  auto a = std::make_unique<WsClient>(port_, JoinQuery(TabId(1)));
  auto b = std::make_unique<WsClient>(port_, JoinQuery(TabId(2)));
  const std::string idA = a->SessionId();
  ASSERT_FALSE(idA.empty());
  ASSERT_FALSE(b->SessionId().empty());
  ASSERT_TRUE(Batch(*a, "LoginOk"));
  ASSERT_TRUE(Batch(*b, "LoginOk"));

  WsClient refused(port_, JoinQuery(TabId(3)), {}, "_lang=3");
  EXPECT_FALSE(refused.Joined());
  ASSERT_TRUE(refused.Refused());
  EXPECT_EQ(refused.Refused()->value("t", ""), "invalid");
  EXPECT_EQ(refused.Refused()->value("text", ""), "full 3");
  WsClient otherDevice(port_, JoinQuery(TabId(3)), "127.0.0.2");
  EXPECT_FALSE(otherDevice.SessionId().empty()) << "another address has room of its own";

  int destroyed = gDestroyed;
  a.reset();  // A loses its connection: it gives way to a new session
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the server notices the close
    WsClient c(port_, JoinQuery(TabId(4)));
    if (!c.SessionId().empty()) {
      EXPECT_TRUE(Batch(c, "LoginOk"));
      break;
    }
  }
  ASSERT_TRUE(SessionsBecome(3));
  EXPECT_EQ(gDestroyed, destroyed + 1);
  WsClient late(port_, JoinQuery(TabId(1), idA));
  EXPECT_NE(late.SessionId(), idA) << "the session that gave way is gone";
}

TEST_F(ConnectionTest, OversizedMessageClosesTheConnectionNotTheSession) {
  Start();
  std::string id;
  {
    WsClient ws(port_, JoinQuery(TabId(1)));
    id = ws.SessionId();
    ASSERT_TRUE(Batch(ws, "LoginOk"));
    ws.Send(std::string(4096, 'x'));
    while (ws.Next()) {}
    EXPECT_EQ(ws.Reason().code, boost::beast::websocket::close_code::too_big);
  }
  WsClient again(port_, JoinQuery(TabId(1), id));
  EXPECT_EQ(again.SessionId(), id);
  EXPECT_TRUE(Batch(again, "LoginOk"));
}

TEST_F(ConnectionTest, SessionEndsAfterTheTimeOutWithoutContact) {
  Start(300);
  int before = gDestroyed;
  auto [id, instance] = JoinAndLeave(TabId(1));
  ASSERT_FALSE(id.empty());
  for (int i = 0; i < 200 && server_.SessionCount() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(server_.SessionCount(), 0u);
  EXPECT_EQ(gDestroyed, before + 1);
  WsClient late(port_, JoinQuery(TabId(1), id, instance));
  EXPECT_FALSE(late.Joined());
  ASSERT_TRUE(late.Refused());
  EXPECT_EQ(late.Refused()->value("text", ""), "Session closed");
}

TEST_F(ConnectionTest, RunReturnsZeroAfterQuitAndEndsEverySession) {
  server_.ServerMessages.terminateMessage = "Server stopped";
  Start();
  int created = gModules, destroyed = gDestroyed;
  WsClient ws(port_, JoinQuery(TabId(1)));
  ASSERT_TRUE(Batch(ws, "LoginOk"));
  WsClient(port_, JoinQuery(TabId(2))).SessionId();  // a session whose browser left
  for (int i = 0; i < 100 && gModules < created + 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
