/*
 * Edits or deletes one document line held in a single-record data set of the main module. The
 * document kind set through SetDocType decides everything else: which field set is visible, which
 * data set GetFBDataSet returns and which editors EditorsOf hands out, so it has to be set before
 * the dialog is shown. The editors are bound to the record itself, so saving means checking the
 * quantity there and posting, and cancelling means dropping the pending record. The modal result
 * tells the caller how the dialog ended: mrYes saved, mrOk deleted, mrCancel given up.
 */
#include "stockdocs/UfrmDocInside.h"

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "appcore/UserErrors.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Session.h"
#include "stockdocs/AmountEdits.h"
#include "stockdocs/DocType.h"

namespace {

constexpr int kEnter = 13;

// True while the record holds changes that are neither posted nor cancelled, for a changed line as
// well as a new one.
bool Editing(const db::DataSet& dataSet) {
  return dataSet.State() == db::DataSetState::Edit || dataSet.State() == db::DataSetState::Insert;
}

// Why a typed quantity cannot be saved, or nothing. A cleared quantity would
// store a line without quantity and leave the document's total empty; no
// stock is counted below zero, and moving or writing off nothing is a
// mistake, while a count may well find nothing.
const char* QuantityRefusal(const db::Field& quantity, int docType) {
  // Null is tested before the value is read, so a cleared field and a typed 0 get different
  // messages.
  if (quantity.IsNull()) return "linenoquantity";
  const int sign = quantity.AsDecimal().Sign();
  if (sign < 0) return "linenegativequantity";
  // A quantity of 0 passes for dtInventory and is refused for the other kinds; -1 was already
  // refused above for every kind.
  if (sign == 0 && docType != dtInventory) return "linezeroquantity";
  return nullptr;
}

}  // namespace

TfrmDocInside* frmDocInside() { return webui::GetFormInstance<TfrmDocInside>(); }

// Builds the field sets of all kinds at once, each bound to its own record source, and leaves them
// hidden until SetDocType shows one.
TfrmDocInside::TfrmDocInside() {
  SetName("frmDocInside");
  SetClientSize(380, 400);
  OnCreate = [this](webui::Control& sender) { UnimFormCreate(sender); };
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  // Covers closing without a button: a line still being edited is discarded. After a cancel it
  // finds nothing pending and does nothing.
  OnClose = [this](webui::Form&, webui::CloseAction&) { CancelPending(); };
  TUniMainModule& m = *UniMainModule();

  FldSet_0 = AddFieldSet("FldSet_0");
  FldSet_0_text = AddText(FldSet_0, "FldSet_0_text", m.DSInvRec, "TEXT");
  FldSet_0_barcode = AddText(FldSet_0, "FldSet_0_barcode", m.DSInvRec, "BARCODE");
  FldSet_0_saleprice = AddNumber(FldSet_0, "FldSet_0_saleprice", m.DSInvRec, "SALEPRICE", true);
  // The count is kept in QuantityInDepot, while the other kinds use QUANTITY. That is why the save
  // handler asks the editor for its field name instead of using a fixed one.
  FldSet_0_quantity = AddNumber(FldSet_0, "FldSet_0_quantity", m.DSInvRec, "QuantityInDepot", false);

  FldSet_1 = AddFieldSet("FldSet_1");
  FldSet_1_text = AddText(FldSet_1, "FldSet_1_text", m.DSInv05Rec, "TEXT");
  FldSet_1_barcode = AddText(FldSet_1, "FldSet_1_barcode", m.DSInv05Rec, "BARCODE");
  FldSet_1_saleprice = AddNumber(FldSet_1, "FldSet_1_saleprice", m.DSInv05Rec, "SALEPRICE", true);
  FldSet_1_Quantity = AddNumber(FldSet_1, "FldSet_1_Quantity", m.DSInv05Rec, "QUANTITY", false);

  FldSet_2 = AddFieldSet("FldSet_2");
  FldSet_2_text = AddText(FldSet_2, "FldSet_2_text", m.DSInv04Rec, "TEXT");
  FldSet_2_barcode = AddText(FldSet_2, "FldSet_2_barcode", m.DSInv04Rec, "BARCODE");
  FldSet_2_saleprice = AddNumber(FldSet_2, "FldSet_2_saleprice", m.DSInv04Rec, "SALEPRICE", true);
  FldSet_2_quantity = AddNumber(FldSet_2, "FldSet_2_quantity", m.DSInv04Rec, "QUANTITY", false);

  // In this set the cost and sale prices can be typed too, and the sale price comes from
  // SALEPRICEDOC, not from SALEPRICE as in the other sets.
  FldSet_4 = AddFieldSet("FldSet_4");
  FldSet_4_text = AddText(FldSet_4, "FldSet_4_text", m.DSInv01Rec, "TEXT");
  FldSet_4_barcode = AddText(FldSet_4, "FldSet_4_barcode", m.DSInv01Rec, "BARCODE");
  FldSet_4_costrice = AddNumber(FldSet_4, "FldSet_4_costrice", m.DSInv01Rec, "DELIVERYPRICEEXPECT", false);
  FldSet_4_saleprice = AddNumber(FldSet_4, "FldSet_4_saleprice", m.DSInv01Rec, "SALEPRICEDOC", false);
  FldSet_4_quantity = AddNumber(FldSet_4, "FldSet_4_quantity", m.DSInv01Rec, "QUANTITY", false);

  // Enter saves from whichever quantity field is visible; one handler serves all four, despite its
  // name.
  for (webui::DBNumberEdit* quantity : {FldSet_0_quantity, FldSet_1_Quantity, FldSet_2_quantity, FldSet_4_quantity})
    quantity->OnKeyUp = [this](webui::Control& sender, int key, webui::ShiftState shift) {
      FldSet_2_quantityKeyUp(sender, key, shift);
    };

  // The panel has to exist before the first AddButton call, which adds the button to it.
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

webui::FieldSet* TfrmDocInside::AddFieldSet(const char* name) {
  auto* set = AddNamed<webui::FieldSet>(name);
  set->SetAlign(webui::Align::Top);
  set->SetLayout(webui::BoxLayout::VBox);
  set->SetVisible(false);
  return set;
}

webui::DBEdit* TfrmDocInside::AddText(webui::FieldSet* set, const char* name, db::DataSource& source,
                                      const char* field) {
  auto* edit = set->AddNamed<webui::DBEdit>(name);
  edit->SetReadOnly(true);
  edit->SetDataSource(webui::AdapterFor(source), field);
  return edit;
}

webui::DBNumberEdit* TfrmDocInside::AddNumber(webui::FieldSet* set, const char* name, db::DataSource& source,
                                              const char* field, bool readOnly) {
  auto* edit = set->AddNamed<webui::DBNumberEdit>(name);
  edit->SetReadOnly(readOnly);
  edit->SetDataSource(webui::AdapterFor(source), field);
  return edit;
}

// The same flex value on the three buttons lets them share the width of the row equally.
webui::Button* TfrmDocInside::AddButton(const char* name, const char* ui) {
  auto* button = UnimContainerPanel1->AddNamed<webui::Button>(name);
  button->SetUI(ui);
  button->SetFlex(1);
  button->SetMargins(4);
  return button;
}

// Looked up again on each call, so the result follows the current kind. Callers test it for null
// before use.
db::DataSet* TfrmDocInside::GetFBDataSet() { return DocSingleLine(*UniMainModule(), FDocType); }

db::DataSet* TfrmDocInside::GetListData() { return DocLineList(*UniMainModule(), FDocType); }

// Maps a kind to the editors that the shared code needs. A kind without a field set, such as 3 or
// the initial -1, gives four null pointers, so callers that pass FDocType must test before use.
TfrmDocInside::LineEditors TfrmDocInside::EditorsOf(int docType) const {
  switch (docType) {
    case 0:
      return {FldSet_0_text, FldSet_0_barcode, FldSet_0_saleprice, FldSet_0_quantity};
    case 1:
      return {FldSet_1_text, FldSet_1_barcode, FldSet_1_saleprice, FldSet_1_Quantity};
    case 2:
      return {FldSet_2_text, FldSet_2_barcode, FldSet_2_saleprice, FldSet_2_quantity};
    case 4:
      return {FldSet_4_text, FldSet_4_barcode, FldSet_4_saleprice, FldSet_4_quantity};
    default:
      return {nullptr, nullptr, nullptr, nullptr};
  }
}

// At most one set becomes visible; a value that matches none of the four kinds hides them all.
void TfrmDocInside::SetDocType(int value) {
  FDocType = value;
  FldSet_0->SetVisible(value == dtInventory);
  FldSet_1->SetVisible(value == dtTransfer);
  FldSet_2->SetVisible(value == dtWriteOff);
  FldSet_4->SetVisible(value == dtReceipt);
}

// Takes in the number fields that can be typed into; the read-only sale prices of the first three
// sets are left out.
void TfrmDocInside::UnimFormCreate(webui::Control&) {
  SetUpAmountEdits({FldSet_0_quantity, FldSet_1_Quantity, FldSet_2_quantity, FldSet_4_quantity, FldSet_4_costrice,
                    FldSet_4_saleprice});
}

void TfrmDocInside::UnimFormShow(webui::Control&) {
  UnimBitBtn3->SetCaption(GetLangText("deleterow"));
  UnimBitBtn1->SetCaption(GetLangText("save"));
  UnimBitBtn2->SetCaption(GetLangText("cancel"));
  // Labels all four sets, whichever is visible. Kind 3 must stay out of this list, because
  // EditorsOf would return null pointers that are used here unchecked.
  for (int type : {0, 1, 2, 4}) {
    const LineEditors editors = EditorsOf(type);
    editors.text->SetFieldLabel(GetLangText("text"));
    editors.barcode->SetFieldLabel(GetLangText("barcode"));
    editors.saleprice->SetFieldLabel(GetLangText("salepricedoc"));
    editors.quantity->SetFieldLabel(GetLangText("qt"));
  }
  // The cost price exists in one set only and is not part of LineEditors, so it is labelled
  // separately.
  FldSet_4_costrice->SetFieldLabel(GetLangText("costprice"));

  db::DataSet* line = GetFBDataSet();
  // Only the Edit state counts as an existing line; an inserted record, or no data set at all,
  // gives the caption for a new one.
  const bool existing = line && line->State() == db::DataSetState::Edit;
  SetCaption(GetLangText(existing ? "edit" : "new"));
  if (webui::DBNumberEdit* quantity = EditorsOf(FDocType).quantity) quantity->SetFocus();
}

// Enter takes the same path as the save button, with the same checks; other keys are ignored here.
void TfrmDocInside::FldSet_2_quantityKeyUp(webui::Control& sender, int key, webui::ShiftState) {
  if (key == kEnter) UnimBitBtn1Click(sender);
}

// A refused post leaves the dialog open with the line still being edited,
// so the clerk can correct the quantity or cancel. What the clerk typed is
// checked before the database sees it.
void TfrmDocInside::UnimBitBtn1Click(webui::Control&) {
  db::DataSet* line = GetFBDataSet();
  // With nothing pending there is nothing to save, and the dialog stays open because no modal
  // result is set.
  if (!line || !Editing(*line)) return;
  webui::DBNumberEdit* quantity = EditorsOf(FDocType).quantity;
  if (quantity) {
    // The value is read from the record through the editor's own field name, so the check looks at
    // the column that Post will store.
    if (const char* refusal = QuantityRefusal(line->FieldByName(quantity->DataField()), FDocType)) {
      Refuse(quantity, GetLangText(refusal));
      return;
    }
  }
  // Handlers are tried in order, so the refusal of a field comes before the general one: it can
  // lead the clerk back to the quantity, while other errors only show their text.
  try {
    line->Post();
  } catch (const FieldRefusal& e) {
    Refuse(quantity, UserErrorText(e));
    return;
  } catch (const std::exception& e) {
    webui::ShowMessage(UserErrorText(e));
    return;
  }
  // Reached only after a successful post. The value differs from the mrOk of a deletion, so a
  // caller can tell the two apart.
  SetModalResult(webui::mrYes);
}

// The message, and the focus back in the field once it is read.
void TfrmDocInside::Refuse(webui::DBNumberEdit* field, const std::string& message) {
  // A kind without editors has no field to return to, so only the message is shown.
  if (!field) {
    webui::ShowMessage(message);
    return;
  }
  field->SetFocus();
  // The focus is set again from the callback, when the message has been dismissed. The lambda
  // holds a copy of the pointer, so it still works after this method has returned.
  webui::ShowMessage(message, [field] { field->SetFocus(); });
}

// The record is dropped before the dialog ends, so the caller does not get control back with an
// edit still pending.
void TfrmDocInside::UnimBitBtn2Click(webui::Control&) {
  CancelPending();
  SetModalResult(webui::mrCancel);
}

void TfrmDocInside::UnimBitBtn3Click(webui::Control&) {
  db::DataSet* line = GetFBDataSet();
  if (!line) return;
  line->Delete();
  // The list is a separate data set from the single line, so it is reopened after the deletion;
  // reopening it earlier would still read the deleted row.
  if (db::DataSet* lines = GetListData()) ReopenDataSetList({lines});
  SetModalResult(webui::mrOk);
}

// Can be called repeatedly and without a data set: it acts only on a record in Edit or Insert
// state, which both the cancel button and closing rely on.
void TfrmDocInside::CancelPending() {
  db::DataSet* line = GetFBDataSet();
  if (line && Editing(*line)) line->Cancel();
}
