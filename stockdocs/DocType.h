// Kinds of stock document. Each kind other than the price check has a header
// list, a line list and a single-line data set in the session's data module,
// each with its data source, and a caption; every stock screen finds the data
// sets of its kind here.
#pragma once

#include <functional>
#include <string>

namespace db {
class DataSet;
class DataSource;
}  // namespace db
class TUniMainModule;

enum DocType : int {
  dtInventory = 0,
  dtTransfer = 1,
  dtWriteOff = 2,
  dtPriceCheck = 3,  // no document
  dtReceipt = 4,
};

// The data sets and data sources of a kind; nullptr for the price check and
// for any code that names no kind.
db::DataSet* DocHeaderList(TUniMainModule& module, int docType);
db::DataSet* DocLineList(TUniMainModule& module, int docType);
db::DataSet* DocSingleLine(TUniMainModule& module, int docType);
db::DataSource* DocHeaderSource(TUniMainModule& module, int docType);
db::DataSource* DocLineListSource(TUniMainModule& module, int docType);
db::DataSource* DocSingleLineSource(TUniMainModule& module, int docType);

// The translation key of the kind's caption; empty for a code that names no kind.
std::string DocCaptionKey(int docType);

// Name of the single line's link to its document header.
std::string DocHeaderKeyField(int docType);

// The translation key of the message for a new header that may not be saved
// yet, or empty: every document needs its date and existing depots (a
// transfer both of them), a goods receipt also its supplier, since the
// document lists filter on the date and join the depots and the supplier and
// would never show the document again. Checked in the order the header dialog
// shows the fields. `isEmpty` answers for a field of the header, `holdsDepot`
// whether a field holds the key of a depot of the pick list.
std::string MissingHeaderEntry(int docType, const std::function<bool(const char* field)>& isEmpty,
                               const std::function<bool(const char* field)>& holdsDepot);
