/*
 * Records in the Doctitle header how the open bill is paid. The cash and card buttons set the
 * payment type and the matching layout, and a change of the amount paid recomputes the change to
 * give back. This dialog posts the header only on the save button, while the last button cancels
 * the edit. Where terminal colours are configured, the card button also fills one panel per
 * terminal and opens the card payment screen. The handlers share their data through the header, so
 * each one puts it into edit mode before writing a field.
 */
#include "restaurant/UBillPayment.h"

#include "appcore/BillStates.h"
#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "cardterminal/UfrmPrivat.h"
#include "appcore/MainModule.h"
#include "appcore/UserErrors.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Session.h"
#include "restaurant/ServiceRules.h"
#include "platform/rtl/Text.h"

namespace {

bool Browsing(const db::DataSet& ds) { return ds.State() == db::DataSetState::Browse; }
bool Editing(const db::DataSet& ds) {
  return ds.State() == db::DataSetState::Edit || ds.State() == db::DataSetState::Insert;
}

db::DataSet& Header() { return UniMainModule()->Doctitle; }

// Starts an edit only from the browse state: an edit already begun by another handler goes on with
// its values, and a header in insert state stays there.
void EditHeader() {
  if (Browsing(Header())) Header().Edit();
}

}  // namespace

TBillPayment* BillPayment() { return webui::GetFormInstance<TBillPayment>(); }

namespace {

void SetTerminal(TfrmPrivat& screen, int terminal, double amount, bool shown) {
  (terminal == 1 ? screen.CalcPay1 : screen.CalcPay2)->SetValue(amount);
  (terminal == 1 ? screen.BankP1 : screen.BankP2)->SetVisible(shown);
}

}  // namespace

bool ShowTerminalAmount(TfrmPrivat& screen, int terminal, const std::string& colours) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& header = module.Doctitle;
  // Without an open bill the key is set to null, so the key of a bill queried earlier does not
  // stay in the parameter.
  module.BankSQL.ParamByName("IDKey").SetValue(
      header.Active() && !header.IsEmpty() ? header.FieldByName("IDKEY").Value() : db::Variant{});
  // The list becomes part of the statement text: "3,7" gives "in (3,7)". It must not be blank,
  // since "in ()" is not valid SQL; the card button therefore calls HideTerminal for a blank list.
  module.BankSQL.SetMacro("BankMacro", " and dea.idcolor in (" + colours + ")");
  ReopenDataSetList({&module.BankSQL});
  const db::Field& amount = module.BankSQL.FieldByName("Amount");
  // Null and zero differ here: a null amount hides the panel, while an amount of 0 that is not
  // null still shows it.
  const bool shown = !amount.IsNull();
  SetTerminal(screen, terminal, shown ? amount.AsFloat() : 0, shown);
  return shown;
}

void HideTerminal(TfrmPrivat& screen, int terminal) { SetTerminal(screen, terminal, 0, false); }

TBillPayment::TBillPayment() {
  SetName("BillPayment");
  SetClientSize(320, 480);
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  webui::DataAdapter* header = webui::AdapterFor(UniMainModule()->dsDoctitle);

  UnimLabel1 = AddNamed<webui::Label>("UnimLabel1");
  UnimLabel1->SetAlign(webui::Align::Top);
  UnimLabel1->SetHeight(23);
  UnimLabel1->SetTextAlign(webui::TextAlign::Center);

  UnimFieldSet1 = AddNamed<webui::FieldSet>("UnimFieldSet1");
  UnimFieldSet1->SetAlign(webui::Align::Top);
  // Each amount edit is bound to a header field, so what the handlers write into the header needs
  // no separate copy to the screen.
  const auto amount = [this, header](const char* name, const char* field) {
    auto* edit = UnimFieldSet1->AddNamed<webui::DBNumberEdit>(name);
    edit->SetAlign(webui::Align::Top);
    edit->SetDataSource(header, field);
    return edit;
  };
  UnimDBNumberEdit3 = amount("UnimDBNumberEdit3", "AMOUNTTOPAY");
  UnimDBNumberEdit3->SetReadOnly(true);
  UnimDBNumberEdit3->SetFont(
      webui::Font{.name = {}, .size = 0, .bold = true, .italic = false, .color = webui::RgbColor(255, 0, 0)});
  UnimDBNumberEdit1 = amount("UnimDBNumberEdit1", "AMOUNTPAY");
  // The handler reads AMOUNTPAY from the header and not from the edit, so it relies on the typed
  // value having reached the field by then. It writes AMOUNTBACK, not the field of the edit that
  // raised the event.
  UnimDBNumberEdit1->OnChange = [this](webui::Control& sender) { UnimDBNumberEdit1Change(sender); };
  UnimDBNumberEdit2 = amount("UnimDBNumberEdit2", "AMOUNTBACK");
  UnimDBNumberEdit2->SetReadOnly(true);
  UnimDBNumberEdit2->SetFont(webui::Font{.name = {}, .size = 0, .bold = true, .italic = false, .color = "Highlight"});

  UnimPanel1 = AddNamed<webui::Panel>("UnimPanel1");
  UnimPanel1->SetAlign(webui::Align::Top);
  UnimPanel1->SetHeight(40);

  UnimContainerPanel1 = AddButtonRow("UnimContainerPanel1", 0);
  UnimBitBtn1 = UnimContainerPanel1->AddNamed<webui::Button>("UnimBitBtn1");
  UnimBitBtn1->SetIconCls("money");
  UnimBitBtn2 = UnimContainerPanel1->AddNamed<webui::Button>("UnimBitBtn2");
  UnimBitBtn2->SetIconCls("card");
  UnimContainerPanel2 = AddButtonRow("UnimContainerPanel2", 20);
  UnimBitBtn3 = UnimContainerPanel2->AddNamed<webui::Button>("UnimBitBtn3");
  UnimBitBtn3->SetIconCls("check");
  UnimBitBtn4 = UnimContainerPanel2->AddNamed<webui::Button>("UnimBitBtn4");
  UnimBitBtn4->SetIconCls("close");
  for (webui::Button* b : {UnimBitBtn1, UnimBitBtn2, UnimBitBtn3, UnimBitBtn4}) {
    b->SetFlex(1);
    b->SetHeight(75);
    b->SetIconAlign(webui::IconAlign::Top);
  }
  UnimBitBtn1->OnClick = [this](webui::Control& sender) { UnimBitBtn1Click(sender); };
  UnimBitBtn2->OnClick = [this](webui::Control& sender) { UnimBitBtn2Click(sender); };
  UnimBitBtn3->OnClick = [this](webui::Control& sender) { UnimBitBtn3Click(sender); };
  UnimBitBtn4->OnClick = [this](webui::Control& sender) { UnimBitBtn4Click(sender); };
}

webui::ContainerPanel* TBillPayment::AddButtonRow(const char* name, int topMargin) {
  auto* row = AddNamed<webui::ContainerPanel>(name);
  row->SetAlign(webui::Align::Top);
  row->SetHeight(75);
  row->SetLayout(webui::BoxLayout::HBox);
  // The margins are left, top, right and bottom, so the second row's 20 separates it from the row
  // above.
  row->SetMargins(webui::Margins{0, topMargin, 0, 0});
  return row;
}

// This changes the display only. The payment type is written separately by the button handlers, so
// that showing the form does not start an edit of the header.
void TBillPayment::ShowCashLayout(bool cash) {
  UnimLabel1->SetCaption(GetLangText(cash ? "Cash" : "Creditcard"));
  UnimDBNumberEdit1->SetVisible(cash);
  UnimDBNumberEdit2->SetVisible(cash);
}

void TBillPayment::UnimFormShow(webui::Control&) {
  SetCaption(GetLangText("billpayment"));
  const db::Field& type = Header().FieldByName("IDPARAM");
  // Only these two types choose a layout; with an empty or other type the label and the visible
  // edits stay as they are.
  if (!type.IsNull() && (type.AsInteger() == bill::Cash || type.AsInteger() == bill::CreditCard))
    ShowCashLayout(type.AsInteger() == bill::Cash);
  UnimBitBtn1->SetCaption(GetLangText("Cash"));
  UnimBitBtn2->SetCaption(GetLangText("Creditcard"));
  UnimDBNumberEdit3->SetFieldLabel(GetLangText("billsaleamount"));
  UnimDBNumberEdit1->SetFieldLabel(GetLangText("billpaymentamount"));
  UnimDBNumberEdit2->SetFieldLabel(GetLangText("billpaymentreturn"));
  UnimBitBtn3->SetCaption(GetLangText("save"));
  UnimBitBtn4->SetCaption(GetLangText("notsave"));
}

void TBillPayment::UnimBitBtn1Click(webui::Control&) {
  ShowCashLayout(true);
  EditHeader();
  // A card name left by an earlier click on the card button, such as "Visa", must not stay on a
  // cash payment.
  Header().FieldByName("IDCREDITCARD").Clear();
  Header().FieldByName("IDPARAM").SetAsInteger(bill::Cash);
}

void TBillPayment::UnimDBNumberEdit1Change(webui::Control&) {
  EditHeader();
  db::DataSet& header = Header();
  const db::Field& toPay = header.FieldByName("AMOUNTTOPAY");
  // CashChange takes the amount to pay as a plain decimal, so an empty field has to be refused
  // before the call.
  if (toPay.IsNull()) throw UserError("amounttopayunknown", "AMOUNTTOPAY is empty: the change cannot be computed");
  // With 150 to pay, 200 handed over and nothing credited this stores 50; with 100 handed over it
  // stores 0.
  header.FieldByName("AMOUNTBACK")
      .SetAsDecimal(service::CashChange(header.FieldByName("AMOUNTPAY").Value(), toPay.AsDecimal(),
                                        header.FieldByName("AMOUNTAVANS2").Value()));
}

void TBillPayment::UnimBitBtn2Click(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  // With no colours for either terminal the card payment is recorded by the header fields alone,
  // and the waiter saves it in this dialog.
  if (rtl::IsBlank(module.POSTerminalColor1) && rtl::IsBlank(module.POSTerminalColor2)) {
    ShowCashLayout(false);
    EditHeader();
    // A card payment gives no change, so an amount computed earlier for cash is reset.
    Header().FieldByName("AMOUNTBACK").SetAsInteger(0);
    Header().FieldByName("IDPARAM").SetAsInteger(bill::CreditCard);
    Header().FieldByName("IDCREDITCARD").SetAsString("Visa");
    return;
  }
  // The terminals take the payment: the card payment screen runs it and
  // stores the results, while this dialog stays open beneath it.
  EditHeader();
  Header().FieldByName("AMOUNTBACK").SetAsInteger(0);
  Header().FieldByName("IDPARAM").SetAsInteger(bill::CreditCard);
  TfrmPrivat& screen = *frmPrivat();
  // Each terminal is set one way or the other before the screen opens, so that no amount or panel
  // from an earlier payment remains. If only the first has colours, the second is hidden.
  for (int terminal : {1, 2}) {
    const std::string& colours = terminal == 1 ? module.POSTerminalColor1 : module.POSTerminalColor2;
    if (rtl::IsBlank(colours)) {
      HideTerminal(screen, terminal);
    } else {
      ShowTerminalAmount(screen, terminal, colours);
    }
  }
  screen.ShowPage();
}

void TBillPayment::UnimBitBtn3Click(webui::Control&) {
  // If the post throws, the modal result below is not set and the dialog does not answer mrOk for
  // an unsaved payment. With no edit pending it answers mrOk without a post.
  if (Editing(Header())) Header().Post();
  SetModalResult(webui::mrOk);
}

void TBillPayment::UnimBitBtn4Click(webui::Control&) {
  // Cancelling the edit takes back payment type, card name and amounts together, as the handlers
  // above have written them only into the pending record.
  if (Editing(Header())) Header().Cancel();
  SetModalResult(webui::mrCancel);
}
