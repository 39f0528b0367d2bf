// A business connection that breaks (the server restarted or shut down, the
// attachment was killed, the network failed) is made again before the user's
// next action. The data sets that were open are opened again at the row they
// showed, and a record being typed keeps what was typed, so the screen goes
// on where it was.

#include <algorithm>
#include <chrono>

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/db/Error.h"
#include "platform/rtl/Log.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Session.h"

using rtl::WriteLog;

namespace {

// The module's own language, also when it runs outside a browser session.
std::string TextOf(const TUniMainModule& module, const char* key) {
  LangSession session;
  session.lang = module.POSSetting ? module.POSSetting->CurrentLang : 1;
  session.edition = module.POSLumboVelmora;
  return LangText(session, key);
}

}  // namespace

void TUniMainModule::WatchConnection() {
  OnBeforeEvent = [this](webui::MainModule&) { return MendConnection(); };
  // A write refused because the bill was taken over: OnBillTakenOver tells the waiter.
  OnHandlerError = [this](webui::MainModule&, const std::exception& e) {
    return IsLostBillError(e) || ConnectionError(e);
  };
}

void TUniMainModule::TellUser(const std::string& text) {
  if (webui::Session::Current())
    webui::ShowMessage(text);
  else
    WriteLog(text);
}

bool TUniMainModule::MendConnection() {
  const auto now = std::chrono::steady_clock::now();
  const bool idle = now - lastAction_ >= ConnectionCheckAfter;
  lastAction_ = now;
  // A screen that handled a lost connection itself ("can not open ...") still
  // leaves its mark, so the connection is checked now and not only when idle.
  const bool lostSeen = db::TakeConnectionLostMark();
  bool alive = !connectionLost_ && !((idle || lostSeen) && webdatabase.Connected());
  try {
    alive = alive || (!connectionLost_ && webdatabase.Alive());
  } catch (const std::exception& e) {
    WriteLog(e.what());
    alive = true;  // an answer other than a lost connection: let the action show what it meets
  }
  if (!alive) {
    const bool reconnected = Reconnect();
    db::TakeConnectionLostMark();  // closing the broken connection marks it again
    if (!reconnected) return false;
  }
  // An action that meets a broken connection may close data sets on its way;
  // they are opened again with the others.
  openAtActionStart_.clear();
  for (db::DataSet* ds : AllDataSets())
    if (ds->Active()) openAtActionStart_.push_back(ds);
  return true;
}

bool TUniMainModule::ConnectionError(const std::exception& e) {
  if (!db::IsConnectionLost(e)) return false;
  WriteLog(std::string("Database connection lost\t") + e.what());
  connectionLost_ = true;
  TellUser(TextOf(*this, "connectionlost"));
  return true;
}

bool TUniMainModule::Reconnect() {
  WriteLog("Database connection lost\t" + webdatabase.DatabaseName());
  std::vector<KeptDataSet> kept = KeepOpenDataSets();
  try {
    webdatabase.Close();
  } catch (const std::exception& e) {
    WriteLog(e.what());
  }
  billLock_.Forget();  // the lock went with the connection; it is taken when the bill opens again
  if (!IsConnected()) {
    connectionLost_ = true;
    keptDataSets_ = std::move(kept);  // still to be opened once the server answers
    TellUser(TextOf(*this, "connectionlost"));
    return false;
  }
  connectionLost_ = false;
  if (kept.empty()) kept = std::move(keptDataSets_);
  keptDataSets_.clear();
  RestoreDataSets(kept);
  WriteLog("Database connection restored\t" + webdatabase.DatabaseName());
  TellUser(TextOf(*this, "connectionrestored"));
  return true;
}

std::vector<TUniMainModule::KeptDataSet> TUniMainModule::KeepOpenDataSets() {
  std::vector<KeptDataSet> kept;
  for (db::DataSet* ds : AllDataSets()) {
    if (!ds->Active() || ds->GetDatabase() != &webdatabase) continue;
    KeptDataSet k{ds, ds->State(), ds->RecNo(), {}, {}};
    if (db::Field* key = ds->FindField("IDKEY"); key && !ds->IsEmpty()) k.key = key->Value();
    if (k.state == db::DataSetState::Edit || k.state == db::DataSetState::Insert)
      for (int i = 0; i < ds->FieldCount(); ++i)
        if (!ds->Fields(i).Calculated()) k.typed.emplace_back(ds->Fields(i).FieldName(), ds->Fields(i).Value());
    kept.push_back(std::move(k));
  }
  for (db::DataSet* ds : AllDataSets())
    if (!ds->Active() &&
        std::find(openAtActionStart_.begin(), openAtActionStart_.end(), ds) != openAtActionStart_.end())
      kept.push_back(KeptDataSet{ds, db::DataSetState::Browse, 0, {}, {}});
  std::stable_sort(kept.begin(), kept.end(), [this](const KeptDataSet& a, const KeptDataSet& b) {
    const auto all = AllDataSets();
    return std::find(all.begin(), all.end(), a.dataSet) < std::find(all.begin(), all.end(), b.dataSet);
  });
  return kept;
}

// Masters come before their details in AllDataSets, so a detail opens for
// its master's row; each data set then goes back to its row and its edit.
void TUniMainModule::RestoreDataSets(const std::vector<KeptDataSet>& kept) {
  for (const KeptDataSet& k : kept) {
    db::DataSet& ds = *k.dataSet;
    try {
      if (!ds.Active()) ds.Open();
      if (!db::IsNull(k.key) && k.state != db::DataSetState::Insert)
        ds.Locate("IDKEY", k.key);
      else if (k.recNo > 0 && k.recNo <= ds.RecordCount())
        ds.SetRecNo(k.recNo);
      if (k.state == db::DataSetState::Insert) ds.Append();
      if (k.state == db::DataSetState::Edit) ds.Edit();
      for (const auto& [name, value] : k.typed) ds.FieldByName(name).SetValue(value);
    } catch (const std::exception& e) {
      WriteLog("ReOpen DataSet " + ds.Name() + " " + e.what());
    }
  }
}
