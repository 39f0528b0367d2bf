/*
 * Translates a document type code into the data sets, data sources and names that belong to it.
 * Each kind with a document has a constant table of member pointers; SetsOf picks the table, and
 * Member applies it to the module the caller passes in. The tables therefore hold no session data
 * and serve all sessions at once. MissingHeaderEntry uses the same lookup to pass over kinds
 * without a document, and reads the header only through its two callbacks.
 */
#include "stockdocs/DocType.h"

#include "appcore/MainModule.h"

namespace {

// Holds pointers to members, not to objects, which is why the tables can be constexpr. A new kind
// needs its own table and a case in SetsOf. The entries are positional, so their order must match
// the fields here.
struct DocSets {
  db::DataSet TUniMainModule::*header;
  db::DataSet TUniMainModule::*lines;
  db::DataSet TUniMainModule::*single;
  db::DataSource TUniMainModule::*headerSource;
  db::DataSource TUniMainModule::*linesSource;
  db::DataSource TUniMainModule::*singleSource;
  const char* captionKey;
  const char* headerKeyField;
};

constexpr DocSets kInventory{&TUniMainModule::Inventory,
                             &TUniMainModule::InventoryData,
                             &TUniMainModule::InvRec,
                             &TUniMainModule::DSInventory,
                             &TUniMainModule::DSInventoryData,
                             &TUniMainModule::DSInvRec,
                             "inventory",
                             "IDINVENTORY"};
constexpr DocSets kTransfer{&TUniMainModule::Invoice05,
                            &TUniMainModule::Dealership05Data,
                            &TUniMainModule::Inv05Rec,
                            &TUniMainModule::dsInvoice05,
                            &TUniMainModule::DSDealership05Data,
                            &TUniMainModule::DSInv05Rec,
                            "invoice05",
                            "IDINVOICE05"};
constexpr DocSets kWriteOff{&TUniMainModule::Invoice04,
                            &TUniMainModule::Dealership04Data,
                            &TUniMainModule::Inv04Rec,
                            &TUniMainModule::DSInvoice04,
                            &TUniMainModule::DSDealership04Data,
                            &TUniMainModule::DSInv04Rec,
                            "invoice04",
                            "IDINVOICE04"};
constexpr DocSets kReceipt{&TUniMainModule::Invoice01,
                           &TUniMainModule::Dealership01Data,
                           &TUniMainModule::Inv01Rec,
                           &TUniMainModule::DSInvoice01,
                           &TUniMainModule::DSDealership01Data,
                           &TUniMainModule::DSInv01Rec,
                           "invoice01",
                           "IDINVOICE01"};

// The only place where a code is matched to its table. The price check and unknown codes give
// nullptr, which each caller has to test.
const DocSets* SetsOf(int docType) {
  switch (docType) {
    case dtInventory:
      return &kInventory;
    case dtTransfer:
      return &kTransfer;
    case dtWriteOff:
      return &kWriteOff;
    case dtReceipt:
      return &kReceipt;
    default:
      return nullptr;
  }
}

// Resolves two steps: `which` picks a field of DocSets, and the member pointer stored there picks
// the object in the module. For dtTransfer and &DocSets::lines the result is the address of
// module.Dealership05Data. T is deduced, so one template serves data sets and data sources.
template <class T>
T* Member(TUniMainModule& module, int docType, T TUniMainModule::*DocSets::*which) {
  const DocSets* sets = SetsOf(docType);
  return sets ? &(module.*(sets->*which)) : nullptr;
}

}  // namespace

// The pointers returned here and below lead into the module, which keeps ownership, so they must
// not outlive it.
db::DataSet* DocHeaderList(TUniMainModule& m, int t) { return Member(m, t, &DocSets::header); }
db::DataSet* DocLineList(TUniMainModule& m, int t) { return Member(m, t, &DocSets::lines); }
db::DataSet* DocSingleLine(TUniMainModule& m, int t) { return Member(m, t, &DocSets::single); }
db::DataSource* DocHeaderSource(TUniMainModule& m, int t) { return Member(m, t, &DocSets::headerSource); }
db::DataSource* DocLineListSource(TUniMainModule& m, int t) { return Member(m, t, &DocSets::linesSource); }
db::DataSource* DocSingleLineSource(TUniMainModule& m, int t) { return Member(m, t, &DocSets::singleSource); }

std::string DocCaptionKey(int docType) {
  // The price check has a caption but no table, so it is answered before the lookup, which would
  // give an empty key.
  if (docType == dtPriceCheck) return "pricecheck";
  const DocSets* sets = SetsOf(docType);
  return sets ? sets->captionKey : "";
}

std::string DocHeaderKeyField(int docType) {
  const DocSets* sets = SetsOf(docType);
  return sets ? sets->headerKeyField : "";
}

std::string MissingHeaderEntry(int docType, const std::function<bool(const char* field)>& isEmpty,
                               const std::function<bool(const char* field)>& holdsDepot) {
  // For a kind without a document, empty means that nothing is missing.
  if (!SetsOf(docType)) return {};
  if (isEmpty("IDDATE")) return "docnodate";
  // A transfer has two depot fields in place of IDDEPOT and so returns before that check. With a
  // date and a valid IDDEPOTIN but no valid IDDEPOTOUT, the answer is "docnodepotout".
  if (docType == dtTransfer) {
    if (!holdsDepot("IDDEPOTIN")) return "docnodepotin";
    if (!holdsDepot("IDDEPOTOUT")) return "docnodepotout";
    return {};
  }
  if (!holdsDepot("IDDEPOT")) return "docnodepot";
  if (docType == dtReceipt && isEmpty("IDSUPPLIER")) return "docnosupplier";
  return {};
}
