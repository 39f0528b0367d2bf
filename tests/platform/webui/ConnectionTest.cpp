// The server end to end over real sockets: joining and rejoining sessions,
// the sessions of one address, refusals of bad input, the login form before
// the main form, time-outs and shutdown.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "TestClient.h"
#include "platform/webui/WebUI.h"

namespace {

using webuitest::BrowserCookie;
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
    AddNamed<webui::Button>("LoginCancel")->SetModalResult(webui::mrCancel);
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
  void Start(int timeoutMs = 600000, std::size_t perAddress = 100, int signInGraceMs = 5000) {
    server_.Port = 0;
    server_.Limits.sessionsPerAddress = perAddress;
    server_.Limits.signInGraceMs = signInGraceMs;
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
  // Taps the login form's OK: the session is signed in.
  static bool SignIn(WsClient& ws) {
    auto login = Batch(ws, "LoginOk");
    if (!login) return false;
    ws.Send(nlohmann::json{{"t", "ev"}, {"id", IdOf(*login, "LoginOk")}, {"ev", "click"}});
    return Batch(ws, "MainLabel").has_value();
  }
  // Joins as this tab of browser 1, waits for the first screen (signs in
  // when asked) and leaves: the session's id and the server's instance
  // (empty when that failed).
  std::pair<std::string, std::string> JoinAndLeave(const std::string& tab, bool signIn = false) {
    WsClient ws(port_, JoinQuery(tab), {}, BrowserCookie(1));
    auto joined = ws.Joined();
    if (!joined || !(signIn ? SignIn(ws) : Batch(ws, "LoginOk").has_value())) return {};
    return {joined->value("id", ""), joined->value("instance", "")};
  }
  // The quiet end of a page: a batch that makes it start anew.
  static bool IsRestart(const nlohmann::json& m) {
    return m.value("t", "") == "batch" && m.dump().find("\"op\":\"restart\"") != std::string::npos;
  }
  static bool Restarted(WsClient& ws) { return ws.WaitFor(IsRestart).has_value(); }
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

// Only the tab and browser that opened a session take it again, from any
// address (a phone back from another network): a copied session and tab id
// in another browser (another cookie jar) get a session of their own. A page
// that starts gets a new session otherwise; a page that lost its connection
// hears why its session is gone.
TEST_F(ConnectionTest, OnlyTheSameTabOfTheSameBrowserRejoins) {
  Start();
  auto [id, instance] = JoinAndLeave(TabId(1), true);
  ASSERT_FALSE(id.empty());
  struct Case {
    std::string query, from, cookie;
    std::string answer;  // "same", "new", or the refusal's type
  };
  const std::string otherRun(instance.size(), instance[0] == '0' ? '1' : '0');
  const std::string own = BrowserCookie(1), other = BrowserCookie(2);
  const Case cases[] = {
      {JoinQuery(TabId(1), id), "", own, "same"},
      {JoinQuery(TabId(1), id, instance), "", "_lang=2; " + own, "same"},
      {JoinQuery(TabId(2), id), "", own, "new"},
      {JoinQuery(TabId(1), id), "127.0.0.2", own, "same"},
      {JoinQuery(TabId(1), id), "", other, "new"},
      {JoinQuery(TabId(1), id), "", "", "new"},
      {JoinQuery(TabId(1), id), "", "webui_browser=" + TabId(1).substr(1), "new"},
      {"session=" + id, "", own, "new"},
      {JoinQuery(TabId(2), id, instance), "", own, "invalid"},
      {JoinQuery(TabId(1), id, instance), "127.0.0.2", own, "same"},
      {JoinQuery(TabId(1), id, instance), "", other, "invalid"},
      {JoinQuery(TabId(1), "0123456789abcdef0123456789abcdef", instance), "", own, "invalid"},
      {JoinQuery(TabId(1), "not-a-session", instance), "", own, "invalid"},
      {JoinQuery(TabId(1), "0123456789abcdef0123456789abcdef", otherRun), "", own, "ended"},
  };
  for (const auto& c : cases) {
    WsClient ws(port_, c.query, c.from, c.cookie);
    const std::string what = c.query + " from " + c.from + " with " + c.cookie;
    auto joined = ws.Joined();
    if (c.answer == "same" || c.answer == "new") {
      ASSERT_TRUE(joined) << what;
      EXPECT_EQ(joined->value("id", "") == id, c.answer == "same") << what;
      EXPECT_TRUE(Batch(ws, c.answer == "same" ? "MainLabel" : "LoginOk")) << what;
      continue;
    }
    ASSERT_FALSE(joined) << what;
    ASSERT_TRUE(ws.Refused()) << what;
    EXPECT_EQ(ws.Refused()->value("t", ""), c.answer) << what;
    EXPECT_EQ(ws.Refused()->value("text", ""), c.answer == "ended" ? "Web session terminated" : "Session closed");
  }
}

// A rejoin gets the whole screen; the connection it replaces belongs to
// another page, which hears that the session went elsewhere.
TEST_F(ConnectionTest, RejoinTakesTheScreenAndEndsTheOldPage) {
  Start();
  WsClient first(port_, JoinQuery(TabId(1)), {}, BrowserCookie(1));
  const std::string id = first.SessionId();
  ASSERT_TRUE(Batch(first, "LoginOk"));
  WsClient again(port_, JoinQuery(TabId(1), id), {}, BrowserCookie(1));
  EXPECT_EQ(again.SessionId(), id);
  EXPECT_TRUE(Batch(again, "LoginOk"));
  auto told = first.WaitFor([](const nlohmann::json& m) { return m.value("t", "") == "ended"; });
  ASSERT_TRUE(told);
  EXPECT_EQ(told->value("text", ""), "Web session terminated");
  EXPECT_EQ(server_.SessionCount(), 1u);
}

// One address holds a bounded number of sessions: a new one ends the
// address's signed-in session that lost its connection longest ago, or is
// refused in the browser's language when all of them are connected.
TEST_F(ConnectionTest, OneAddressHoldsABoundedNumberOfSessions) {
  server_.OnSessionLimitText = [](const webui::Cookies& c) { return "full " + c.Value("_Lang"); };
  Start(600000, 2, 60000);
  auto a = std::make_unique<WsClient>(port_, JoinQuery(TabId(1)), "", BrowserCookie(1));
  auto b = std::make_unique<WsClient>(port_, JoinQuery(TabId(2)), "", BrowserCookie(1));
  const std::string idA = a->SessionId();
  ASSERT_FALSE(idA.empty());
  ASSERT_FALSE(b->SessionId().empty());
  ASSERT_TRUE(SignIn(*a));
  ASSERT_TRUE(SignIn(*b));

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
  WsClient late(port_, JoinQuery(TabId(1), idA), {}, BrowserCookie(1));
  EXPECT_NE(late.SessionId(), idA) << "the session that gave way is gone";
}

// At the address's limit a session that never signed in gives way before a
// signed-in waiter who lost the signal: a sign-in page left makes room, one
// still open has the new page refused; the waiter's session lives on.
class GiveWayTest : public ConnectionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GiveWayTest, SessionsThatNeverSignedInGiveWayFirst) {
  const bool pageOpen = GetParam();
  Start(600000, 2, 60000);
  auto [waiter, instance] = JoinAndLeave(TabId(1), true);
  ASSERT_FALSE(waiter.empty());
  auto page = std::make_unique<WsClient>(port_, JoinQuery(TabId(2)), "", BrowserCookie(2));
  ASSERT_TRUE(Batch(*page, "LoginOk"));
  if (!pageOpen) page.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the server notices a close

  WsClient newcomer(port_, JoinQuery(TabId(3)), "", BrowserCookie(3));
  EXPECT_EQ(newcomer.SessionId().empty(), pageOpen);
  WsClient back(port_, JoinQuery(TabId(1), waiter, instance), "", BrowserCookie(1));
  EXPECT_EQ(back.SessionId(), waiter) << "the waiter's session lives";
  EXPECT_TRUE(Batch(back, "MainLabel"));
}

INSTANTIATE_TEST_SUITE_P(SignInPage, GiveWayTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Open" : "Left"; });

// A full server makes room for a newcomer: the session that never signed in
// and started first gives way, its page quietly starting anew; a signed-in
// session never does, so a server full of them refuses.
TEST_F(ConnectionTest, AFullServerMakesRoomFromTheOldestSignInPage) {
  server_.Limits.maxSessions = 3;
  server_.ServerMessages.serverUnavailable = "Server full";
  Start();
  auto join = [this](int n) {
    auto ws = std::make_unique<WsClient>(port_, JoinQuery(TabId(n)), "127.0.0." + std::to_string(n),
                                         BrowserCookie(n));
    return ws->SessionId().empty() ? nullptr : std::move(ws);
  };
  auto waiter = join(2);
  ASSERT_TRUE(waiter && SignIn(*waiter));
  auto first = join(3), second = join(4);
  ASSERT_TRUE(first && second);

  auto third = join(5);
  ASSERT_TRUE(third) << "the oldest sign-in page gives way";
  EXPECT_TRUE(Restarted(*first));
  ASSERT_TRUE(SessionsBecome(3));
  auto fourth = join(6);
  ASSERT_TRUE(fourth);
  EXPECT_TRUE(Restarted(*second));
  ASSERT_TRUE(SessionsBecome(3));

  ASSERT_TRUE(SignIn(*third) && SignIn(*fourth));
  WsClient refused(port_, JoinQuery(TabId(7)), "127.0.0.7", BrowserCookie(7));
  EXPECT_FALSE(refused.Joined()) << "signed-in sessions never make room";
  ASSERT_TRUE(refused.Refused());
  EXPECT_EQ(refused.Refused()->value("text", ""), "Server full");
  EXPECT_EQ(server_.SessionCount(), 3u);
}

// A page on the sign-in screen without a user action for a while starts a
// new session without a word, and so does one whose browser had gone when
// it comes back; a signed-in session left as long lives on.
TEST_F(ConnectionTest, ASignInPageLeftIdleStartsAfreshQuietly) {
  server_.Limits.signInIdleMs = 300;
  Start(600000, 100, 300);
  auto [waiter, instance] = JoinAndLeave(TabId(1), true);
  ASSERT_FALSE(waiter.empty());
  WsClient page(port_, JoinQuery(TabId(2)), {}, BrowserCookie(2));
  ASSERT_FALSE(page.SessionId().empty());
  ASSERT_TRUE(Batch(page, "LoginOk"));
  EXPECT_TRUE(Restarted(page));

  auto [gone, sameInstance] = JoinAndLeave(TabId(3));
  ASSERT_FALSE(gone.empty());
  ASSERT_TRUE(SessionsBecome(1));
  WsClient back(port_, JoinQuery(TabId(3), gone, sameInstance), {}, BrowserCookie(1));
  EXPECT_FALSE(back.Joined());
  ASSERT_TRUE(back.Refused());
  EXPECT_TRUE(IsRestart(*back.Refused())) << back.Refused()->dump();

  WsClient waiterBack(port_, JoinQuery(TabId(1), waiter, instance), {}, BrowserCookie(1));
  EXPECT_EQ(waiterBack.SessionId(), waiter);
  EXPECT_TRUE(Batch(waiterBack, "MainLabel"));
}

// Joins that close at once (a flood, or pages left on the sign-in screen)
// end within the grace and free all they held: the server and the address
// have room again at once, and a waiter who signed in keeps their session.
TEST_F(ConnectionTest, AFloodOfAbandonedJoinsLeavesRoomForTheNextWaiter) {
  server_.Limits.maxSessions = 12;
  Start(600000, 4, 300);
  auto [waiter, instance] = JoinAndLeave(TabId(1), true);
  ASSERT_FALSE(waiter.empty());
  const int created = gModules, destroyed = gDestroyed;
  for (int i = 0; i < 60; ++i) {
    WsClient join(port_, JoinQuery(TabId(100 + i)), "127.0.0." + std::to_string(2 + i % 3), BrowserCookie(100 + i));
    join.Joined();
  }
  ASSERT_GT(gModules, created);
  ASSERT_TRUE(SessionsBecome(1)) << "left: " << server_.SessionCount();
  EXPECT_EQ(gDestroyed - destroyed, gModules - created) << "every abandoned session freed";

  WsClient fresh(port_, JoinQuery(TabId(2)), "127.0.0.2", BrowserCookie(2));
  ASSERT_FALSE(fresh.SessionId().empty());
  EXPECT_TRUE(SignIn(fresh));
  WsClient back(port_, JoinQuery(TabId(1), waiter, instance), "", BrowserCookie(1));
  EXPECT_EQ(back.SessionId(), waiter);
  EXPECT_TRUE(Batch(back, "MainLabel"));
}

// A session left with no form to show (its login form cancelled) ends: the
// page hears so, and a reload of its tab starts a new session.
TEST_F(ConnectionTest, ASessionLeftWithNoFormEnds) {
  Start();
  WsClient ws(port_, JoinQuery(TabId(1)), {}, BrowserCookie(1));
  const std::string id = ws.SessionId();
  auto login = Batch(ws, "LoginOk");
  ASSERT_TRUE(login);
  ws.Send(nlohmann::json{{"t", "ev"}, {"id", IdOf(*login, "LoginCancel")}, {"ev", "click"}});
  auto ended = ws.WaitFor([](const nlohmann::json& m) { return m.value("t", "") == "ended"; });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->value("text", ""), "Web session terminated");
  WsClient reload(port_, JoinQuery(TabId(1), id), {}, BrowserCookie(1));
  const std::string again = reload.SessionId();
  EXPECT_FALSE(again.empty());
  EXPECT_NE(again, id);
  EXPECT_TRUE(Batch(reload, "LoginOk"));
}

TEST_F(ConnectionTest, OversizedMessageClosesTheConnectionNotTheSession) {
  Start();
  std::string id;
  {
    WsClient ws(port_, JoinQuery(TabId(1)), {}, BrowserCookie(1));
    id = ws.SessionId();
    ASSERT_TRUE(Batch(ws, "LoginOk"));
    ws.Send(std::string(4096, 'x'));
    while (ws.Next()) {}
    EXPECT_EQ(ws.Reason().code, boost::beast::websocket::close_code::too_big);
  }
  WsClient again(port_, JoinQuery(TabId(1), id), {}, BrowserCookie(1));
  EXPECT_EQ(again.SessionId(), id);
  EXPECT_TRUE(Batch(again, "LoginOk"));
}

TEST_F(ConnectionTest, SessionEndsAfterTheTimeOutWithoutContact) {
  Start(300);
  int before = gDestroyed;
  auto [id, instance] = JoinAndLeave(TabId(1), true);
  ASSERT_FALSE(id.empty());
  for (int i = 0; i < 200 && server_.SessionCount() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(server_.SessionCount(), 0u);
  EXPECT_EQ(gDestroyed, before + 1);
  WsClient late(port_, JoinQuery(TabId(1), id, instance), {}, BrowserCookie(1));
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
