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

#include <gtest/gtest.h>

#include "Installation.h"
#include "SignInPage.h"

namespace {

using servertest::FreePort;
using servertest::Installation;
using servertest::SignInPage;

constexpr const char* kWrongPassword = "Пароль не вірний";
constexpr const char* kLockedUkrainian = "Забагато невірних паролів з цього пристрою. Спробуйте знову через 15 хв.";
constexpr const char* kLockedEnglish = "Too many wrong passwords from this device. Try again in 15 min.";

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
  EXPECT_EQ(Count(log, "sign-in from " + guesser + " locked for 15 min"), 1);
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
