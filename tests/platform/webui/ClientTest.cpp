// What a session learns from its client: cookies and the device.
#include <gtest/gtest.h>

#include "platform/webui/ClientInfo.h"
#include "platform/webui/Cookies.h"

namespace {

TEST(Cookies, NamesMatchWithoutRegardToCase) {
  webui::Cookies c;
  // Blanks around names and values are dropped, "broken" has no equals sign and is skipped, and
  // %D0%A3 decodes to the two UTF-8 bytes of one letter.
  c.Load("_lang=2; _THEME=ios;  _view = 1 ;broken; =x; a=%D0%A3");
  EXPECT_EQ(c.Value("_Lang"), "2");
  EXPECT_EQ(c.Value("_theme"), "ios");
  EXPECT_EQ(c.Value("_view"), "1");
  EXPECT_EQ(c.Value("a"), "\xD0\xA3");
  // A missing cookie reads as empty text; Has is what tells it from an empty one.
  EXPECT_EQ(c.Value("missing"), "");
  EXPECT_FALSE(c.Has("broken"));
}

TEST(Cookies, WritesExpireAtTheStartOfTheDayAndCarryThePath) {
  webui::Cookies c;
  c.Set("_lang", "3", 40, "/");
  // Taking the writes also empties the queue, as the last check shows, so a cookie is sent once.
  auto writes = c.TakeWrites();
  ASSERT_EQ(writes.size(), 1u);
  // A value just set can be read back at once, without waiting for the browser to return it.
  EXPECT_EQ(c.Value("_LANG"), "3");
  std::time_t t = std::chrono::system_clock::to_time_t(writes[0].expires);
  std::tm tm{};
  // Midnight is meant in local time, hence localtime_r and not gmtime_r.
  localtime_r(&t, &tm);
  EXPECT_EQ(tm.tm_hour, 0);
  EXPECT_EQ(tm.tm_min, 0);
  auto days =
      std::chrono::duration_cast<std::chrono::hours>(writes[0].expires - std::chrono::system_clock::now()).count() /
      24.0;
  // Moving back to midnight takes up to a day off the 40. The cast to whole hours can lose another
  // hour and a clock change one more: 38 days and 22 hours is 38.92, still above the bound.
  EXPECT_GT(days, 38.9);
  EXPECT_LE(days, 40.0);
  std::string text = webui::CookieString(writes[0]);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(text.rfind("_lang=3; expires=", 0), 0u) << text;
  EXPECT_NE(text.find("; path=/"), std::string::npos);
  EXPECT_TRUE(c.TakeWrites().empty());
}

TEST(ClientInfo, PlatformsAndBrowserFromTheUserAgent) {
  using P = webui::Platform;
  using B = webui::BrowserType;
  struct Case {
    const char* ua;
    webui::PlatformSet platforms;
    B browser;
  };
  // Browser names overlap: Opera's text also contains Chrome and Safari, and Chrome's contains
  // Safari, so the more specific name has to win. Android without "Mobile" means a tablet, and an
  // empty text counts as a desktop.
  const Case cases[] = {
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
       "Mobile/15E148 Safari/604.1",
       {P::iPhone, P::iOS, P::Phone, P::Mobile},
       B::Safari},
      {"Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) CriOS/120.0 "
       "Mobile/15E148 Safari/604.1",
       {P::iPad, P::iOS, P::Tablet, P::Mobile},
       B::Chrome},
      {"Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile "
       "Safari/537.36",
       {P::Android, P::Phone, P::Mobile},
       B::Chrome},
      {"Mozilla/5.0 (Linux; Android 12; SM-X200) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36",
       {P::Android, P::Tablet, P::Mobile},
       B::Chrome},
      {"Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0", {P::Desktop}, B::Firefox},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 "
       "OPR/105.0",
       {P::Desktop},
       B::Opera},
      {"Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko", {P::Desktop}, B::IE},
      {"Mozilla/5.0 (compatible; Konqueror/4.5; Linux) KHTML/4.5.5 (like Gecko)", {P::Desktop}, B::Konqueror},
      {"", {P::Desktop}, B::Unknown},
  };
  for (const auto& c : cases) {
    auto info = webui::DetectClient(c.ua);
    // The whole sets are compared, so an extra platform fails just as a missing one does.
    EXPECT_TRUE(info.platforms == c.platforms) << c.ua;
    EXPECT_EQ(info.browser, c.browser) << c.ua;
  }
}

}  // namespace
