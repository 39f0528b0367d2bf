// Session start and end, the settings file read for each session, the
// preference cookies and the client facts.

#include "appcore/MainModule.h"

#include <optional>

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "cardterminal/Privat.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Log.h"
#include "platform/rtl/Paths.h"
#include "platform/webui/Registry.h"

using rtl::WriteLog;

namespace {
// An object used for its constructor's effect alone. It runs during static initialisation, before
// a session exists, so nothing it triggers may rely on session state.
webui::RegisterMainModule<TUniMainModule> mainModuleRegistration;
}  // namespace

TUniMainModule* UniMainModule() { return webui::CurrentMainModuleAs<TUniMainModule>(); }

// Defined here and not in the header: deleting the unique_ptr to TPrivat needs the complete type,
// and the header only forward-declares it.
TUniMainModule::~TUniMainModule() = default;

namespace {

// A cookie holding a whole number; anything else is logged and answered empty.
std::optional<int> CookieNumber(const std::string& name, const std::string& text) {
  // The callers choose the fallback for unreadable text: the language stays at the value set
  // before the cookies were read, and the view counts as 0.
  const auto number = rtl::ParseWholeNumber(text);
  if (!number) WriteLog("'" + text + "' is not a valid integer value (cookie " + name + ")");
  return number;
}

rtl::FormatSettings SessionFormats() {
  rtl::FormatSettings formats;
  formats.CurrencyFormat = 0;
  formats.DecimalSeparator = '.';
  formats.ThousandSeparator = ' ';
  formats.DateSeparator = '/';
  formats.ShortDateFormat = "dd/MM/yyyy";
  formats.TimeSeparator = ':';
  formats.LongTimeFormat = "hh:nn:ss";
  formats.ShortTimeFormat = "hh:nn:ss";
  return formats;
}

// Protocol 3 with server "srv" and database "shop" gives "srv:shop", and protocol 2 gives
// "srv@shop". Protocol 0 ignores the server. An unknown number gives an empty name.
std::string BusinessDatabaseName(int protocol, const std::string& server, const std::string& database) {
  switch (protocol) {
    case 0:
      return database;
    case 1:
      return "\\\\" + server + "\\" + database;  // named pipes
    case 2:
      return server + "@" + database;
    case 3:
      return server + ":" + database;  // TCP/IP
    default:
      return {};
  }
}

// The framework's own texts (the buttons of message boxes) follow the
// session's language; a language without texts keeps the server's locale.
std::string FrameworkLocale(int lang) {
  // The index comes from a cookie that accepts every whole number, so the default branch can be
  // reached by ordinary input.
  switch (lang) {
    case 0:
    case 1:
      return "ukr";
    case 2:
      return "hun";
    case 3:
      return "en";
    default:
      return {};
  }
}

// An empty value leaves the parameter out altogether instead of sending "name=" with nothing
// behind it.
void AddParamWhenSet(db::Database& database, const char* name, const std::string& value) {
  if (!value.empty()) database.Params().push_back(std::string(name) + "=" + value);
}

}  // namespace

// The order matters. Both owned objects must exist before the later steps use them, the cookies
// decide the locale and theme, and LoadSetting supplies the database name before IsConnected and
// the edition before GetLangText. The terminal addresses are copied last because they come from
// the settings file.
void TUniMainModule::UniGUIMainModuleCreate() {
  PrivatBank = std::make_unique<TPrivat>();
  FormatSettings = SessionFormats();
  POSSetting = std::make_unique<TPOSSetting>();
  // This 0 survives only when the language cookie holds unreadable text; a missing cookie sets 1.
  POSSetting->CurrentLang = 0;
  POSSetting->CurrentTheme = "neptune";
  ReadPreferenceCookies();
  SetLocale(FrameworkLocale(POSSetting->CurrentLang));
  SetTouchTheme(POSSetting->CurrentTheme);
  LoadSetting();
  SetLoadingMessage(GetLangText("Wait"));
  // The result is not used: when it is false, session start still goes on to the terminal
  // addresses.
  IsConnected();
  PrivatBank->tcpip1 = POSSetting->IP1;
  PrivatBank->ipport1 = POSSetting->IPPort1;
  PrivatBank->tcpip2 = POSSetting->IP2;
  PrivatBank->ipport2 = POSSetting->IPPort2;
}

void TUniMainModule::ReadPreferenceCookies() {
  webui::Cookies& cookies = Cookies();
  const std::string theme = cookies.Value("_theme");
  POSSetting->CurrentTheme = theme.empty() ? "neptune" : theme;

  const std::string lang = cookies.Value("_Lang");
  if (lang.empty())
    POSSetting->CurrentLang = 1;
  else if (const auto number = CookieNumber("_Lang", lang))
    POSSetting->CurrentLang = *number;

  webui::SizeMode mode = webui::SizeMode::Big;  // the toolkit's own default
  const std::string view = cookies.Value("_view");
  // A missing or unreadable cookie counts as 0 and gives Normal. Big remains for 1 and for every
  // other number, so 5 also gives Big.
  const int number = view.empty() ? 0 : CookieNumber("_view", view).value_or(0);
  if (number == 0) mode = webui::SizeMode::Normal;
  if (number == 1) mode = webui::SizeMode::Big;
  SetPhoneMode(mode);
  SetTabletMode(PhoneMode());
}

// Reads the settings file into the module, with a default for each missing key. It leaves
// CurrentLang and CurrentTheme alone, so the choices taken from the cookies survive. Both
// parameter lists are cleared before they are filled, so loading again does not pile up entries.
void TUniMainModule::LoadSetting() {
  uPlat = Platforms();
  // Closed first, because the name and parameters of this connection are replaced below.
  webdatabase.Close();
  WriteLog("Setting file \t" + SettingsFile);
  const rtl::IniFile ini(SettingsFile);

  const std::string dbSection = "Database Setting";
  const int protocol = ini.ReadInteger(dbSection, "Protocol", 0);
  const std::string server = ini.ReadString(dbSection, "Server", "Empty");
  const std::string database = ini.ReadString(dbSection, "DataBase", "Empty");
  const std::string codePage = ini.ReadString(dbSection, "CodePage", "WIN1251");
  const std::string userName = ini.ReadString(dbSection, "UserName", "");
  const std::string password = ini.ReadString(dbSection, "Password", "");
  const std::string role = ini.ReadString(dbSection, "Role", "");

  const std::string loginSection = "Login Setting";
  LoginDatabase.Params().clear();
  LoginDatabase.SetDatabaseName(ini.ReadString(loginSection, "Server", "127.0.0.1") + ":" +
                                ini.ReadString(loginSection, "Database", "logindata"));
  // Unlike the business connection below, the login parameters are added even when their value is
  // empty.
  LoginDatabase.Params().push_back("user_name=" + ini.ReadString(loginSection, "UserName", "SYSDBA"));
  LoginDatabase.Params().push_back("password=" + ini.ReadString(loginSection, "Password", ""));
  LoginDatabase.Params().push_back("lc_ctype=" + ini.ReadString(loginSection, "CodePage", "UTF8"));

  const std::string pos = "POS Setting";
  TPOSSetting& s = *POSSetting;
  s.CurrentPOS = ini.ReadString(pos, "Vel_terminal_name", "kassa 1");
  s.CurrentNetID = ini.ReadString(pos, "Vel_inetid", "kassa 1");
  s.CurrentPOSorUser = ini.ReadBool(pos, "Vel_terminal_byUser", false);
  s.Printer1 = ini.ReadString(pos, "Vel_Printer1", "");
  s.Printer2 = ini.ReadString(pos, "Vel_Printer2", "");
  s.ReportLang = ini.ReadInteger(pos, "IDLang", 0);
  s.ShowDialog = ini.ReadBool(pos, "ShowDialog", true);
  s.UseCarousel = ini.ReadBool(pos, "UseCarousel", true);
  s.CurrrentDepot = ini.ReadInteger(pos, "POS_IDDepot", -1);
  PaperWidth = ini.ReadInteger(pos, "PaperWidth", 0);
  POSLumboVelmora = ini.ReadString(pos, "POSLumboVelmora", "velmora");
  s.IP1 = ini.ReadString(pos, "IP1", "");
  s.IPPort1 = ini.ReadInteger(pos, "IPPort1", 0);
  s.Marchant1 = ini.ReadInteger(pos, "Marchant1", 0);
  s.IP2 = ini.ReadString(pos, "IP2", "");
  s.IPPort2 = ini.ReadInteger(pos, "IPPort2", 0);
  s.Marchant2 = ini.ReadInteger(pos, "Marchant2", 0);
  // The colour lists go into statement text (the card amounts, the report
  // templates' filters): only a list of whole numbers is taken.
  const auto colours = [&ini, &pos](const char* key) {
    const std::string text = ini.ReadString(pos, key, "");
    const auto list = rtl::ParseWholeNumberList(text);
    // A refused list is dropped as a whole: the caller gets an empty string, not the entries that
    // would have parsed.
    if (!list) WriteLog(std::string(key) + " is not a list of whole numbers and is not used: " + text);
    return list.value_or("");
  };
  POSTerminalColor1 = colours("POSTerminalColor1");
  POSTerminalColor2 = colours("POSTerminalColor2");
  OldMenuStyle = ini.ReadBool(pos, "OldMenuStyle", false);

  webdatabase.Params().clear();
  webdatabase.SetDatabaseName(BusinessDatabaseName(protocol, server, database));
  AddParamWhenSet(webdatabase, "user_name", userName);
  AddParamWhenSet(webdatabase, "password", password);
  AddParamWhenSet(webdatabase, "sql_role_name", role);
  AddParamWhenSet(webdatabase, "lc_ctype", codePage);
  WriteLog("Load setting for the database " + webdatabase.DatabaseName());
}

// Takes the session down in dependency order: data sets before their connection, and the settings
// last, because the data set events read POSSetting.
void TUniMainModule::UniGUIMainModuleDestroy() {
  PrivatBank.reset();
  // Only data sets on the business connection are closed here. Closing Doctitle gives up its bill
  // lock through the BeforeClose event, which still needs that connection.
  for (db::DataSet* dataSet : AllDataSets())
    if (dataSet->GetDatabase() == &webdatabase) dataSet->Close();
  webdatabase.Close();
  billLock_.Forget();  // the bill went with the connection: no session waits on a holder that is gone
  POSSetting.reset();
}

bool TUniMainModule::IsConnected() { return ConnectDatabase(webdatabase); }

bool TUniMainModule::IsLoginConnected() { return ConnectDatabase(LoginDatabase); }

// uPlat is a snapshot taken by LoadSetting, so the answer reflects the client as it was then.
bool TUniMainModule::isapply() const { return uPlat.Contains(webui::Platform::iOS); }

std::string TUniMainModule::ClientInfo() const {
  // Indexed directly by the toolkit's browser value, so the order and number of names must match
  // that enumeration. The first name means "unknown".
  static const char* const kBrowserNames[] = {"Не відомо", "IE", "Firefox", "Chrome", "Safary", "Opera", "Konqueror"};
  return std::string("Browser ") + kBrowserNames[static_cast<int>(Browser())] + " IP:" + RemoteAddress();
}

// Formats are given only to closed data sets. Null entries are skipped, and a data set that is
// already open keeps the formats it has.
void TUniMainModule::SetDisplayFormats(const std::vector<db::DataSet*>& dataSets) {
  for (db::DataSet* dataSet : dataSets) {
    if (!dataSet || dataSet->Active()) continue;
    db::DefaultFormats& formats = dataSet->DisplayFormats();
    formats.numeric = "##0.00";
    formats.time = "HH:mm";
    formats.dateTime = "dd.mm.yyyy HH:mm";
  }
}

// Appends to the list without clearing it, so a caller who wants only these values passes an empty
// one. The cursor ends on the first row, not where it stood before.
void TUniMainModule::SetStringList(std::vector<std::string>& list, db::DataSet& dataSet, const std::string& fieldName) {
  dataSet.First();
  while (!dataSet.Eof()) {
    list.push_back(dataSet.FieldByName(fieldName).AsString());
    dataSet.Next();
  }
  dataSet.First();
}
