// The per-session data module: one instance per browser session, the
// session's single home for data and business state. It owns the database
// connections and transactions, every data set and statement of the system,
// the settings record and the card-terminal client. Screens and helpers reach
// it through UniMainModule() and never keep a reference of their own.
//
// The class is large by nature; its implementation is split by area:
//   MainModule.cpp            session start and end, settings, client facts
//   MainModuleComponents.cpp  connections, transactions, container, wiring
//   MainModuleLogin.cpp       sign-in, rights, cash shift
//   MainModuleLock.cpp        bill lock
//   MainModuleRestaurant.cpp  halls, tables, seats, menu, open bills, cards
//   MainModuleBills.cpp       bill header and lines, their events and totals
//   MainModuleDisplay.cpp     calculated display fields
//   MainModulePrint.cpp       kitchen tickets and pre-bills
//   MainModuleShift.cpp       shift report data sets
//   MainModuleStock.cpp       stock documents, goods receipts, item search
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appcore/BillLock.h"
#include "appcore/POSSetting.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetsContainer.h"
#include "platform/rtl/SafeHtml.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/report/DataSetSource.h"
#include "platform/report/Value.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/webui/MainModule.h"

// The card-terminal client: only the files that drive it include its header.
class TPrivat;

class TUniMainModule : public webui::MainModule {
 public:
  TUniMainModule();
  ~TUniMainModule() override;

  // ---- session start and end, settings (MainModule.cpp)
  void UniGUIMainModuleCreate();
  void UniGUIMainModuleDestroy();
  void LoadSetting();
  bool IsConnected();
  bool IsLoginConnected();
  bool isapply() const;
  std::string ClientInfo() const;
  void SetDisplayFormats(const std::vector<db::DataSet*>& dataSets);
  void SetStringList(std::vector<std::string>& list, db::DataSet& dataSet, const std::string& fieldName);

  // ---- sign-in, rights, cash shift (MainModuleLogin.cpp), bill lock (MainModuleLock.cpp)
  static constexpr int BillOfTableSeat = -3;  // the open bill of a table and seat
  static constexpr int CurrentBillKey = -1;   // the bill that Doctitle holds now
  bool LoginCheck(const std::string& APassword, std::string& AMess);
  bool checkWRights(const std::string& AValue, bool ShowException);
  db::Variant CheckCashJornal(const std::string& ReturnValue);
  int PrepareTables();
  bool LockRecord(int id, bool unlock);
  bool CheckLockBill(int Value1, int Value2, int Value3);
  bool LoginDataCheck(const std::string& AUserName, const std::string& APassword, std::string& AMess);
  std::string CheckCashJoranlState(int AIdx);
  // Shows a message through the main menu form (the access-denied message);
  // the main menu installs it when the session starts.
  std::function<void(const std::string&)> ShowMainMenuMessage;

  // ---- the open bill: events, totals, lock brackets (MainModuleBills.cpp)
  // The two texts of the macro HowOpen of Doctitle and FindLockBill.
  static constexpr const char* HowOpenTableSeat = " and inv.xf_table=:xf_table and inv.XF_CHAIR=:XF_CHAIR";
  static constexpr const char* HowOpenBill =
      " and inv.IDKey=:IDBill and inv.xf_table=:xf_table and inv.XF_CHAIR=:XF_CHAIR";
  // Opens a bill with its lines for the order screen, in the current shift:
  // with `key` BillOfTableSeat the open bill of the table and seat, created
  // when there is none; otherwise the open bill `key` of that table and seat
  // (a bill no longer open gives an empty header and creates nothing). The
  // bill is locked for the session. False when it could not be opened or
  // another session holds it; the reason is in the log.
  bool OpenBill(int key, int table, int seat);
  // Points a bill query (Doctitle, FindLockBill) at the open bill `key` of a
  // table and seat in the current shift, or with BillOfTableSeat at whatever
  // bill is open there.
  void FilterBill(db::DataSet& bills, int key, int table, int seat);
  // The bill lock (BillLock): taken when the order screen's bill opens,
  // released when it closes, given up around each of the session's own write
  // transactions (TrWrite, DocTr: its own writes would conflict with the
  // lock) and taken again when that transaction ends. A bill another session
  // took in such a gap stays with it: every further write of it is refused
  // and the waiter is told through OnBillTakenOver.
  //
  // BillLockRelease gives the lock up for a write of the session's own that
  // is not a transaction of the bracket (printing) and takes it again when
  // the scope ends, however it ends.
  class BillLockRelease {
   public:
    explicit BillLockRelease(TUniMainModule& module);
    ~BillLockRelease();
    BillLockRelease(const BillLockRelease&) = delete;
    BillLockRelease& operator=(const BillLockRelease&) = delete;

   private:
    TUniMainModule& module_;
  };
  const BillLock& TheBillLock() const { return billLock_; }
  // Another session took the open bill in a gap of the lock bracket.
  bool BillTakenOver() const { return billLock_.Lost(); }
  // Runs after the event in which the session lost its open bill, unless the
  // bill was opened again or left meanwhile; the order screen installs it to
  // tell the waiter and leave the bill.
  std::function<void()> OnBillTakenOver;
  // Tells the user why a write failed (the log keeps the detail), unless the
  // bill was taken over: OnBillTakenOver tells the waiter that already.
  void TellWriteError(const std::exception& e);
  void DataSetsContainer1DataSetEvent(db::DataSet& DataSet, db::DataSetEvent Event);
  void DocTrBeforeStart(db::Transaction& Sender);
  void DocTrAfterEnd(db::Transaction& EndingTR, db::EndAction Action, bool Force);
  void UpdateDiscount();
  void UpdateTotal();
  // Cancels the current line of DocInside with the waiter's reason. The
  // cancelled state, the discounts and the bill's total are stored in one
  // transaction; a reason the database refuses is logged and left out.
  void CancelBillLine(const std::string& reason);

  // ---- calculated display fields (MainModuleDisplay.cpp)
  static constexpr const char* PatternAmount = "###.##";       // no mandatory digit: 0 is empty
  static constexpr const char* PatternPrice = "##0.##";        // 0 is "0"
  static constexpr const char* PatternQuantity = "##0.#####";  // up to five decimals
  static constexpr const char* RedOpen = "<font color=\"#FF0000\">";
  static constexpr const char* RedClose = "</font>";
  // The opening tag, the text and the closing tag, nothing between them.
  static rtl::SafeHtml RedWrap(const rtl::SafeHtml& html);
  void ChiarSQLCalcFields(db::DataSet& DataSet);
  void xf_menuCalcFields(db::DataSet& DataSet);
  void ActiveBillsCalcFields(db::DataSet& DataSet);
  void DocInsideCalcFields(db::DataSet& DataSet);

  // ---- printing: pre-bills, receipts, kitchen tickets (MainModulePrint.cpp)
  static constexpr int prGuestBill = 1;       // PrintReport: the guest pre-bill, marks the bill
  static constexpr int prReceipt = 2;         // PrintReport: the receipt
  static constexpr int sbpNewLines = 0;       // ServiceBillPrn: lines not yet sent
  static constexpr int sbpCancelledLine = 1;  // ServiceBillPrn: one cancelled line
  static constexpr int sbpCancelledBill = 3;  // ServiceBillPrn: every cancelled line that was sent
  bool PrintReport(int aIndex, int AValue);
  bool ServiceBillPrn(int AIdx, int aIDKey);
  void PrintTemplate(const std::string& ATemplate, const std::string& APrinter);
  std::string ReportFolder() const;
  void ReportGetValue(const std::string& VarName, report::Value& Value);
  void ReportUserFunction(const std::string& MethodName, const std::vector<report::Value>& Params,
                          report::Value& Result);

  // ---- shift report display fields (MainModuleShift.cpp)
  void SCashTotalCalcFields(db::DataSet& DataSet);
  void SSoldItemsCalcFields(db::DataSet& DataSet);
  void SCanceledItemsCalcFields(db::DataSet& DataSet);

  // ---- fields of the module
  webui::PlatformSet uPlat;  // client platforms of this session
  int PaperWidth = 0;        // 0: 56 mm report templates, 1: 80 mm
  std::unique_ptr<TPrivat> PrivatBank;
  std::unique_ptr<TPOSSetting> POSSetting;
  std::string POSTerminalColor1;  // item colours paid on card terminal 1
  std::string POSTerminalColor2;  // item colours paid on card terminal 2
  std::string POSLumboVelmora;    // edition: "velmora" or "lumbo"
  bool OldMenuStyle = false;
  // The settings file read at session start: the one beside the program.
  std::string SettingsFile;

  // ---- connections and transactions
  db::Database webdatabase;
  db::Transaction TrRead;
  db::Transaction TrWrite;
  db::Transaction DocTr;
  db::Transaction LockTransaction;
  db::Database LoginDatabase;
  db::Transaction LoginReadTr;
  db::Transaction LoginWriteTr;
  db::DataSetsContainer DataSetsContainer1;
  db::DataSet DynSQL;

  // ---- sign-in, rights, shift, lock
  db::DataSet xf_UserName;
  db::DataSet LoginSQL;
  db::DataSet xc_cashjornal;
  db::Query xc_cashjornal_check;
  db::Query xc_depot_check;  // the terminal's depot exists
  db::DataSet FindLockBill;
  db::Query LockDocument;

  // ---- restaurant
  db::DataSet xf_halls;
  db::DataSet xf_tables;
  db::DataSet xf_table;
  db::DataSet ChiarSQL;
  db::DataSet xf_groups;
  db::DataSet xf_menu;
  db::DataSet ActiveBills;
  db::DataSet BankSQL;
  db::DataSet DiscountCards;
  db::DataSet Company;

  // ---- the open bill
  db::DataSet Doctitle;
  db::DataSet DocInside;
  db::Query ApplyDiscount;
  db::Query SaveInvoice;

  // ---- printing
  db::DataSet xf_depot_printers;
  db::DataSet xf_prn_master;
  db::DataSet xf_prn_slave;
  db::Query PreBillMark;  // the bill's pre-bill is printed
  // What templates see of the session: the company row, the department being
  // printed, and the session's own connection for their queries.
  report::DataSetSource frxOptions{"frxOptions", Company};
  report::DataSetSource fr_xf_prn_master{"Master_print", xf_prn_master};
  report::DatabaseConnector frxFIBComponents1{webdatabase, &TrRead};

  // ---- shift reports
  db::DataSet SCashJornalSQL;
  db::DataSet SCashTotal;
  db::DataSet SSoldItems;
  db::DataSet SCanceledItems;

  // ---- stock documents, goods receipts and item search (MainModuleStock.cpp)
  // Display cells of the stock document and receipt lists, and of the item
  // search (MainModuleDisplay.cpp).
  void OnFBCalcFields(db::DataSet& DataSet);
  void ItemsSearch_InvCalcFields(db::DataSet& DataSet);

  // ---- stock documents
  db::DataSet Depots;
  db::DataSet DepotsAdd;
  db::DataSet Inventory;
  db::DataSet InventoryData;
  db::DataSet InvRec;
  db::DataSet Invoice04;
  db::DataSet Dealership04Data;
  db::DataSet Inv04Rec;
  db::DataSet Invoice05;
  db::DataSet Dealership05Data;
  db::DataSet Inv05Rec;

  // ---- goods receipts
  db::DataSet Supplier;
  db::DataSet Invoice01;
  db::DataSet Dealership01Data;
  db::DataSet Inv01Rec;

  // ---- item search
  db::DataSet ItemsSearch_Inv;
  db::DataSet ItemsSearch_Inv01;
  // The stock scheme that the stock procedure is asked for and new stock
  // lines carry.
  static constexpr int StockScheme = 67;
  // Gives ItemsSearch_Inv what the stock search frame gives it before it
  // opens it: the items of `text` with their stock in `depot` today;
  // `withoutStock` (an inventory count) also offers the items that have none
  // there.
  void GiveItemsSearch_Inv(const std::string& text, int depot, bool withoutStock);

  // ---- data sources
  db::DataSource DSxf_halls, dsxf_tables, DSChiarSQL, DSxf_groups, DSxf_menu, DSActiveBills, DSDiscountCards,
      dsDoctitle, dsDocInside, DSxf_depot_printers, DSxf_prn_master, DSSCashJornalSQL, DSSCashTotal, DSSSoldItems,
      DSSCanceledItems, dsDepots, dsDepotsAdd, DSInventory, DSInventoryData, DSInvRec, DSInvoice04, DSDealership04Data,
      DSInv04Rec, dsInvoice05, DSDealership05Data, DSInv05Rec, DSSupplier, DSInvoice01, DSDealership01Data, DSInv01Rec,
      DSItemsSearch_Inv, DSItemsSearch_Inv01;

  // Every data set of the module, for closing them all at session end.
  std::vector<db::DataSet*> AllDataSets();
  // Every query of the module, the private ones included.
  std::vector<db::Query*> AllQueries();

  // ---- a broken business connection (MainModuleConnection.cpp)
  // Before the user's next action, a connection that broke is made again and
  // what was open is opened again; an action after this long without one
  // first asks the server whether the connection still lives.
  std::chrono::milliseconds ConnectionCheckAfter{5000};
  // Shows a message of the module's own (the log takes it outside a session).
  void TellUser(const std::string& text);

 private:
  // Sign-in guard (MainModuleLogin.cpp): a password from an address that
  // gave too many wrong ones is not checked (the refusal goes to AMess); a
  // wrong one is logged with the address and its answer held back.
  bool SignInRefused(std::string& AMess);
  void NoteWrongPassword();
  // Wiring of the components (MainModuleComponents.cpp).
  void CreateComponents();
  void WireTransactions();
  void WireDataSet(db::DataSet& dataSet, const char* name, db::Transaction& read, db::Transaction& update,
                   bool autoCommit, bool inContainer);
  void WireDataSources();

  // Statements by area; each lives in the file of its area.
  void SetupLoginStatements();
  void SetupRestaurantStatements();
  void SetupBillStatements();
  void SetupPrintStatements();
  void SetupShiftStatements();
  void SetupStockStatements();

  // Session facts.
  void ReadPreferenceCookies();

  // A broken business connection (MainModuleConnection.cpp).
  struct KeptDataSet {
    db::DataSet* dataSet;
    db::DataSetState state;
    int recNo;
    db::Variant key;                                         // IDKEY of its row, when it has one
    std::vector<std::pair<std::string, db::Variant>> typed;  // the record being edited or inserted
  };
  void WatchConnection();
  bool MendConnection();
  bool ConnectionError(const std::exception& e);
  bool Reconnect();
  std::vector<KeptDataSet> KeepOpenDataSets();
  void RestoreDataSets(const std::vector<KeptDataSet>& kept);
  bool connectionLost_ = false;
  std::chrono::steady_clock::time_point lastAction_ = std::chrono::steady_clock::now();
  std::vector<KeptDataSet> keptDataSets_;  // what waits for a server that did not answer yet
  std::vector<db::DataSet*> openAtActionStart_;

  // Bill lock (MainModuleLock.cpp).
  void SetUpBillLock();
  bool TakeBackFromOwnEarlierSession(const db::Variant& bill);
  void NoteBillTakenOver();
  void TakeLockBeforeEdit();
  void ClaimEmptySeat();
  // A write error that met a bill lost to another session.
  bool IsLostBillError(const std::exception& e) const;

  // The open bill (MainModuleBills.cpp).
  void ComputeBillLine();
  void SetBillHeaderDefaults();
  void SetNewBillDefaults();
  void OpenTableBill();
  void StampOpenedBill();
  void RefreshAfterLineChange();
  bool HasOpenBill();
  int RunApplyDiscount();
  void StoreDiscountAndTotal();
  db::Query BillTotalSQL;  // the bill's total, in DocTr
  BillLock billLock_{LockDocument, LockTransaction};

  // Stock documents, receipts, item search (MainModuleStock.cpp).
  void SetupInventoryStatements();
  void SetupWriteOffStatements();
  void SetupTransferStatements();
  void SetupReceiptStatements();
  void SetupItemSearchStatements();
  void SetupStockTotals();
  // The stock members' rules of the container handler.
  void StockDataSetEvent(db::DataSet& DataSet, db::DataSetEvent Event);
  void CompleteReceiptLine();
  void CheckStockLineFigures(db::DataSet& line);
  void UpdateStockTotal(db::DataSet& header, db::Query& total);
  db::Transaction StockTotalTr;  // short transaction of the document totals
  db::Query InventoryTotalSQL, Invoice04TotalSQL, Invoice05TotalSQL, Invoice01TotalSQL;
};

// The data module of the session whose event is running; nullptr outside a session.
TUniMainModule* UniMainModule();
