// Helpers for connections and data sets that the data module and the screens
// share. Failures are logged and answered with false; only a lost
// connection is raised.
#pragma once

#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

// True when the database is connected on return; a failure is logged with
// the error text and the database name.
bool ConnectDatabase(db::Database& database);

// Copies every field of source into the same-named field of target (names
// compared without regard to case), except skipName. The target must already
// be in insert or edit state; nothing is appended or posted here.
void CopyFieldValues(db::DataSet& source, db::DataSet& target, const std::string& skipName, bool suspendControls);

// Closes each data set and switches its filter off. Always true.
bool CloseDataSetList(const std::vector<db::DataSet*>& dataSets);

// Closes and opens each data set (with onlyOpen, only those that are open).
// On the first failure: logs it, closes the whole list, answers false; a
// lost connection is passed on (db::Error) to the lost-connection handling.
bool ReopenDataSetList(const std::vector<db::DataSet*>& dataSets, bool onlyOpen = false);
