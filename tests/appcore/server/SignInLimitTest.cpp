// Wrong passwords over the browser's WebSocket against the real server on a
// demo database: a guesser who tries as fast as he can from one address, and
// a waiter who mistypes twice. The first pause after the free mistakes is cut
// to a millisecond in the settings, so the lock comes within the test.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Installation.h"
#include "tests/platform/webui/TestClient.h"

namespace {

using servertest::FreePort;
using servertest::Installation;
using webuitest::JoinQuery;
using webuitest::TabId;
using webuitest::WsClient;

constexpr const char* kWrongPassword = "Пароль не вірний";
constexpr const char* kLockedUkrainian = "Забагато невірних паролів з цього пристрою. Спробуйте знову через 15 хв.";
constexpr const char* kLockedEnglish = "Too many wrong passwords from this device. Try again in 15 min.";

// The id of the control named `name` in a batch ("" when it is not there).
std::string IdOf(const nlohmann::json& batch, const std::string& name) {
  const std::string text = batch.dump();
  const auto at = text.find("\"name\":\"" + name + "\"");
  if (at == std::string::npos) return {};
  const auto id = text.rfind("\"id\":\"c", at);
  return text.substr(id + 6, text.find('"', id + 6) - id - 6);
}

// A browser tab on the sign-in screen, from one address.
class SignInPage {
 public:
  SignInPage(int port, const std::string& from, int tab, const std::string& cookie = {})
      : ws_(port, JoinQuery(TabId(tab)), from, cookie) {
    auto form = ws_.WaitFor([](const nlohmann::json& m) { return !IdOf(m, "mPassword").empty(); });
    if (form) field_ = IdOf(*form, "mPassword");
  }
  bool Ready() const { return !field_.empty(); }

  // Types the password and presses Enter: the text of the message box that
  // answers (which is then closed), or "signed in".
  std::string Try(const std::string& password) {
    ws_.Send(nlohmann::json{{"t", "ev"}, {"id", field_}, {"ev", "change"}, {"value", password}});
    ws_.Send(nlohmann::json{{"t", "ev"}, {"id", field_}, {"ev", "keyup"}, {"key", 13}, {"value", password}});
    auto answer = ws_.WaitFor([](const nlohmann::json& m) {
      const std::string text = m.dump();
      return text.find("\"op\":\"msg\"") != std::string::npos || text.find("\"MainmForm\"") != std::string::npos;
    });
    if (!answer) return "no answer";
    for (const auto& op : (*answer)["ops"]) {
      if (op.value("op", "") != "msg") continue;
      ws_.Send(nlohmann::json{{"t", "msg"}, {"id", op["id"]}, {"result", 1}, {"value", ""}});
      ws_.WaitFor([](const nlohmann::json& m) { return m.dump().find("\"msgclose\"") != std::string::npos; });
      return op.value("text", "");
    }
    return "signed in";
  }

 private:
  WsClient ws_;
  std::string field_;
};

class SignInLimitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installation = new Installation;
    const std::string database = installation->Dir() + "demo.fdb";
    ASSERT_EQ(std::system((std::string(MKDEMODB) + " " + database + " >/dev/null").c_str()), 0);
    port = FreePort();
    installation->WriteFile("qx_tablet.ini", "[Database Setting]\nProtocol=0\nDataBase=" + database +
                                                 "\nUserName=SYSDBA\nCodePage=UTF8\n"
                                                 "[POS Setting]\nPort=" + std::to_string(port) +
                                                 "\nVel_terminal_name=kassa 1\nPOS_IDDepot=1\n"
                                                 "[Limits]\nSignInPauseMs=1\n");
    installation->Start();
    ASSERT_TRUE(installation->WaitListening(port)) << installation->Stderr();
  }
  static void TearDownTestSuite() {
    delete installation;
    installation = nullptr;
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  static Installation* installation;
  static int port;
};
Installation* SignInLimitTest::installation = nullptr;
int SignInLimitTest::port = 0;

// Eight pages of one address guess as fast as the server answers: ten
// passwords are checked, then the address is locked, the right password
// included, in the language of the page that asks; every wrong password is
// in the log with the address and without what was typed.
TEST_F(SignInLimitTest, AGuesserFromOneAddressIsLockedAfterTenWrongPasswords) {
  const std::string guesser = "127.0.0.3";
  std::atomic<int> checked{0}, locked{0}, other{0};
  std::vector<std::thread> pages;
  for (int p = 0; p < 8; ++p) {
    pages.emplace_back([&, p] {
      SignInPage page(port, guesser, 10 + p);
      if (!page.Ready()) return ++other, void();
      for (int i = 0; i < 40 && locked == 0; ++i) {
        const std::string answer = page.Try("guess-" + std::to_string(p * 100 + i));
        if (answer == kWrongPassword) ++checked;
        else if (answer == kLockedUkrainian) ++locked;
        else if (answer.rfind("Забагато невірних паролів.", 0) != 0) ++other;  // a short pause: tried too soon
      }
    });
  }
  for (auto& t : pages) t.join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(checked, 10);
  EXPECT_GT(locked, 0);

  SignInPage manager(port, guesser, 20);
  ASSERT_TRUE(manager.Ready());
  EXPECT_EQ(manager.Try("1111"), kLockedUkrainian);
  SignInPage english(port, guesser, 21, "_lang=3");
  ASSERT_TRUE(english.Ready());
  EXPECT_EQ(english.Try("1111"), kLockedEnglish);

  const std::string log = installation->Log();
  EXPECT_EQ(Count(log, "sign-in failed from " + guesser), 10);
  EXPECT_GE(Count(log, "sign-in refused from " + guesser), 2);
  EXPECT_EQ(log.find("guess-"), std::string::npos) << "no typed text in the log";
}

TEST_F(SignInLimitTest, AWaiterWhoMistypesTwiceSignsInWithTheThirdTry) {
  SignInPage page(port, "127.0.0.4", 30);
  ASSERT_TRUE(page.Ready());
  EXPECT_EQ(page.Try("2221"), kWrongPassword);
  EXPECT_EQ(page.Try("2223"), kWrongPassword);
  EXPECT_EQ(page.Try("2222"), "signed in");
  EXPECT_EQ(Count(installation->Log(), "sign-in failed from 127.0.0.4"), 2);
}

}  // namespace
