// The data module's components as its form description lays them out:
// connections, transactions with their parameter lists, the event container,
// and every data set with its transactions, auto-commit, container
// membership and data source. The statements come from the area files.

#include "appcore/MainModule.h"
#include "appcore/UserErrors.h"
#include "cardterminal/Privat.h"

#include "platform/rtl/Paths.h"

// Builds the session's database layer in code when the module is constructed, so that the
// components are wired before the create handler can run. Transactions are bound to their
// connections first, then data sets and queries to those transactions, then data sources to data
// sets, and the area setups run last on finished components. Nothing is opened here; objects are
// joined by pointers to members of the same module. The two lists at the end let other code walk
// the components, and the order of the data set list decides how a restored connection opens them
// again.
TUniMainModule::TUniMainModule() : SettingsFile(rtl::IniFileName()) {
  SetDocumentKeyOptions({.disableBackSpace = true, .disableTab = true, .disableEsc = true});
  SetMobileViewport({.maximumScale = 10, .userScalable = true});
  CreateComponents();
  // These handlers capture the module's address, so the module must not be copied or moved once
  // they are set.
  OnCreate = [this](webui::MainModule&) { UniGUIMainModuleCreate(); };
  OnDestroy = [this](webui::MainModule&) { UniGUIMainModuleDestroy(); };
  // TellWriteError uses the same UserErrorText, so an error reads alike whether it reaches the
  // user from here or from there.
  OnErrorMessage = [](const std::exception& e) { return UserErrorText(e); };
}

// The order matters: the transactions get their database and parameters before any data set points
// at them, and the area setups find every link already made.
void TUniMainModule::CreateComponents() {
  WireTransactions();
  // Only stores handlers and connects to nothing. Later, MendConnection runs before each event,
  // and errors from a lost connection or a lost bill are taken as handled.
  WatchConnection();

  // name, reading / update transaction, auto-commit, member of the container
  DynSQL.SetName("DynSQL");
  // DynSQL is wired by hand and not through WireDataSet, so it keeps the component's own defaults
  // for auto-commit and for 64-bit columns.
  DynSQL.SetDatabase(&webdatabase);
  DynSQL.SetTransaction(&TrRead);
  DynSQL.SetUpdateTransaction(&TrWrite);

  WireDataSet(xf_UserName, "xf_UserName", TrRead, TrWrite, false, false);
  WireDataSet(xc_cashjornal, "xc_cashjornal", TrRead, TrWrite, true, false);
  // CheckLockBill opens this set to look up a bill's key and closes it again, so it does not stay
  // open between checks.
  WireDataSet(FindLockBill, "FindLockBill", TrRead, LockTransaction, false, false);
  WireDataSet(xf_halls, "xf_halls", TrRead, TrWrite, false, false);
  WireDataSet(xf_tables, "xf_tables", TrRead, TrWrite, false, false);
  WireDataSet(xf_table, "xf_table", TrRead, TrWrite, false, false);
  WireDataSet(ChiarSQL, "ChiarSQL", TrRead, TrWrite, false, false);
  // The last two arguments are easy to swap: false, true here means no auto-commit but a member of
  // the container, while DiscountCards with true, false is the reverse.
  WireDataSet(xf_groups, "xf_groups", TrRead, TrWrite, false, true);
  WireDataSet(xf_menu, "xf_menu", TrRead, TrWrite, true, true);
  WireDataSet(ActiveBills, "ActiveBills", TrRead, TrWrite, false, true);
  WireDataSet(BankSQL, "BankSQL", TrRead, TrWrite, false, false);
  WireDataSet(DiscountCards, "DiscountCards", TrRead, TrWrite, true, false);
  WireDataSet(Company, "Company", TrRead, TrWrite, false, false);
  // Bill header and lines are read in TrRead but written in DocTr. Being read committed, TrRead
  // shows a written row only after DocTr has committed, which auto-commit does after each post.
  WireDataSet(Doctitle, "Doctitle", TrRead, DocTr, true, true);
  WireDataSet(DocInside, "DocInside", TrRead, DocTr, true, true);
  WireDataSet(xf_depot_printers, "xf_depot_printers", TrRead, TrWrite, false, false);
  WireDataSet(xf_prn_master, "xf_prn_master", TrRead, TrWrite, false, false);
  WireDataSet(xf_prn_slave, "xf_prn_slave", TrRead, TrWrite, false, false);
  WireDataSet(SCashJornalSQL, "SCashJornalSQL", TrRead, TrWrite, false, false);
  WireDataSet(SCashTotal, "SCashTotal", TrRead, TrWrite, false, true);
  WireDataSet(SSoldItems, "SSoldItems", TrRead, TrWrite, false, true);
  WireDataSet(SCanceledItems, "SCanceledItems", TrRead, TrWrite, false, true);
  WireDataSet(Depots, "Depots", TrRead, TrWrite, false, false);
  WireDataSet(DepotsAdd, "DepotsAdd", TrRead, TrWrite, false, false);
  WireDataSet(Inventory, "Inventory", TrRead, TrWrite, true, false);
  WireDataSet(InventoryData, "InventoryData", TrRead, TrWrite, true, true);
  WireDataSet(InvRec, "InvRec", TrRead, TrWrite, true, true);
  WireDataSet(Invoice04, "Invoice04", TrRead, TrWrite, true, false);
  WireDataSet(Dealership04Data, "Dealership04Data", TrRead, TrWrite, true, true);
  WireDataSet(Inv04Rec, "Inv04Rec", TrRead, TrWrite, true, true);
  WireDataSet(Invoice05, "Invoice05", TrRead, TrWrite, true, false);
  WireDataSet(Dealership05Data, "Dealership05Data", TrRead, TrWrite, true, true);
  WireDataSet(Inv05Rec, "Inv05Rec", TrRead, TrWrite, true, true);
  WireDataSet(Supplier, "Supplier", TrRead, TrWrite, false, false);
  WireDataSet(Invoice01, "Invoice01", TrRead, TrWrite, true, true);
  WireDataSet(Dealership01Data, "Dealership01Data", TrRead, TrWrite, true, false);
  WireDataSet(Inv01Rec, "Inv01Rec", TrRead, TrWrite, true, true);
  WireDataSet(ItemsSearch_Inv, "ItemsSearch_Inv", TrRead, TrWrite, false, false);
  WireDataSet(ItemsSearch_Inv01, "ItemsSearch_Inv01", TrRead, TrWrite, false, false);

  // The sign-in of the login database uses its own connection.
  LoginSQL.SetName("LoginSQL");
  // LoginSQL cannot go through WireDataSet, which binds to webdatabase. Its different database
  // also makes KeepOpenDataSets pass over it when it is open as the business connection breaks.
  LoginSQL.SetDatabase(&LoginDatabase);
  LoginSQL.SetTransaction(&LoginReadTr);
  LoginSQL.SetUpdateTransaction(&LoginWriteTr);
  LoginSQL.SetAutoCommit(true);

  // Statements start their transaction themselves when it is not active.
  xc_cashjornal_check.SetName("xc_cashjornal_check");
  xc_cashjornal_check.SetDatabase(&webdatabase);
  xc_cashjornal_check.SetTransaction(&TrWrite);
  xc_cashjornal_check.SetAutoCommit(true);
  xc_depot_check.SetName("xc_depot_check");
  xc_depot_check.SetDatabase(&webdatabase);
  // TrRead is a read-only transaction, so a statement run here must not write; the server would
  // refuse it.
  xc_depot_check.SetTransaction(&TrRead);
  LockDocument.SetName("LockDocument");
  LockDocument.SetDatabase(&webdatabase);
  LockDocument.SetTransaction(&LockTransaction);
  ApplyDiscount.SetName("ApplyDiscount");
  ApplyDiscount.SetDatabase(&webdatabase);
  // ApplyDiscount, SaveInvoice, the bill's data sets and ClaimEmptySeat share DocTr, so a commit
  // or rollback there settles the pending work of all of them together.
  ApplyDiscount.SetTransaction(&DocTr);
  ApplyDiscount.SetAutoCommit(true);
  SaveInvoice.SetName("SaveInvoice");
  SaveInvoice.SetDatabase(&webdatabase);
  SaveInvoice.SetTransaction(&DocTr);
  PreBillMark.SetName("PreBillMark");
  PreBillMark.SetDatabase(&webdatabase);
  // Runs in TrWrite, so what it does is committed or rolled back apart from the document work in
  // DocTr.
  PreBillMark.SetTransaction(&TrWrite);

  WireDataSources();

  SetupLoginStatements();
  SetupRestaurantStatements();
  SetupBillStatements();
  SetupPrintStatements();
  SetupShiftStatements();
  SetupStockStatements();
}

void TUniMainModule::WireTransactions() {
  webdatabase.SetName("webdatabase");
  webdatabase.SetDefaultTransaction(&TrRead);
  webdatabase.SetDefaultUpdateTransaction(&TrWrite);
  LoginDatabase.SetName("LoginDatabase");
  LoginDatabase.SetDefaultTransaction(&LoginReadTr);
  LoginDatabase.SetDefaultUpdateTransaction(&LoginWriteTr);

  // Gives a transaction its name, database and the read committed preset. LockTransaction does not
  // use it, because its parameter list must stand alone.
  const auto preset = [](db::Transaction& tr, const char* name, db::Database& database) {
    tr.SetName(name);
    tr.SetDatabase(&database);
    tr.UseReadCommittedPreset();
  };
  // The preset has to come before the explicit list below, so that the list has the last word.
  // With rec_version a reader gets the last committed version of a row even while another
  // transaction is changing it.
  preset(TrRead, "TrRead", webdatabase);
  // The reading transaction stays open while the session lives. Read-only, the
  // engine counts it as committed from its start, so it does not hold back the
  // garbage collection of the versions every post leaves behind (a bill's row
  // would otherwise grow a version per tap, and so would the cost of each tap).
  TrRead.Params() = {"read", "isc_tpb_nowait", "read_committed", "rec_version"};
  preset(TrWrite, "TrWrite", webdatabase);
  // Kept apart from TrWrite so that an auto-commit elsewhere, such as a post in xf_menu, does not
  // commit document work still in progress.
  preset(DocTr, "DocTr", webdatabase);
  preset(LoginReadTr, "LoginReadTr", LoginDatabase);
  preset(LoginWriteTr, "LoginWriteTr", LoginDatabase);

  // The bill lock keeps its own list, taken exactly as given.
  LockTransaction.SetName("LockTransaction");
  LockTransaction.SetDatabase(&webdatabase);
  // With nowait, a row held by another session is reported as a conflict at once, and the waiter's
  // screen does not hang until the other session ends.
  LockTransaction.Params() = {"read_committed", "rec_version", "nowait"};
}

// Serves data sets of the business connection. Reads and writes get separate transactions, so
// committing a post leaves the reading transaction, and the rows open in it, alone.
void TUniMainModule::WireDataSet(db::DataSet& dataSet, const char* name, db::Transaction& read, db::Transaction& update,
                                 bool autoCommit, bool inContainer) {
  dataSet.SetName(name);
  dataSet.SetDatabase(&webdatabase);
  dataSet.SetTransaction(&read);
  dataSet.SetUpdateTransaction(&update);
  dataSet.SetAutoCommit(autoCommit);
  // A double is exact for whole numbers only up to 2^53: 9007199254740993 would turn into
  // 9007199254740992.
  dataSet.SetBigIntAsDecimal(true);  // 64-bit columns stay exact
  if (inContainer) dataSet.SetContainer(&DataSetsContainer1);
}

// Binds each source to its data set first and links details to masters afterwards, since a detail
// reaches its master through the master's source. A new data set shown in a grid needs a row in
// this table.
void TUniMainModule::WireDataSources() {
  struct Link {
    db::DataSource* source;
    const char* name;
    db::DataSet* dataSet;
  };
  const Link links[] = {
      {&DSxf_halls, "DSxf_halls", &xf_halls},
      {&dsxf_tables, "dsxf_tables", &xf_tables},
      {&DSChiarSQL, "DSChiarSQL", &ChiarSQL},
      {&DSxf_groups, "DSxf_groups", &xf_groups},
      {&DSxf_menu, "DSxf_menu", &xf_menu},
      {&DSActiveBills, "DSActiveBills", &ActiveBills},
      {&DSDiscountCards, "DSDiscountCards", &DiscountCards},
      {&dsDoctitle, "dsDoctitle", &Doctitle},
      {&dsDocInside, "dsDocInside", &DocInside},
      {&DSxf_depot_printers, "DSxf_depot_printers", &xf_depot_printers},
      {&DSxf_prn_master, "DSxf_prn_master", &xf_prn_master},
      {&DSSCashJornalSQL, "DSSCashJornalSQL", &SCashJornalSQL},
      {&DSSCashTotal, "DSSCashTotal", &SCashTotal},
      {&DSSSoldItems, "DSSSoldItems", &SSoldItems},
      {&DSSCanceledItems, "DSSCanceledItems", &SCanceledItems},
      {&dsDepots, "dsDepots", &Depots},
      {&dsDepotsAdd, "dsDepotsAdd", &DepotsAdd},
      {&DSInventory, "DSInventory", &Inventory},
      {&DSInventoryData, "DSInventoryData", &InventoryData},
      {&DSInvRec, "DSInvRec", &InvRec},
      {&DSInvoice04, "DSInvoice04", &Invoice04},
      {&DSDealership04Data, "DSDealership04Data", &Dealership04Data},
      {&DSInv04Rec, "DSInv04Rec", &Inv04Rec},
      {&dsInvoice05, "dsInvoice05", &Invoice05},
      {&DSDealership05Data, "DSDealership05Data", &Dealership05Data},
      {&DSInv05Rec, "DSInv05Rec", &Inv05Rec},
      {&DSSupplier, "DSSupplier", &Supplier},
      {&DSInvoice01, "DSInvoice01", &Invoice01},
      {&DSDealership01Data, "DSDealership01Data", &Dealership01Data},
      {&DSInv01Rec, "DSInv01Rec", &Inv01Rec},
      {&DSItemsSearch_Inv, "DSItemsSearch_Inv", &ItemsSearch_Inv},
      {&DSItemsSearch_Inv01, "DSItemsSearch_Inv01", &ItemsSearch_Inv01},
  };
  for (const auto& [source, name, dataSet] : links) {
    source->SetName(name);
    source->SetDataSet(dataSet);
  }

  // Details follow the current row of their master.
  xf_tables.SetDataSource(&DSxf_halls);
  // The argument is the master's source, not the detail's own: DocInside follows dsDoctitle, which
  // the loop bound to Doctitle, while dsDocInside serves the display of the lines.
  DocInside.SetDataSource(&dsDoctitle);
  SCashTotal.SetDataSource(&DSSCashJornalSQL);
  Dealership04Data.SetDataSource(&DSInvoice04);
  Dealership05Data.SetDataSource(&dsInvoice05);
  Dealership01Data.SetDataSource(&DSInvoice01);
}

// KeepOpenDataSets sorts by this order and RestoreDataSets opens in it, so a new detail must be
// listed after its master. With Doctitle 16th and DocInside 17th, the bill is opened and located
// by its key before its lines are read for it. A data set left out of the list is not reopened
// after a reconnect.
std::vector<db::DataSet*> TUniMainModule::AllDataSets() {
  return {
      &DynSQL,           &xf_UserName,      &LoginSQL,       &xc_cashjornal,    &FindLockBill,     &xf_halls,
      &xf_tables,        &xf_table,         &ChiarSQL,       &xf_groups,        &xf_menu,          &ActiveBills,
      &BankSQL,          &DiscountCards,    &Company,        &Doctitle,         &DocInside,        &xf_depot_printers,
      &xf_prn_master,    &xf_prn_slave,     &SCashJornalSQL, &SCashTotal,       &SSoldItems,       &SCanceledItems,
      &Depots,           &DepotsAdd,        &Inventory,      &InventoryData,    &InvRec,           &Invoice04,
      &Dealership04Data, &Inv04Rec,         &Invoice05,      &Dealership05Data, &Inv05Rec,         &Supplier,
      &Invoice01,        &Dealership01Data, &Inv01Rec,       &ItemsSearch_Inv,  &ItemsSearch_Inv01};
}

// Queries are listed apart because the reconnect walks AllDataSets alone: it neither keeps their
// results nor runs them again. Local queries, such as the two in ClaimEmptySeat, end with their
// method and do not belong here.
std::vector<db::Query*> TUniMainModule::AllQueries() {
  return {&xc_cashjornal_check, &xc_depot_check,    &LockDocument,     &ApplyDiscount,
          &SaveInvoice,         &PreBillMark,       &BillTotalSQL,     &InventoryTotalSQL,
          &Invoice04TotalSQL,   &Invoice05TotalSQL, &Invoice01TotalSQL};
}
