/*
 * Opens connections, copies fields between data sets, and closes or reopens lists of them. Null
 * entries in a list are skipped. Errors caught while connecting or reopening are logged, and a
 * failed reopen closes the whole list.
 */
#include "appcore/DataSetHelpers.h"

#include <exception>

#include "platform/db/Error.h"
#include "platform/db/Param.h"
#include "platform/rtl/Log.h"

using rtl::WriteLog;

bool ConnectDatabase(db::Database& database) {
  if (database.Connected()) return true;
  try {
    database.Close();
    database.Open();
    WriteLog("Database Open");
    return true;
  } catch (const std::exception& e) {
    WriteLog(std::string(e.what()) + "\t" + database.DatabaseName());
    return false;
  }
}

void CopyFieldValues(db::DataSet& source, db::DataSet& target, const std::string& skipName, bool suspendControls) {
  if (suspendControls) target.DisableControls();
  const std::string skip = db::UpperName(skipName);
  for (int i = 0; i < source.FieldCount(); ++i) {
    db::Field& field = source.Fields(i);
    if (db::UpperName(field.FieldName()) == skip) continue;
    // A field the target lacks is passed over, so the two sets need not have the same columns.
    if (db::Field* into = target.FindField(field.FieldName())) into->SetValue(field.Value());
  }
  if (suspendControls) target.EnableControls();
}

bool CloseDataSetList(const std::vector<db::DataSet*>& dataSets) {
  for (db::DataSet* dataSet : dataSets) {
    if (!dataSet) continue;
    dataSet->Close();
    if (dataSet->Filtered()) dataSet->SetFiltered(false);
  }
  return true;
}

bool ReopenDataSetList(const std::vector<db::DataSet*>& dataSets, bool onlyOpen) {
  for (db::DataSet* dataSet : dataSets) {
    if (!dataSet || (onlyOpen && !dataSet->Active())) continue;
    try {
      dataSet->Close();
      dataSet->Open();
    } catch (const std::exception& e) {
      WriteLog("ReOpen DataSet " + dataSet->Name() + " " + e.what());
      // Sets already reopened are closed again: with A, B, C and a failure at B, none of the three
      // is left open beside closed ones.
      for (db::DataSet* other : dataSets)
        if (other) other->Close();
      // A lost connection ends the action: the session tells the user and
      // makes the connection again before the next one.
      if (db::IsConnectionLost(e)) throw;
      return false;
    }
  }
  return true;
}
