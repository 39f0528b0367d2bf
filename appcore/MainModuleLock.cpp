// The bill lock of the session: which bill its order screen holds, the gaps
// around the session's own writes, and a bill lost to another session.

#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "appcore/BillHolders.h"
#include "appcore/DataSetHelpers.h"
#include "appcore/MainModule.h"
#include "appcore/UserErrors.h"
#include "platform/rtl/Log.h"
#include "platform/webui/ServerModule.h"
#include "platform/webui/Session.h"

namespace {

// How long a waiter's new session waits for his earlier one to end.
constexpr std::chrono::seconds kEarlierSessionEnds{10};

}  // namespace

using rtl::WriteLog;

// The company option OP16 switches locking on; an empty value counts as on.
// It is read once, when the waiter signs in; a company row that cannot be
// read leaves the session without the lock, as a failed lock would. The
// lock works for this session and the waiter who signed in.
void TUniMainModule::SetUpBillLock() {
  const webui::Session* session = webui::Session::Current();
  if (session) billLock_.SetHolder({session->Id(), xf_UserName.FieldByName("IDKey").AsString()});
  bool on = false;
  try {
    if (!Company.Active()) Company.Open();
    db::Field& option = Company.FieldByName("OP16");
    on = option.IsNull() || option.AsInteger() != 0;
  } catch (const std::exception& e) {
    WriteLog(std::string("Bill lock option not read ") + e.what());
  }
  billLock_.SetEnabled(on);
}

bool TUniMainModule::LockRecord(int id, bool unlock) {
  if (unlock) {
    billLock_.Release();
    return false;
  }
  db::Variant bill;
  if (id != CurrentBillKey)
    bill = db::Variant{std::int64_t{id}};
  else if (HasOpenBill())
    bill = Doctitle.FieldByName("IDKey").Value();
  if (db::IsNull(bill)) {
    billLock_.Release();
    return false;
  }
  if (billLock_.Take(bill) == BillLock::Outcome::Refused) NoteBillTakenOver();
  return false;
}

bool TUniMainModule::CheckLockBill(int Value1, int Value2, int Value3) {
  bool result = true;
  if (!Company.Active()) Company.Open();
  FilterBill(FindLockBill, Value1, Value2, Value3);
  if (ReopenDataSetList({&FindLockBill}) && FindLockBill.Active() && !FindLockBill.IsEmpty() &&
      !FindLockBill.FieldByName("IDKey").IsNull()) {
    const db::Variant bill = FindLockBill.FieldByName("IDKey").Value();
    result = billLock_.IsFree(bill) || TakeBackFromOwnEarlierSession(bill);
  } else {
    billLock_.Release();  // a trial ends the session's own lock in every case
  }
  FindLockBill.Close();
  return result;
}

// A waiter whose phone lost its session (the browser dropped its cookie, or
// the session was given up) signs in again and finds his bill held by his own
// earlier session on this server. When no browser is attached to that session
// any more, it ends and gives the bill up; a session a browser still uses
// keeps its bill. True when the bill is free now.
bool TUniMainModule::TakeBackFromOwnEarlierSession(const db::Variant& bill) {
  const billholders::Holder& self = billLock_.Holder();
  webui::ServerModule* server = webui::ServerModule::Instance();
  const auto holder = billholders::Of(db::ToString(bill));
  if (self.session.empty() || !server || !holder || holder->session == self.session || holder->waiter != self.waiter ||
      !server->EndDetachedSession(holder->session))
    return false;
  WriteLog("Bill " + db::ToString(bill) + " given up by the waiter's earlier session " + holder->session.substr(0, 8));
  // The earlier session lets the bill go as it ends, with its connection.
  const auto deadline = std::chrono::steady_clock::now() + kEarlierSessionEnds;
  while (!billLock_.IsFree(bill)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The bill opened for its table and seat is first locked, so that a session
// that comes second is refused before it writes to a bill it cannot hold.
void TUniMainModule::TakeLockBeforeEdit() {
  const db::Variant bill = Doctitle.FieldByName("IDKEY").Value();
  if (billLock_.Take(bill) != BillLock::Outcome::Held)
    throw UserError("lockconflict", "Bill " + Doctitle.FieldByName("IDKEY").AsString() + " is held by another session");
}

// Two sessions that open the same empty seat at the same moment would each
// create a bill. The first to claim the table's row in its write transaction
// creates the bill; the other is refused, or, once the first has committed,
// finds its bill. This holds without any unique index in the database.
void TUniMainModule::ClaimEmptySeat() {
  db::Query claim(&webdatabase, &DocTr);
  claim.SetSQL("update xf_tables set idkey = idkey where idkey = :xf_table");
  claim.ParamByName("xf_table").SetValue(Doctitle.ParamByName("xf_table").Value());
  claim.ExecQuery();
  db::Query open(&webdatabase, &DocTr);
  open.SetSQL(
      "select count(*) from invoice03 inv where inv.idcashjornal = :idcashjornal and inv.idsave = 0"
      " and inv.xf_table = :xf_table and inv.xf_chair = :xf_chair");
  for (const char* name : {"idcashjornal", "xf_table", "xf_chair"})
    open.ParamByName(name).SetValue(Doctitle.ParamByName(name).Value());
  open.ExecQuery();
  if (open.Fields(0).AsInteger() != 0)
    throw UserError("lockconflict", "Another session opened table " + db::ToString(Doctitle.ParamByName("xf_table").Value()) +
                                        " seat " + db::ToString(Doctitle.ParamByName("xf_chair").Value()) + " meanwhile");
}

void TUniMainModule::NoteBillTakenOver() {
  WriteLog("Bill " + db::ToString(billLock_.Bill()) + " taken over by another session");
  webui::Session* session = webui::Session::Current();
  if (!session) return;
  // After the event that lost the bill, so the handler that wrote finishes
  // first. A bill opened or left meanwhile is no longer lost: nothing to tell.
  session->Post([] {
    TUniMainModule* module = UniMainModule();
    if (module && module->billLock_.Lost() && module->OnBillTakenOver) module->OnBillTakenOver();
  });
}

bool TUniMainModule::IsLostBillError(const std::exception& e) const {
  const std::string_view key = ErrorTextKey(e);
  return billLock_.Lost() && (key == "billtakenover" || key == "lockconflict");
}

void TUniMainModule::TellWriteError(const std::exception& e) {
  // The waiter of a lost bill is told of the take-over instead, on whatever
  // screen he is.
  if (!IsLostBillError(e)) TellUser(UserErrorText(e));
}

TUniMainModule::BillLockRelease::BillLockRelease(TUniMainModule& module) : module_(module) {
  module_.billLock_.WriteStarts(this);
}

TUniMainModule::BillLockRelease::~BillLockRelease() {
  if (module_.billLock_.WriteEnded(this, false)) module_.NoteBillTakenOver();
}

// Every write transaction of the session gives the bill up while it runs; it
// is taken again when the transaction ends, also when the start failed.
void TUniMainModule::DocTrBeforeStart(db::Transaction& Sender) {
  if (billLock_.Lost() && HasOpenBill())
    throw UserError("billtakenover", "Write refused: the bill " + Doctitle.FieldByName("IDKEY").AsString() +
                                         " is held by another session");
  billLock_.WriteStarts(&Sender);
}

void TUniMainModule::DocTrAfterEnd(db::Transaction& EndingTR, db::EndAction, bool Force) {
  // A transaction ended by the closing connection has nothing to lock again.
  if (billLock_.WriteEnded(&EndingTR, Force || !webdatabase.Connected())) NoteBillTakenOver();
}
