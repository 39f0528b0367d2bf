// Session start of the data module: settings file, cookies, database names.
// The module is created without a browser; the cookies are what a device sent.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "cardterminal/Privat.h"
#include "platform/rtl/Paths.h"

namespace fs = std::filesystem;

namespace {

// Gives a test its own folder and starts modules from it, so a test sees the state a session has
// right after its create step.
class SessionStart : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("dm-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A module that read the given settings text and cookie header.
  std::unique_ptr<TUniMainModule> Start(const std::string& ini, const std::string& cookies = "") {
    auto module = std::make_unique<TUniMainModule>();
    // The path and the cookies have to be in place before UniGUIMainModuleCreate, which takes its
    // settings and preferences from them.
    module->SettingsFile = (dir_ / "qx_tablet.ini").string();
    // Empty text writes no file at all, so Start("") covers a missing settings file, not an empty
    // one. The temporary stream closes at the end of the statement, which puts the text on disk
    // before the module reads it.
    if (!ini.empty()) std::ofstream(module->SettingsFile) << ini;
    module->Cookies().Load(cookies);
    module->UniGUIMainModuleCreate();
    return module;
  }

  fs::path dir_;
};

// Returns the whole log, or an empty string if it cannot be opened. Earlier entries may be in it,
// so tests search it for a text.
std::string Log() {
  std::ifstream in(rtl::LogFileName(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST_F(SessionStart, DatabaseNameByProtocol) {
  // One server and one path, joined as the protocol number says: 0 leaves the server out although
  // it is set, 1, 2 and 3 differ in the separators, and 7, a number without a form of its own,
  // gives an empty name.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "C:/Data/pos.fdb"},
      {1, "\\\\10.0.0.5\\C:/Data/pos.fdb"},
      {2, "10.0.0.5@C:/Data/pos.fdb"},
      {3, "10.0.0.5:C:/Data/pos.fdb"},
      {7, ""},
  };
  for (const auto& [protocol, expected] : cases) {
    auto module = Start("[Database Setting]\nProtocol=" + std::to_string(protocol) +
                        "\nServer=10.0.0.5\nDataBase=C:/Data/pos.fdb\n");
    EXPECT_EQ(module->webdatabase.DatabaseName(), expected) << protocol;
    EXPECT_FALSE(module->webdatabase.Connected());
  }
}

TEST_F(SessionStart, ConnectionParametersOnlyWhenSet) {
  auto bare = Start("[Database Setting]\nServer=x\n");
  // The code page is the one parameter present without a setting. The name below is "Empty"
  // because the text gives a server but no DataBase.
  EXPECT_EQ(bare->webdatabase.Params(), std::vector<std::string>{"lc_ctype=WIN1251"});
  EXPECT_EQ(bare->webdatabase.DatabaseName(), "Empty");

  auto full = Start("[Database Setting]\nUserName=POS\nPassword=secret\nRole=WAITER\nCodePage=UTF8\n");
  EXPECT_EQ(full->webdatabase.Params(),
            (std::vector<std::string>{"user_name=POS", "password=secret", "sql_role_name=WAITER", "lc_ctype=UTF8"}));
}

TEST_F(SessionStart, LoginDatabaseDefaults) {
  auto module = Start("");
  EXPECT_EQ(module->LoginDatabase.DatabaseName(), "127.0.0.1:logindata");
  // Unlike webdatabase, the login database lists its password even when none is set.
  EXPECT_EQ(module->LoginDatabase.Params(),
            (std::vector<std::string>{"user_name=SYSDBA", "password=", "lc_ctype=UTF8"}));
}

TEST_F(SessionStart, PosSettingsAndTheirDefaults) {
  auto defaults = Start("");
  const TPOSSetting& d = *defaults->POSSetting;
  EXPECT_EQ(d.CurrentPOS, "kassa 1");
  EXPECT_EQ(d.CurrentNetID, "kassa 1");
  EXPECT_EQ(d.CurrrentDepot, -1);
  EXPECT_TRUE(d.ShowDialog);
  EXPECT_TRUE(d.UseCarousel);
  EXPECT_EQ(defaults->POSLumboVelmora, "velmora");
  EXPECT_EQ(defaults->PaperWidth, 0);
  EXPECT_FALSE(defaults->OldMenuStyle);

  auto set = Start(
      "[POS Setting]\nVel_terminal_name=Bar\nPOS_IDDepot=3\nShowDialog=0\nUseCarousel=yes\n"
      "PaperWidth=1\nPOSLumboVelmora=lumbo\nIP1=10.1.1.1\nIPPort1=2000\nIP2=10.1.1.2\nIPPort2=2001\n"
      "Marchant1=7\nPOSTerminalColor1=1,2\nOldMenuStyle=1\nVel_Printer1=kitchen\nIDLang=2\n");
  const TPOSSetting& s = *set->POSSetting;
  EXPECT_EQ(s.CurrentPOS, "Bar");
  EXPECT_EQ(s.CurrrentDepot, 3);
  EXPECT_FALSE(s.ShowDialog);
  EXPECT_TRUE(s.UseCarousel);  // "yes" is no number: the default stays
  EXPECT_EQ(set->PaperWidth, 1);
  EXPECT_EQ(set->POSLumboVelmora, "lumbo");
  EXPECT_EQ(s.Marchant1, 7);
  EXPECT_EQ(set->POSTerminalColor1, "1,2");
  EXPECT_TRUE(set->OldMenuStyle);
  EXPECT_EQ(s.Printer1, "kitchen");
  EXPECT_EQ(s.ReportLang, 2);
  EXPECT_EQ(set->PrivatBank->tcpip1, "10.1.1.1");
  EXPECT_EQ(set->PrivatBank->ipport1, 2000);
  EXPECT_EQ(set->PrivatBank->tcpip2, "10.1.1.2");
  EXPECT_EQ(set->PrivatBank->ipport2, 2001);
}

TEST_F(SessionStart, ColourListsAreListsOfWholeNumbersOrNothing) {
  // Blanks around the numbers are dropped, giving 1,2,3. The second value begins with a valid 1
  // but is refused whole, and the log keeps the refused text.
  auto m = Start("[POS Setting]\nPOSTerminalColor1= 1, 2 ,3\nPOSTerminalColor2=1) or (1=1\n");
  EXPECT_EQ(m->POSTerminalColor1, "1,2,3");
  EXPECT_EQ(m->POSTerminalColor2, "");
  EXPECT_NE(Log().find("POSTerminalColor2 is not a list of whole numbers and is not used: 1) or (1=1"),
            std::string::npos);
}

TEST_F(SessionStart, PreferenceCookies) {
  struct Case {
    std::string cookies;
    int lang;
    std::string theme;
    webui::SizeMode mode;
  };
  // No cookie gives language 1 while letters give 0, so a bad value does not end in the default.
  // _Lang=0 gives 0 and not 1, which shows that the cookie's name matches in another case.
  const std::vector<Case> cases = {
      {"", 1, "neptune", webui::SizeMode::Normal},
      {"_lang=2; _theme=ios; _view=1", 2, "ios", webui::SizeMode::Big},
      {"_Lang=0; _view=0", 0, "neptune", webui::SizeMode::Normal},
      {"_lang=abc; _view=x", 0, "neptune", webui::SizeMode::Normal},  // letters: logged, 0 and normal
      {"_lang=3; _view=5", 3, "neptune", webui::SizeMode::Big},       // other numbers keep the default, big
  };
  for (const Case& c : cases) {
    auto module = Start("", c.cookies);
    EXPECT_EQ(module->POSSetting->CurrentLang, c.lang) << c.cookies;
    EXPECT_EQ(module->POSSetting->CurrentTheme, c.theme) << c.cookies;
    EXPECT_EQ(module->TouchTheme(), c.theme) << c.cookies;
    EXPECT_EQ(module->PhoneMode(), c.mode) << c.cookies;
    EXPECT_EQ(module->TabletMode(), c.mode) << c.cookies;
  }
  EXPECT_NE(Log().find("'abc' is not a valid integer value"), std::string::npos);
}

TEST_F(SessionStart, FailedConnectionIsLoggedAndTheSessionGoesOn) {
  const std::string missing = (dir_ / "missing.fdb").string();
  std::unique_ptr<TUniMainModule> module;
  // The folder exists but the file does not, so opening it fails. The module is declared outside
  // the macro because the checks below still need it.
  ASSERT_NO_THROW(module = Start("[Database Setting]\nDataBase=" + missing + "\nUserName=SYSDBA\n"));
  EXPECT_FALSE(module->webdatabase.Connected());
  const std::string log = Log();
  EXPECT_NE(log.find("\t" + missing + "\r\n"), std::string::npos);
  EXPECT_NE(log.find("Load setting for the database " + missing), std::string::npos);
  EXPECT_NE(log.find("Setting file \t" + module->SettingsFile), std::string::npos);
  module->UniGUIMainModuleDestroy();
  // The destroy step clears POSSetting, so nothing may read the settings through it afterwards.
  EXPECT_EQ(module->POSSetting, nullptr);
}

TEST(ClientInfo, BrowserNamesAndAddress) {
  TUniMainModule module;
  // No create step runs here, so the answer must not depend on it. rfind with position 0 can match
  // only at the start, which makes this a prefix test; the address after "IP:" is left open.
  EXPECT_EQ(module.ClientInfo().rfind("Browser Не відомо IP:", 0), 0u) << module.ClientInfo();
  EXPECT_FALSE(module.isapply());
}
