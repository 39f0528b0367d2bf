// Sign-in, rights, the cash-shift check and the bill lock.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <thread>

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "appcore/SignInThrottle.h"
#include "appcore/UserErrors.h"
#include "platform/db/Error.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Log.h"
#include "platform/rtl/Text.h"
#include "platform/webui/Session.h"

using rtl::WriteLog;

namespace {

// The user is found by the whole stored password or by its last four characters.
const char* const kUserSelect =
    "select * from userprivilage u"
    " where u.idpassword = cast(:idpassword as pd_textshort)"
    " or substring(u.idpassword from iif(char_length(u.idpassword) > 3, char_length(u.idpassword) - 3, 1) for 4)"
    " = cast(:idpassword as pd_textshort)";

const char* const kCashJornalColumns =
    "IDKEY, IDDEPOT, IDCURRENCY, CASHPLACE, IDDATEOPEN, TIMEOPEN, IDDATECLOSE, TIMECLOSE, USERNAME,"
    " AMOUNTSTART, AMOUNTEND, AMOUNTOUT, AMOUNTSALE, AMOUNTBACK, ISZPRINT, ISCLOSED, IDREPL, GLASTID,"
    " AMOUNTIN, AMOUNTCREDITCARD";

// keyParam is the name of the key parameter, not its value, so one text serves both the opening
// select (:idkey) and the refresh of a row (:old_idkey). AmountSer and AmountBon are sums over the
// payments of the shift's bills, with 0 where there are none. They do not stand in
// kCashJornalColumns, so they are read but not written back.
std::string CashJornalSelect(const char* keyParam) {
  const std::string paySum =
      "coalesce((select sum(p.amount) from invoice03_pay p join invoice03 i on i.idkey = p.idinvoice03"
      " where i.idcashjornal = c.idkey and p.idmastertype = ";
  return "select d.text as Depottext, c.*, " + paySum + "1), 0) as AmountSer, " + paySum +
         "2), 0) as AmountBon from cashjornal c join depot d on d.idkey = c.iddepot where c.idkey = :" + keyParam;
}

// The shift of this cash place and its state: 0 usable, 1 runs too long, 2 none open.
const char* const kShiftCheck =
    "execute block (CASHPLACE pd_text = :CASHPLACE, IDDEPOT pd_int = :IDDEPOT)"
    " returns (idkey integer, needclose integer, amount numeric(15,3), iddate date)"
    " as"
    " declare variable LIDKey integer;"
    " declare variable LIDDateOpen date;"
    " declare variable LIDDateClose date;"
    " declare variable LAmountEnd numeric(15,3);"
    " begin"
    "  select first 1 c.idkey, c.iddateopen, c.iddateclose, c.amountend from cashjornal c"
    "   where c.iddepot = :IDDEPOT and upper(c.cashplace) = upper(:CASHPLACE)"
    "   order by c.idkey desc"
    "   into :LIDKey, :LIDDateOpen, :LIDDateClose, :LAmountEnd;"
    "  if (LIDKey is null) then"
    "  begin needclose = 2; amount = 0; idkey = null; iddate = current_date; end"
    "  else if (LIDDateClose is null and (LIDDateOpen + 2 < current_date or LIDDateOpen > current_date)) then"
    "  begin needclose = 1; amount = LAmountEnd; idkey = LIDKey; iddate = LIDDateOpen; end"
    "  else if (LIDDateClose is not null) then"
    "  begin needclose = 2; amount = LAmountEnd; idkey = LIDKey; iddate = current_date; end"
    "  else"
    "  begin needclose = 0; amount = LAmountEnd; idkey = LIDKey; iddate = LIDDateOpen; end"
    "  suspend;"
    " end";

constexpr std::size_t kStoredPasswordChars = 50;  // the domain of IDPASSWORD

// The key is held when it stands as a whole line of the list: at the start or
// after a line break, followed by a carriage return. A longer key that merely
// ends with the tested one grants nothing.
bool ListHoldsKey(const std::string& list, const std::string& key) {
  // With an empty key the needle would be a lone carriage return, which matches at any blank line
  // of the list, so the empty key is turned away first.
  if (key.empty()) return false;
  // The carriage return belongs to the needle, so key "10" is not found in the line "101", and the
  // last line of the list counts only if it ends in one as well.
  const std::string needle = key + '\r';
  // A hit in the middle of a line does not end the search. In "110\r\n10\r\n" the key "10" is
  // first found at position 1, after a '1', and then at position 5, after a line feed, which
  // grants it.
  for (auto pos = list.find(needle); pos != std::string::npos; pos = list.find(needle, pos + 1))
    if (pos == 0 || list[pos - 1] == '\n' || list[pos - 1] == '\r') return true;
  return false;
}

// The refusal of a password that is not checked, in the session's language:
// the minutes of a lock, or a short pause.
std::string RefusalText(const SignInThrottle::Refusal& refusal) {
  if (!refusal.locked) return GetLangText("signinpaused");
  // Rounded up, so a running lock does not show as 0 minutes: 5 seconds left give 1, 61 seconds
  // give 2.
  const auto minutes = std::chrono::ceil<std::chrono::minutes>(refusal.left).count();
  std::string text = GetLangText("signinlocked");
  // Only the first {0} is filled in; a translation without the mark is shown as it stands.
  if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(minutes));
  return text;
}

// Holds the answer back on this session's own thread (no other session
// waits for it); the end of the session cuts the pause short.
void PauseOnSessionThread(SignInThrottle::Duration pause) {
  // The deadline is taken from the steady clock, so setting the system time neither shortens nor
  // lengthens the pause.
  const auto until = std::chrono::steady_clock::now() + pause;
  const webui::Session* session = webui::Session::Current();
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
    // Without a current session there is nothing that could cut the pause short, and it runs its
    // full length.
    if (session && session->EndRequested() != webui::EndReason::None) return;
    // Sleeping in slices of at most 100 ms lets the end of the session be noticed soon; the last
    // slice is cut to the rest. A pause of 250 ms is slept as 100, 100 and 50.
    std::this_thread::sleep_for(std::min<SignInThrottle::Duration>(until - now, std::chrono::milliseconds(100)));
  }
}

}  // namespace

// Gives the statements their texts and runs none of them. The sign-in and shift methods below only
// fill parameters, so this has to come before their first call.
void TUniMainModule::SetupLoginStatements() {
  xf_UserName.SetSelectSQL(kUserSelect);
  // Unlike the select, the refresh asks for idactive = 0. The select must still find a blocked
  // user so that LoginCheck can tell him so, while the refresh in checkWRights must lose him so
  // that his rights end during the session.
  xf_UserName.SetRefreshSQL("select * from userprivilage u where u.idkey = :old_idkey and u.idactive = 0");
  xf_UserName.SetEmptyStringsAsNull(true);

  LoginSQL.SetSelectSQL(
      "select * from logins l where upper(l.username) = upper(cast(:username as varchar(100)))"
      " and l.upassword = :pass");
  // The password column is part of the update, so a post that changes only LASTUPDATE, as in
  // LoginDataCheck, writes the password back as it was read.
  LoginSQL.SetUpdateSQL("update logins set upassword = :upassword, lastupdate = :lastupdate where idkey = :old_idkey");

  xc_cashjornal.SetSelectSQL(CashJornalSelect("idkey"));
  xc_cashjornal.SetRefreshSQL(CashJornalSelect("old_idkey"));
  const std::string columns = kCashJornalColumns;
  std::string values, assignments;
  // Builds the insert values and the update assignments from the one column list, so a new column
  // has to be added only there. "IDKEY, IDDEPOT" gives the values ":IDKEY, :IDDEPOT" and the
  // assignment "IDDEPOT = :IDDEPOT".
  for (std::size_t start = 0; start < columns.size();) {
    auto comma = columns.find(',', start);
    // No comma follows the last name; taking the end of the text instead makes start pass the
    // size, which ends the loop.
    if (comma == std::string::npos) comma = columns.size();
    std::string name = columns.substr(start, comma - start);
    name.erase(0, name.find_first_not_of(' '));
    values += (values.empty() ? ":" : ", :") + name;
    // The key finds the row in the where clause and keeps its value in an update, so it gets no
    // assignment.
    if (name != "IDKEY") assignments += (assignments.empty() ? "" : ", ") + name + " = :" + name;
    start = comma + 1;
  }
  xc_cashjornal.SetInsertSQL(std::string("insert into cashjornal (") + kCashJornalColumns + ") values (" + values +
                             ")");
  xc_cashjornal.SetUpdateSQL("update cashjornal set " + assignments + " where idkey = :old_idkey");
  xc_cashjornal.SetDeleteSQL("delete from cashjornal where idkey = :old_idkey");
  xc_cashjornal.SetGenerator("DOCUMENTGEN", "IDKEY");
  xc_cashjornal.DisplayFormats().dateTime = "dd.mm.yyyy HH:mm ";
  xc_cashjornal.DisplayFormats().time = "HH:mm";

  // The block suspends once after all its branches, so it returns exactly one row, even for a cash
  // place that never had a shift. A shift opened on the 10th is usable on the 10th, 11th and 12th;
  // on the 13th, 10 + 2 is less than 13 and needclose becomes 1. An opening date in the future
  // gives 1 as well.
  xc_cashjornal_check.SetSQL(kShiftCheck);
  xc_depot_check.SetSQL("Select first 1 a.idkey from DEPOT a where a.idkey=?idkey");

  // The conditions on table and seat are the text given with the macro HowOpen, so setting the
  // macro replaces them, while the tests for an open bill and for the shift stay fixed.
  FindLockBill.SetSelectSQL(
      "select inv.idkey from invoice03 inv join depot d on d.idkey = inv.iddepot"
      " where inv.idsave = 0 and inv.idcashjornal = :idcashjornal"
      " @@HowOpen%and inv.xf_table=:xf_table and inv.XF_CHAIR=:XF_CHAIR@");
  // A no-op update: it changes nothing but takes the row's write lock, held
  // until LockTransaction ends.
  LockDocument.SetSQL("update invoice03 set idkey = idkey where idkey = :IDKey");
}

// Returns true when the attempt must not go on, the opposite sense of LoginCheck and
// LoginDataCheck, and sets AMess only then. Both ask it before they look at the password, so
// during a lock the right password is refused too and no query is run.
bool TUniMainModule::SignInRefused(std::string& AMess) {
  const std::string address = RemoteAddress();
  if (address.empty()) return false;  // no browser: no one to guess from
  // Not logged: a guesser's refusals would fill the log (the lock is).
  const auto refusal = ServerSignInThrottle().Refused(address);
  if (!refusal) return false;
  AMess = RefusalText(*refusal);
  return true;
}

// Every call counts as one more failure of the address, so a failed attempt must call it once. It
// returns only after the pause, which means the caller's answer reaches the user late by that
// time.
void TUniMainModule::NoteWrongPassword() {
  const std::string address = RemoteAddress();
  if (address.empty()) return;
  SignInThrottle& throttle = ServerSignInThrottle();
  // The failure is recorded before the count and the lock are read, so both log entries describe
  // the state this attempt has led to.
  const auto pause = throttle.Failed(address);
  WriteLog("sign-in failed from " + address + " (" + std::to_string(throttle.Failures(address)) +
           " wrong passwords from this address)");
  if (const auto locked = throttle.LockLeft(address); locked > SignInThrottle::Duration::zero())
    WriteLog("sign-in from " + address + " locked for " +
             std::to_string(std::chrono::ceil<std::chrono::minutes>(locked).count()) + " min");
  // The pause comes last, so the log entries are already written while the session waits.
  PauseOnSessionThread(pause);
}

// Finds the user by the password alone and leaves his row open in xf_UserName, which checkWRights
// then reads. Refusal by the throttle and a missing connection return before the former user is
// closed, so he stays signed in. Only attempts whose password was judged are counted as failures.
bool TUniMainModule::LoginCheck(const std::string& APassword, std::string& AMess) {
  if (SignInRefused(AMess)) return false;
  if (!IsConnected()) {
    AMess = "no connection";
    return false;
  }
  // Spaces around the typed password do not count, neither for the length test nor for the lookup.
  const std::string password = rtl::Trim(APassword);
  // Longer than any stored password: nobody can match, and the database
  // would refuse the parameter.
  if (rtl::CharCount(password) > kStoredPasswordChars) {
    // Closing the set signs the former user out; checkWRights takes a closed set as nobody.
    xf_UserName.Close();
    NoteWrongPassword();
    AMess = GetLangText("PASSWORDISINCORRECT");
    return false;
  }
  xf_UserName.Close();
  xf_UserName.ParamByName("IDPassword").SetAsString(password);
  // A query that fails says nothing about the password, so it is not counted, and AMess keeps what
  // the caller put in.
  if (!ReopenDataSetList({&xf_UserName})) return false;

  if (xf_UserName.Active() && !xf_UserName.IsEmpty() && !xf_UserName.FieldByName("IDKey").IsNull()) {
    // Only -1 blocks at this point; a null flag lets the user in.
    db::Field& active = xf_UserName.FieldByName("IDACTIVE");
    if (!active.IsNull() && active.AsInteger() == -1) {
      xf_UserName.Close();  // a blocked user stays signed out
      // A blocked user's password counts towards the lock of the address just like a wrong one.
      NoteWrongPassword();
      AMess = GetLangText("NOTACTIVETED");
      return false;
    }
    SetUpBillLock();
    return true;
  }
  NoteWrongPassword();
  AMess = GetLangText("PASSWORDISINCORRECT");
  return false;
}

// Answers from the user row left open by LoginCheck and reads it anew on each call. In spite of
// its name, ShowException throws nothing: it asks for a message through ShowMainMenuMessage, and
// the result is the same with or without it.
bool TUniMainModule::checkWRights(const std::string& AValue, bool ShowException) {
  // Nobody signed in (also after a sign-in that found nobody): no message.
  if (!xf_UserName.Active() || xf_UserName.IsEmpty()) return false;
  xf_UserName.Refresh();  // changes of type and rights count at once

  bool held = false;
  // A user whose row is gone (blocked meanwhile) holds nothing.
  if (!xf_UserName.IsEmpty()) {
    // Type 1 holds every right without a look at the list; a null type is decided by the list.
    db::Field& type = xf_UserName.FieldByName("USERTYPE");
    held = (!type.IsNull() && type.AsInteger() == 1) ||
           ListHoldsKey(xf_UserName.FieldByName("PRIVILAGELIST").AsString(), AValue);
  }
  // The key of the right serves also as the key of its text, so the brackets show the right in the
  // session's language. Without a handler the refusal stays silent.
  if (!held && ShowException && ShowMainMenuMessage)
    ShowMainMenuMessage(GetLangText("accessdenide") + " [" + GetLangText(AValue) + "]");
  return held;
}

// ReturnValue picks the column of the shift check to return: IDCLOSE the state, AMOUNTEND the
// amount, IDKEY the key of the shift. The names are compared exactly; any other one gives -1.
// Besides returning the value, the call opens xc_cashjornal on the shift, or closes it on failure,
// and PrepareTables relies on that.
db::Variant TUniMainModule::CheckCashJornal(const std::string& ReturnValue) {
  db::Variant result{std::int64_t{-1}};
  const int depot = POSSetting->CurrrentDepot;
  try {
    // A depot that is missing, or cannot be looked up, returns -1 from here, before xc_cashjornal
    // is touched, so that set keeps its former state.
    xc_depot_check.ParamByName("idkey").SetAsInteger(depot);
    xc_depot_check.ExecQuery();
    const bool found = !xc_depot_check.Eof();
    xc_depot_check.Close();
    if (!found) {
      WriteLog("Перевірка торгової зміни Не вказаний підрозділ");
      return result;
    }
  } catch (const std::exception& e) {
    WriteLog("Перевірка торгової зміни Не вказаний підрозділ " + std::string(e.what()));
    return result;
  }

  xc_cashjornal_check.ParamByName("CashPlace").SetAsString(POSSetting->CurrentPOS);
  xc_cashjornal_check.ParamByName("IDDEPOT").SetAsInteger(depot);
  WriteLog(xc_cashjornal_check.GetTransaction()->Name());
  try {
    db::TransactionScope unit(*xc_cashjornal_check.GetTransaction());
    xc_cashjornal_check.ExecQuery();
    if (ReturnValue == "IDCLOSE")
      result = db::Variant{std::int64_t{xc_cashjornal_check.FieldByName("needclose").AsInteger()}};
    else if (ReturnValue == "AMOUNTEND")
      result = db::Variant{xc_cashjornal_check.FieldByName("amount").AsFloat()};
    else if (ReturnValue == "IDKEY")
      result = db::Variant{xc_cashjornal_check.FieldByName("idkey").AsInt64()};  // null gives 0
    unit.Commit();
  } catch (const std::exception& e) {
    WriteLog("CheckCashJornal Перевірка торгової зміни " + ReturnValue + " pos " + POSSetting->CurrentPOS + " Depot " +
             std::to_string(depot) + " " + e.what());
    // The error may come from the commit, when result already holds a value, so the failure mark
    // is set again.
    result = db::Variant{std::int64_t{-1}};
  }

  // Failure is the whole number -1 and nothing else. An amount is held as a floating value, so an
  // AMOUNTEND of -1.00 is not taken for a failure.
  const bool failed = std::holds_alternative<std::int64_t>(result) && std::get<std::int64_t>(result) == -1;
  if (!failed) {
    // The key comes from the check whichever column was asked for. In state 2 it is that of the
    // last closed shift, or null if there has been none, so an open xc_cashjornal does not prove
    // that a shift is running; only IDCLOSE tells.
    xc_cashjornal.ParamByName("IDkey").SetValue(xc_cashjornal_check.FieldByName("idkey").Value());
    ReopenDataSetList({&xc_cashjornal});
  } else {
    CloseDataSetList({&xc_cashjornal});
  }
  return result;
}

// Sets the parameters of halls and tables without opening them. It belongs after CheckCashJornal:
// with no open shift row the shift parameter is null, which equals no bill's shift, and every
// table then appears without bills.
int TUniMainModule::PrepareTables() {
  xf_halls.ParamByName("cashplace").SetAsString(POSSetting->CurrentPOS);
  xf_tables.ParamByName("idcashjornal")
      .SetValue(xc_cashjornal.Active() ? xc_cashjornal.FieldByName("idkey").Value() : db::Variant{});
  return 0;
}

// Signs in at the login database, whose row names the user's own database, and points webdatabase
// there. A user without a match leaves webdatabase as it was. The result tells whether that
// database answered, and AMess stays unset if it did not.
bool TUniMainModule::LoginDataCheck(const std::string& AUserName, const std::string& APassword, std::string& AMess) {
  if (SignInRefused(AMess) || !IsLoginConnected()) return false;
  LoginSQL.ParamByName("username").SetAsString(AUserName);
  LoginSQL.ParamByName("pass").SetAsString(APassword);
  if (!ReopenDataSetList({&LoginSQL})) return false;
  if (LoginSQL.IsEmpty()) {
    NoteWrongPassword();
    AMess = GetLangText("PASSWORDISINCORRECT");
    return false;
  }
  // The connection is closed and its parameters emptied before the new ones go in; otherwise the
  // name and password of the former login would stay in the list beside the new ones.
  webdatabase.Close();
  webdatabase.Params().clear();
  webdatabase.SetDatabaseName(LoginSQL.FieldByName("DATASERVER").AsString() + ":" +
                              LoginSQL.FieldByName("DATAFILE").AsString());
  webdatabase.Params().push_back("user_name=" + LoginSQL.FieldByName("DATAUSER").AsString());
  webdatabase.Params().push_back("password=" + LoginSQL.FieldByName("DATAPASSWORD").AsString());
  webdatabase.Params().push_back("lc_ctype=" + LoginSQL.FieldByName("DATACODEPAGE").AsString());
  // The outcome is kept until the end, so the login row gets its time stamp whether or not the
  // user's database can be reached.
  const bool connected = IsConnected();
  LoginSQL.Edit();
  LoginSQL.FieldByName("LASTUPDATE").SetAsDateTime(rtl::DateTime::Now());
  LoginSQL.Post();
  return connected;
}

// Turns the IDCLOSE result of CheckCashJornal into the text for the user. State 0 falls to the
// default and gives an empty text, which means there is nothing to report.
std::string TUniMainModule::CheckCashJoranlState(int AIdx) {
  switch (AIdx) {
    case -1:
      return "Error";
    case 1: {
      std::string date;
      // The opening date is read from the row CheckCashJornal left in the check query; if that is
      // no longer open, the sentence is built without a date.
      if (xc_cashjornal_check.Open() && !xc_cashjornal_check.FieldByName("IDDATE").IsNull())
        date = rtl::FormatDateTime(rtl::ProcessFormatSettings().ShortDateFormat,
                                   xc_cashjornal_check.FieldByName("IDDATE").AsDate());
      return "Зміну було відкрито " + date +
             " і вона триває більше 24 годин. Для продовження роботи необхідно закрити поточну зміну і відкрити "
             "нову. Використайте команду \"Закрити зміну\".";
    }
    case 2:
      return "Нема відкритої зміна для даного касового терміналу. Використайте команду \"Відкрити зміну\" для "
             "продовження роботи.";
    default:
      return {};
  }
}
