/*
 * Sets the web server up in steps that build on each other. Static objects fix the process formats
 * and register the module class while the program loads. Describe fills in the fixed settings and
 * hooks up two handlers: one picks the browser file folders and may drop the style rules, the
 * other reads the settings file. The sign-in pause from that file goes on to the throttle that all
 * sessions share.
 */
#include "appcore/ServerModule.h"

#include "appcore/LangText.h"
#include "appcore/SignInThrottle.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Log.h"
#include "platform/rtl/Paths.h"
#include "platform/webui/Registry.h"

namespace {

// The process-wide formats are fixed before anything else runs and stay so
// for the life of the process, whatever the machine's regional settings.
void SetProcessFormats() {
  rtl::FormatSettings& formats = rtl::ProcessFormatSettings();
  formats.CurrencyFormat = 3;
  formats.DecimalSeparator = '.';
  formats.ThousandSeparator = ' ';
  formats.DateSeparator = '/';
  formats.ShortDateFormat = "dd/MM/yyyy";
  formats.TimeSeparator = ':';
  formats.LongTimeFormat = "HH:mm:ss";
  formats.ShortTimeFormat = "MM:mm:ss";
}

// The constructor is there for its side effect alone. Objects at namespace scope in one source
// file are built from top to bottom, so this one must stay above the registration for the formats
// to be set first.
struct ServerModuleUnit {
  ServerModuleUnit() { SetProcessFormats(); }
} serverModuleUnit;
webui::RegisterServerModule<TUniServerModule> serverModuleRegistration;

}  // namespace

// The list is built on the first call and shared afterwards. Callers get a const reference, so
// Describe assigns it to CustomCSS and the module changes its own copy.
const std::vector<std::string>& BuiltInStyleRules() {
  static const std::vector<std::string> rules = {
      ".custom64Glyph .x-icon-el { width: 64px !important; height: 64px !important; }",
      ".x-gridcell .x-mgrid-cell .x-mgridcell { word-wrap: break-word; white-space: pre-wrap; }",
      ".customItem .x-gridcell-body-el { white-space: normal; }",
      ".x-mgrid-cell { white-space: normal; vertical-align: text-top; }",
      ".customItem .x-gridcell-body-el { white-space: normal; }",
      ".x-itemheader { background-color: #1985D0; color: #ffffff; }",
  };
  return rules;
}

std::string_view FaviconBytes();  // appcore/favicon.ico, built in

void TUniServerModule::ServerModuleInit() { TakeRegisteredClasses(); }

void TUniServerModule::Describe() {
  TempFolder = "temp/";
  Title = "Velmora KX Skarbo";
  // Copied by length, so zero bytes inside the icon do not cut it short.
  Favicon = std::string(FaviconBytes());
  AjaxTimeout = 60000;
  MainFormDisplayMode = webui::MainFormDisplayMode::Page;
  CustomCSS = BuiltInStyleRules();
  CustomMeta = "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, maximum-scale=1\">";
  Options = {webui::ServerOption::AutoPlatformSwitch, webui::ServerOption::RestartSessionOnTimeout,
             webui::ServerOption::WipeShadowSessions, webui::ServerOption::LogSessionCreate,
             webui::ServerOption::DontCompressDownloads};
  OnBeforeInit = [this](webui::ServerModule& sender) { UniGUIServerModuleBeforeInit(sender); };
  OnCreate = [this](webui::ServerModule& sender) { UniGUIServerModuleCreate(sender); };
}

void TUniServerModule::UniGUIServerModuleBeforeInit(webui::ServerModule&) {
  ExtLocale = "ukr";
  // Only the presence of the file counts here; its content is not read. CustomCSS is filled in
  // Describe, so clearing it has an effect only after that.
  if (rtl::FileExists(rtl::AppDir() + "css/default.css")) CustomCSS.clear();

  FrameworkFilesRoot = rtl::FrameworkDir("");
  ExtRoot = rtl::FrameworkDir("ext");
  UniRoot = rtl::FrameworkDir("uni");
  UniMobileRoot = rtl::FrameworkDir("unim");
  TouchRoot = rtl::FrameworkDir("touch");

  for (const std::string& folder : {ExtRoot, TouchRoot, UniMobileRoot, UniRoot, FrameworkFilesRoot, FrameworkRoot()})
    rtl::WriteLog(folder);
}

void TUniServerModule::UniGUIServerModuleCreate(webui::ServerModule&) {
  ExtLocale = "ukr";
  Title = "Velmora KX Skarbo";
  ServerMessages.serverUnavailable = "Сервер не доступний. Спробуйте пізніше";
  ServerMessages.terminateMessage = "Веб сесія завершена";
  ServerMessages.invalidSessionMessage = "Час очікування вичерпано. Сесія закрита.";
  ServerMessages.loadingMessage = "Загрузка...";
  ConnectionFailureRecovery.errorMessage = "Помилка з`єднання";
  ConnectionFailureRecovery.retryMessage = "Повторна спроба...";
  MainFormDisplayMode = webui::MainFormDisplayMode::Page;

  const rtl::IniFile ini(rtl::IniFileName());
  Port = ini.ReadInteger("POS Setting", "Port", 8077);
  SessionTimeout = ini.ReadInteger("POS Setting", "SessionTimeout", 600000);

  // Sessions start only when a browser joins; one address may hold this many.
  const int perAddress = ini.ReadInteger("Limits", "SessionsPerAddress", 0);
  // Zero, the default handed in above, leaves the limit as it was. The test also keeps negative
  // numbers out: -1 cast to an unsigned size would become a huge limit.
  if (perAddress > 0) Limits.sessionsPerAddress = static_cast<std::size_t>(perAddress);
  // A page left on the sign-in screen this long starts afresh, so that it
  // holds no place on a full server.
  const int signInIdle = ini.ReadInteger("Limits", "SignInIdleSeconds", 0);
  if (signInIdle > 0) Limits.signInIdleMs = signInIdle * 1000;
  // The pause after the first wrong passwords from an address (it doubles).
  SignInRules signIn;
  const int pauseMs = ini.ReadInteger("Limits", "SignInPauseMs", 0);
  // The other rules keep the defaults of SignInRules. A value of 500 gives pauses of 500, 1000 and
  // 2000 ms for the fourth, fifth and sixth wrong password.
  if (pauseMs > 0) signIn.firstPause = std::chrono::milliseconds(pauseMs);
  ServerSignInThrottle().SetRules(signIn);
  OnSessionLimitText = [](const webui::Cookies& cookies) {
    // The language as the session start reads it from the same cookie.
    const std::string lang = cookies.Value("_Lang");
    LangSession session;
    // No cookie gives language 1, "2" gives 2, and text that is no whole number gives 0. The
    // session object is a local one because the callback receives nothing but the cookies.
    session.lang = lang.empty() ? 1 : rtl::ParseWholeNumber(lang).value_or(0);
    return LangText(session, "toomanysessions");
  };
}
