// The bill menu of the order screen: kitchen tickets, payment, discount card,
// guest pre-bill and cancellation of the whole open bill.

#include <exception>
#include <string>

#include "appcore/BillStates.h"
#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "cardterminal/UfrmPrivat.h"
#include "platform/db/Query.h"
#include "platform/rtl/Log.h"
#include "platform/webui/Dialogs.h"
#include "restaurant/ServiceRules.h"
#include "restaurant/UBillDiscount.h"
#include "restaurant/UBillPayment.h"
#include "restaurant/UmdlSale.h"
#include "platform/rtl/Text.h"

namespace {

// HasRight appends a short name to this prefix, so "beforebill" is looked up as the whole prefix
// followed by beforebill.
constexpr const char* kRightPrefix = "lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_";
constexpr const char* kCardRight = "lmbresource.lmb_cash_List";

// The numbers have to equal the menuId of the menu's items. No action has 3, so an item with that
// id ends in the default branch, which only hides the menu.
enum BillMenuId { miPayment = 0, miDiscount = 1, miPreBill = 2, miCancel = 4, miKitchen = 5 };

bool HasRight(const std::string& name) { return UniMainModule()->checkWRights(kRightPrefix + name, true); }

// Gives an empty Variant when no header row is loaded, so callers can bind the result without
// looking at the header first.
db::Variant BillKey() {
  db::DataSet& header = UniMainModule()->Doctitle;
  return header.Active() && !header.IsEmpty() ? header.FieldByName("IDKEY").Value() : db::Variant{};
}

// XF_PRINT1 other than 0; an empty value counts as printed.
bool PreBillNotZero() {
  db::DataSet& header = UniMainModule()->Doctitle;
  // With no header row the stricter answer is given, so the callers ask for the extra right.
  if (!header.Active() || header.IsEmpty()) return true;
  const db::Field& printed = header.FieldByName("XF_PRINT1");
  return printed.IsNull() || printed.AsInteger() != 0;
}

// The exact counterpart of PreBillNotZero: null and a missing row give false here. A value of 2
// makes PreBillNotZero true and this one false, so a discount then needs the extra right and a
// cancellation does not.
bool PreBillIsOne() {
  db::DataSet& header = UniMainModule()->Doctitle;
  if (!header.Active() || header.IsEmpty()) return false;
  const db::Field& printed = header.FieldByName("XF_PRINT1");
  return !printed.IsNull() && printed.AsInteger() == 1;
}

db::Variant LookUp(const std::string& sql, const std::vector<std::pair<std::string, db::Variant>>& params = {}) {
  TUniMainModule& module = *UniMainModule();
  return db::QueryValue(module.webdatabase, module.TrRead, sql, params);
}

}  // namespace

void TmdlSale::BillmenuClick(webui::BottomMenu&, const webui::MenuItem& Item) {
  switch (Item.menuId) {
    case miKitchen:
      SendToKitchen();
      break;
    case miPayment:
      TakePayment();
      break;
    case miDiscount:
      GiveDiscount();
      break;
    case miPreBill:
      PrintPreBill();
      break;
    case miCancel:
      CancelBill();
      break;
    default:
      HideBillMenu();
      break;
  }
}

void TmdlSale::SendToKitchen() {
  TUniMainModule& module = *UniMainModule();
  // Printing comes first because the update below turns XF_PRINT from 0 to 1, after which new
  // lines can no longer be told from sent ones.
  module.ServiceBillPrn(TUniMainModule::sbpNewLines, -1);
  // The lines count as sent whatever the printers did.
  try {
    db::TransactionScope unit(module.TrWrite);
    db::Query mark(&module.webdatabase, &module.TrWrite);
    // ISGO 2 is left out here and in the count of PrintPreBill, so both agree on which lines are
    // unsent. A null ISGO is left out too, since SQL does not treat null <> 2 as true.
    mark.SetSQL("update DEALERSHIP03 set XF_PRINT = 1 where IDINVOICE03 = :idkey and XF_PRINT = 0 and ISGO <> 2");
    mark.ParamByName("idkey").SetValue(BillKey());
    mark.ExecQuery();
    unit.Commit();
  } catch (const std::exception& e) {
    // A failed update is only logged and the waiter carries on. The lines then keep XF_PRINT 0,
    // and PrintPreBill still counts them as unsent.
    rtl::WriteLog(std::string("Kitchen mark ") + e.what());
  }
  ReopenDataSetList({&module.DocInside});
  HideBillMenu();
}

void TmdlSale::TakePayment() {
  TUniMainModule& module = *UniMainModule();
  HideBillMenu();
  const TPOSSetting& setting = *module.POSSetting;
  // With neither terminal host set there is no card screen to offer, and the ordinary payment
  // dialog does the whole job.
  if (rtl::IsBlank(setting.IP1) && rtl::IsBlank(setting.IP2)) {
    BillPayment()->ShowModal();
    return;
  }
  // A terminal takes part when its host and colour list are set and the bill
  // has lines of its colours.
  TfrmPrivat& screen = *frmPrivat();
  // Both terminals are visited even after one has matched, because each has to be either filled or
  // hidden on the screen. With IP1 and its colours set and IP2 blank, terminal 1 shows its amount
  // if the bill has such lines, and terminal 2 is hidden.
  bool anyTerminal = false;
  for (int terminal : {1, 2}) {
    const std::string& host = terminal == 1 ? setting.IP1 : setting.IP2;
    const std::string& colours = terminal == 1 ? module.POSTerminalColor1 : module.POSTerminalColor2;
    if (rtl::IsBlank(host) || rtl::IsBlank(colours)) {
      HideTerminal(screen, terminal);
    } else if (ShowTerminalAmount(screen, terminal, colours)) {
      anyTerminal = true;
    }
  }
  if (anyTerminal) {
    db::DataSet& header = module.Doctitle;
    // Fields can be set only in an editing state, and a header already in Edit or Insert keeps its
    // pending values. Nothing is posted here.
    if (header.State() == db::DataSetState::Browse) header.Edit();
    header.FieldByName("AMOUNTBACK").SetAsInteger(0);
    header.FieldByName("IDPARAM").SetAsInteger(bill::CreditCard);
    screen.ShowPage();  // the card payment screen takes the header over
  }
  HideBillMenu();
}

void TmdlSale::GiveDiscount() {
  TUniMainModule& module = *UniMainModule();
  // The query needs only one row to prove that a card exists. Rows that are their own parent do
  // not count, and a null result means there is no card to give, so the menu closes without the
  // dialog.
  if (db::IsNull(LookUp("Select first 1 idkey from discountcard where idkey<>idparent and ISVALID=0"))) {
    HideBillMenu();
    return;
  }
  if (!module.checkWRights(kCardRight, true)) {
    HideBillMenu();
    return;
  }
  // Once XF_PRINT1 is no longer 0, changing the discount needs a further right.
  if (PreBillNotZero() && !HasRight("EDITAFTERPRINTINVOICE")) return;
  HideBillMenu();
  BillDiscount()->ShowModal();
  // The dialog can change what the lines show, so they are read again after it closes.
  ReopenDataSetList({&module.DocInside});
  HideBillMenu();
}

void TmdlSale::PrintPreBill() {
  TUniMainModule& module = *UniMainModule();
  // The rights form a chain in which each check runs only while the ones before it passed. A bill
  // with two unsent lines and XF_PRINT1 at 1 needs beforebill, SAVEINVOICENOTPRINTED and
  // PRINTBEFOREAGAIN. With nothing unsent and XF_PRINT1 at 0, beforebill is enough.
  bool allowed = HasRight("beforebill");
  if (allowed) {
    const db::Variant unsent =
        LookUp("Select count(idkey) from Dealership03 a where a.isgo<>2 and a.xf_print=0 and a.idinvoice03=?idkey",
               {{"idkey", BillKey()}});
    if (!db::IsNull(unsent) && db::ToInt64(unsent) > 0) allowed = HasRight("SAVEINVOICENOTPRINTED");
  }
  if (allowed && PreBillNotZero()) allowed = HasRight("PRINTBEFOREAGAIN");
  if (allowed) module.PrintReport(TUniMainModule::prGuestBill, 0);
  HideBillMenu();
}

void TmdlSale::CancelBill() {
  bool allowed = HasRight("cancelinvoice");
  if (allowed && PreBillIsOne()) allowed = HasRight("cancelinvoiceprinted");
  // Nothing is cancelled here: the work starts in CancelBillAnswer when the callback brings the
  // answer.
  if (allowed)
    webui::MessageDlg(GetLangText("CancelBillAsk?"), webui::MsgType::Confirmation, webui::mbYesNo,
                      [this](int result) { CancelBillAnswer(this, result); });
  HideBillMenu();
}

void TmdlSale::CancelBillAnswer(webui::Control*, int AResult) {
  // Any result other than Yes leaves the bill alone.
  if (AResult != webui::mrYes) return;
  HideBillMenu();
  // The kitchen hears of a cancel only when the bill is cancelled; a failed
  // one leaves the waiter on the bill as it was, with the error told.
  if (!SaveBill(1)) return;
  UniMainModule()->ServiceBillPrn(TUniMainModule::sbpCancelledBill, -1);
  Close();
}

// Runs the SaveInvoice statement for the open bill in a transaction of its own. The cancellation
// passes save type 1. False means the statement or its commit threw and the user has been told, so
// callers must stop there.
bool TmdlSale::SaveBill(int saveType) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& header = module.Doctitle;
  // Pending header edits are posted first, so the statement does not run while they exist only in
  // the edit buffer.
  if (header.State() == db::DataSetState::Edit || header.State() == db::DataSetState::Insert) header.Post();
  module.SaveInvoice.ParamByName("idkey").SetValue(BillKey());
  module.SaveInvoice.ParamByName("idsavetype").SetAsInteger(saveType);
  module.SaveInvoice.ParamByName("idminus").SetAsInteger(0);
  try {
    db::TransactionScope unit(module.DocTr);
    module.SaveInvoice.ExecQuery();
    unit.Commit();
    return true;
  } catch (const std::exception& e) {
    module.TellWriteError(e);
    return false;
  }
}
