// Starts the real server program from a folder laid out like an installation
// and checks what a browser and the log see.

#include <sys/socket.h>

#include <gtest/gtest.h>

#include "Installation.h"
#include "tests/platform/webui/TestClient.h"

using namespace std::chrono_literals;

namespace {

using servertest::Connect;
using servertest::FreePort;
using servertest::Installation;

std::string HttpGet(int port, const std::string& path) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  // "Connection: close" matters here: the loop below reads until the server ends the connection,
  // and on a connection kept open it would go on waiting.
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), 0);
  std::string response;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return response;
}

}  // namespace

// Every case that needs the default port runs here, one after the other.
TEST(ServerStart, DefaultPortWithMissingOrBrokenSettings) {
  // Three ways to give no usable port: no file, a value that is not a number, and a port under
  // another section, where 9000 must be ignored in favour of 8077.
  const std::string settings[] = {
      "",  // no settings file at all
      "garbage\n[POS Setting]\nPort=abc\nSessionTimeout=soon\n",
      "[Other]\nPort=9000\n",
  };
  for (const std::string& ini : settings) {
    // A new folder for each round, so nothing written for one case reaches the next. The rounds
    // share port 8077, so the process of one must be gone before the next starts.
    Installation installation;
    if (!ini.empty()) installation.WriteFile("qx_tablet.ini", ini);
    installation.Start();
    ASSERT_TRUE(installation.WaitListening(8077)) << ini << installation.Stderr();
    // Stop returns 128 plus the signal number for a process killed by a signal, so 0 proves that
    // the program handled SIGTERM and exited by itself; plain death by SIGTERM would give 143.
    EXPECT_EQ(installation.Stop(), 0) << ini;
  }
}

TEST(ServerStart, PortFromPosSettingAndPageWithStyleRules) {
  Installation installation;
  const int port = FreePort();
  // Section in lower case, key in upper case and blanks round the equals sign: the port is found
  // only if the reader tolerates all three.
  installation.WriteFile("qx_tablet.ini", "[pos setting]\nPORT = " + std::to_string(port) + "\n");
  installation.Start();
  ASSERT_TRUE(installation.WaitListening(port)) << installation.Stderr();

  const std::string page = HttpGet(port, "/");
  EXPECT_NE(page.find("<title>Velmora KX Skarbo</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("width=device-width, initial-scale=1, maximum-scale=1"), std::string::npos);
  EXPECT_NE(page.find(".x-itemheader"), std::string::npos);
  EXPECT_NE(page.find(".custom64Glyph .x-icon-el"), std::string::npos);
  // SIGINT must lead to the same orderly exit as SIGTERM; an unhandled one would show as 130.
  EXPECT_EQ(installation.Stop(SIGINT), 0);
}

TEST(ServerStart, StyleSheetBesideTheProgramDropsTheBuiltInRules) {
  Installation installation;
  const int port = FreePort();
  installation.WriteFile("qx_tablet.ini", "[POS Setting]\nPort=" + std::to_string(port) + "\n");
  installation.WriteFile("css/default.css", "body { color: black; }\n");
  installation.Start();
  ASSERT_TRUE(installation.WaitListening(port));
  const std::string page = HttpGet(port, "/");
  // This has to hold before the two absence checks mean anything: an empty response would pass
  // them as well.
  EXPECT_NE(page.find("Velmora KX Skarbo"), std::string::npos);
  EXPECT_EQ(page.find(".x-itemheader"), std::string::npos);
  EXPECT_EQ(page.find(".custom64Glyph"), std::string::npos);
}

TEST(ServerStart, LogsTheSixFrameworkFoldersAtEveryStart) {
  Installation installation;
  const int port = FreePort();
  installation.WriteFile("qx_tablet.ini", "[POS Setting]\nPort=" + std::to_string(port) + "\n");
  // Both runs use one folder and therefore one log, which the second start must extend rather than
  // replace.
  for (int start = 1; start <= 2; ++start) {
    installation.Start();
    ASSERT_TRUE(installation.WaitListening(port));
    ASSERT_EQ(installation.Stop(), 0);
  }
  std::vector<std::string> folders;
  std::istringstream log(installation.Log());
  for (std::string line; std::getline(log, line);) {
    // An empty line has to stop the test here, because back() on an empty string is undefined.
    ASSERT_FALSE(line.empty());
    // getline removes the line feed and leaves the carriage return, so this checks for CRLF line
    // ends.
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    // Finds the second tab, the one between time and message. With no tab at all, npos + 1 wraps
    // to 0, the outer search fails too, and the next assertion reports the line.
    const auto text = line.find('\t', line.find('\t') + 1);
    ASSERT_NE(text, std::string::npos) << line;
    ASSERT_EQ(line.substr(0, text).size(), 19u) << line;  // dd/MM/yyyy TAB HH:mm:ss
    const std::string message = line.substr(text + 1);
    if (message.rfind(installation.Dir() + "cgi/", 0) == 0) folders.push_back(message);
  }
  const std::string cgi = installation.Dir() + "cgi/";
  const std::vector<std::string> once = {cgi + "1579_ext/", cgi + "1579_touch/", cgi + "1579_unim/", cgi + "1579_uni/",
                                         cgi};
  // Two starts with six messages each. The size is asserted first because the loop indexes without
  // a check; the messages of the second start begin at index 6.
  ASSERT_EQ(folders.size(), 12u);
  for (int start = 0; start < 2; ++start)
    for (size_t i = 0; i < once.size(); ++i) EXPECT_EQ(folders[start * 6 + i], once[i]);
}

TEST(ServerStart, PortInUseGivesOneClearMessageAndFailure) {
  const int port = FreePort();
  const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
  // The address stays zero, which is INADDR_ANY, so the blocker holds the port on loopback too.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(blocker, 1), 0);

  Installation installation;
  installation.WriteFile("qx_tablet.ini", "[POS Setting]\nPort=" + std::to_string(port) + "\n");
  installation.Start();
  // WaitExit sends no signal, so the program has to give up by itself; it blocks until that
  // happens.
  EXPECT_NE(installation.WaitExit(), 0);
  EXPECT_NE(installation.Stderr().find(std::to_string(port)), std::string::npos) << installation.Stderr();
  ::close(blocker);
}

// Sessions start when a browser joins; the settings bound those of one
// address, and the refusal is worded in the browser's language.
TEST(ServerStart, SessionsPerAddressFromTheSettingsWithARefusalInTheBrowsersLanguage) {
  Installation installation;
  const int port = FreePort();
  installation.WriteFile("qx_tablet.ini",
                         "[POS Setting]\nPort=" + std::to_string(port) + "\n[Limits]\nSessionsPerAddress=1\n");
  installation.Start();
  ASSERT_TRUE(installation.WaitListening(port)) << installation.Stderr();
  // Fetching the page must not use up the single session allowed, or the join below would be
  // refused.
  EXPECT_NE(HttpGet(port, "/").find("<title>"), std::string::npos);

  // Stays in scope to the end of the test, so its session fills the limit while the others try.
  webuitest::WsClient first(port, webuitest::JoinQuery(webuitest::TabId(1)));
  ASSERT_FALSE(first.SessionId().empty());
  struct Case {
    const char* cookie;
    const char* text;
  };
  const Case cases[] = {
      {"", "Забагато сесій з цієї адреси. Закрийте зайві вкладки або спробуйте пізніше."},
      {"_lang=2", "Túl sok munkamenet erről a címről. Zárja be a felesleges lapokat, vagy próbálja később."},
      {"_lang=3", "Too many sessions from this address. Close the tabs you do not need or try again later."},
  };
  for (const auto& c : cases) {
    // A different tab id makes this a second browser tab, and the empty argument leaves the source
    // address unset, as for the first client.
    webuitest::WsClient refused(port, webuitest::JoinQuery(webuitest::TabId(2)), {}, c.cookie);
    EXPECT_FALSE(refused.Joined()) << c.cookie;
    // Asserted rather than expected, because the next line dereferences the refusal.
    ASSERT_TRUE(refused.Refused()) << c.cookie;
    EXPECT_EQ(refused.Refused()->value("text", ""), c.text);
  }
  // The first client is still connected here, so an open session must not spoil the orderly exit.
  EXPECT_EQ(installation.Stop(), 0);
}
