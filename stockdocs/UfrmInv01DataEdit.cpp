/*
 * Edits one goods receipt line directly in the main module's Inv01Rec, which must be open and in
 * Edit or Insert state before the dialog is shown. Saving runs CheckReceiptLine on the values in
 * the record and posts only when it returns Ok; otherwise the focus moves to the first entry that
 * failed. A figure refused during the post is led back to an editor through EditorOf. Saving and
 * deleting both end with mrOk, cancelling with mrCancel.
 */
#include "stockdocs/UfrmInv01DataEdit.h"

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "appcore/UserErrors.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Session.h"
#include "stockdocs/AmountEdits.h"

namespace {

// Distinguishes a record with unsaved input from one that is merely being shown.
bool Editing(const db::DataSet& dataSet) {
  return dataSet.State() == db::DataSetState::Edit || dataSet.State() == db::DataSetState::Insert;
}

}  // namespace

// The first failure wins: cost 0, sale price 5 and quantity 0 give CostPrice, and the quantity is
// reported only once the cost is right. Cost 2, sale price 0 and quantity 1 give Ok, since a sale
// price of 0 is allowed.
ReceiptLineCheck CheckReceiptLine(const db::Variant& costPrice, const db::Variant& salePrice,
                                  const db::Variant& quantity) {
  const db::Decimal zero;
  // Null is tested first in each of these lines, so a cleared entry fails without being converted
  // to a number.
  if (db::IsNull(costPrice) || db::ToDecimal(costPrice) <= zero) return ReceiptLineCheck::CostPrice;
  if (db::IsNull(salePrice) || db::ToDecimal(salePrice) < zero) return ReceiptLineCheck::SalePrice;
  if (db::IsNull(quantity) || db::ToDecimal(quantity) <= zero) return ReceiptLineCheck::Quantity;
  return ReceiptLineCheck::Ok;
}

TfrmInv01DataEdit* frmInv01DataEdit() { return webui::GetFormInstance<TfrmInv01DataEdit>(); }

// The field set and the button panel are created before their contents, because the helper methods
// add to them.
TfrmInv01DataEdit::TfrmInv01DataEdit() {
  SetName("frmInv01DataEdit");
  SetClientSize(380, 420);
  OnCreate = [this](webui::Control& sender) { UnimFormCreate(sender); };
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnClose = [this](webui::Form&, webui::CloseAction&) { CancelPending(); };

  UnimFieldSet1 = AddNamed<webui::FieldSet>("UnimFieldSet1");
  UnimFieldSet1->SetAlign(webui::Align::Top);
  UnimFieldSet1->SetLayout(webui::BoxLayout::VBox);
  UnimDBEdit1 = AddText("UnimDBEdit1", "TEXT");
  UnimDBEdit2 = AddText("UnimDBEdit2", "BARCODE");
  UnimDBNumberEdit1 = AddNumber("UnimDBNumberEdit1", "DELIVERYPRICEEXPECT");
  // Created before the quantity despite its number, which puts the sale price between cost price
  // and quantity in the vertical layout.
  UnimDBNumberEdit3 = AddNumber("UnimDBNumberEdit3", "SALEPRICEDOC");
  UnimDBNumberEdit2 = AddNumber("UnimDBNumberEdit2", "QUANTITY");

  UnimContainerPanel1 = AddNamed<webui::ContainerPanel>("UnimContainerPanel1");
  UnimContainerPanel1->SetAlign(webui::Align::Top);
  UnimContainerPanel1->SetHeight(52);
  UnimContainerPanel1->SetLayout(webui::BoxLayout::HBox);
  UnimBitBtn3 = AddButton("UnimBitBtn3", "decline");
  UnimBitBtn3->OnClick = [this](webui::Control& sender) { UnimBitBtn3Click(sender); };
  UnimBitBtn1 = AddButton("UnimBitBtn1", "action");
  UnimBitBtn1->OnClick = [this](webui::Control& sender) { UnimBitBtn1Click(sender); };
  UnimBitBtn2 = AddButton("UnimBitBtn2", "normal");
  UnimBitBtn2->OnClick = [this](webui::Control& sender) { UnimBitBtn2Click(sender); };
}

// Name and barcode are for reading only; the binding is fixed to the receipt line, so there is no
// document kind to choose here.
webui::DBEdit* TfrmInv01DataEdit::AddText(const char* name, const char* field) {
  auto* edit = UnimFieldSet1->AddNamed<webui::DBEdit>(name);
  edit->SetReadOnly(true);
  edit->SetDataSource(webui::AdapterFor(UniMainModule()->DSInv01Rec), field);
  return edit;
}

webui::DBNumberEdit* TfrmInv01DataEdit::AddNumber(const char* name, const char* field) {
  auto* edit = UnimFieldSet1->AddNamed<webui::DBNumberEdit>(name);
  edit->SetDataSource(webui::AdapterFor(UniMainModule()->DSInv01Rec), field);
  return edit;
}

webui::Button* TfrmInv01DataEdit::AddButton(const char* name, const char* ui) {
  auto* button = UnimContainerPanel1->AddNamed<webui::Button>(name);
  button->SetUI(ui);
  button->SetFlex(1);
  button->SetMargins(4);
  return button;
}

// All three number fields can be typed into, so all three are set up as amounts.
void TfrmInv01DataEdit::UnimFormCreate(webui::Control&) {
  SetUpAmountEdits({UnimDBNumberEdit1, UnimDBNumberEdit3, UnimDBNumberEdit2});
}

void TfrmInv01DataEdit::UnimFormShow(webui::Control&) {
  UnimBitBtn3->SetCaption(GetLangText("deleterow"));
  UnimBitBtn1->SetCaption(GetLangText("save"));
  UnimBitBtn2->SetCaption(GetLangText("cancel"));
  UnimDBEdit1->SetFieldLabel(GetLangText("text"));
  UnimDBEdit2->SetFieldLabel(GetLangText("barcode"));
  UnimDBNumberEdit1->SetFieldLabel(GetLangText("costprice"));
  UnimDBNumberEdit3->SetFieldLabel(GetLangText("salepricedoc"));
  UnimDBNumberEdit2->SetFieldLabel(GetLangText("qt"));
  // Decides the caption only: an inserted record is shown as new, one opened for editing as
  // existing.
  const bool existing = UniMainModule()->Inv01Rec.State() == db::DataSetState::Edit;
  SetCaption(GetLangText(existing ? "edit" : "new"));
  // The quantity gets the focus first, although the cost price is the first entry to be checked on
  // saving.
  UnimDBNumberEdit2->SetFocus();
}

// A value that fails its check is never posted: the focus goes to it.
void TfrmInv01DataEdit::UnimBitBtn1Click(webui::Control&) {
  db::DataSet& line = UniMainModule()->Inv01Rec;
  // The values come from the record, not from the editors, so what is checked is what Post will
  // store.
  switch (CheckReceiptLine(line.FieldByName("DELIVERYPRICEEXPECT").Value(), line.FieldByName("SALEPRICEDOC").Value(),
                           line.FieldByName("QUANTITY").Value())) {
    case ReceiptLineCheck::CostPrice:
      UnimDBNumberEdit1->SetFocus();
      return;
    case ReceiptLineCheck::SalePrice:
      UnimDBNumberEdit3->SetFocus();
      return;
    case ReceiptLineCheck::Quantity:
      UnimDBNumberEdit2->SetFocus();
      return;
    case ReceiptLineCheck::Ok:
      break;
  }
  // Only the refusal of a field is handled here; any other error passes on to the caller and the
  // modal result stays unset.
  try {
    line.Post();
  } catch (const FieldRefusal& e) {  // a figure the line, its amounts or the receipt's totals cannot hold
    webui::DBNumberEdit* field = EditorOf(e.Field());
    field->SetFocus();
    // The focus is set once more when the message is dismissed. The lambda copies the pointer,
    // because it may run after this method has ended.
    webui::ShowMessage(UserErrorText(e), [field] { field->SetFocus(); });
    return;
  }
  SetModalResult(webui::mrOk);
}

// The editor of a refused column: the cost and sale prices are derived from
// what the clerk types into these two fields; anything else is a matter of
// the quantity.
webui::DBNumberEdit* TfrmInv01DataEdit::EditorOf(const std::string& field) const {
  // A column refused under a derived name still leads to the field the clerk can change: COSTPRICE
  // goes to the cost editor, SALEPRICE to the sale price editor.
  for (const char* cost : {"DELIVERYPRICEEXPECT", "DELIVERYPRICE", "COSTPRICE"})
    if (field == cost) return UnimDBNumberEdit1;
  for (const char* sale : {"SALEPRICEDOC", "SALEPRICE"})
    if (field == sale) return UnimDBNumberEdit3;
  // The fallback means the result is never null, so the save handler uses it without a test.
  return UnimDBNumberEdit2;
}

// Drops the pending input before closing; the close handler then finds nothing left to cancel.
void TfrmInv01DataEdit::UnimBitBtn2Click(webui::Control&) {
  CancelPending();
  SetModalResult(webui::mrCancel);
}

void TfrmInv01DataEdit::UnimBitBtn3Click(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  module.Inv01Rec.Delete();
  // The list of lines is reopened after the deletion, so that it no longer shows the removed row.
  ReopenDataSetList({&module.Dealership01Data});
  SetModalResult(webui::mrOk);
}

void TfrmInv01DataEdit::CancelPending() {
  db::DataSet& line = UniMainModule()->Inv01Rec;
  // The record may not be open at all when the form closes, so that is tested before its state.
  if (line.Active() && Editing(line)) line.Cancel();
}
