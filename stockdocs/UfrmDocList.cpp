/*
 * Edits the header of a stock document in a record that is already in Edit or Insert state when
 * the dialog opens. SetDocType picks the visible field set and, through GetFBDataSet, the header
 * data set that saving and cancelling act on, so it comes before showing. Saving first asks
 * MissingHeaderEntry whether an entry is lacking, with IsListedDepot judging the depots against
 * the loaded pick lists, and only then posts. A refused header leaves the dialog open; leaving it
 * any other way discards what is still pending.
 */
#include "stockdocs/UfrmDocList.h"

#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Session.h"
#include "stockdocs/DocType.h"

namespace {

// True for a changed as well as a newly appended record, as long as it is neither posted nor
// cancelled.
bool Editing(const db::DataSet& dataSet) {
  return dataSet.State() == db::DataSetState::Edit || dataSet.State() == db::DataSetState::Insert;
}

}  // namespace

TfrmDocList* frmDocList() { return webui::GetFormInstance<TfrmDocList>(); }

// Creates one field set per kind, each bound to the header source of that kind; all stay hidden
// until SetDocType is called.
TfrmDocList::TfrmDocList() {
  SetName("frmDocList");
  SetClientSize(380, 460);
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  // Closing without a button also discards the pending header; once it is posted or cancelled,
  // this does nothing.
  OnClose = [this](webui::Form&, webui::CloseAction&) { CancelPending(); };
  TUniMainModule& m = *UniMainModule();

  FldSet_0 = AddFieldSet("FldSet_0");
  FldSet_0_Date = AddDate(FldSet_0, "FldSet_0_Date", m.DSInventory);
  FldSet_0_Depot = AddLookup(FldSet_0, "FldSet_0_Depot", m.DSInventory, "IDDEPOT", m.dsDepots);
  FldSet_0_description = AddMemo(FldSet_0, "FldSet_0_description", m.DSInventory, 70);

  FldSet_1 = AddFieldSet("FldSet_1");
  FldSet_1_date = AddDate(FldSet_1, "FldSet_1_date", m.dsInvoice05);
  FldSet_1_depotin = AddLookup(FldSet_1, "FldSet_1_depotin", m.dsInvoice05, "IDDEPOTIN", m.dsDepots);
  // The depot the goods leave has its own list source, apart from the one of the receiving depot.
  // IsListedDepot makes the same distinction and must be changed along with this.
  FldSet_1_depotout = AddLookup(FldSet_1, "FldSet_1_depotout", m.dsInvoice05, "IDDEPOTOUT", m.dsDepotsAdd);
  FldSet_1_description = AddMemo(FldSet_1, "FldSet_1_description", m.dsInvoice05, 70);

  FldSet_2 = AddFieldSet("FldSet_2");
  FldSet_2_Date = AddDate(FldSet_2, "FldSet_2_Date", m.DSInvoice04);
  FldSet_2_Depot = AddLookup(FldSet_2, "FldSet_2_Depot", m.DSInvoice04, "IDDEPOT", m.dsDepots);
  FldSet_2_Description = AddMemo(FldSet_2, "FldSet_2_Description", m.DSInvoice04, 70);

  FldSet_4 = AddFieldSet("FldSet_4");
  FldSet_4_Date = AddDate(FldSet_4, "FldSet_4_Date", m.DSInvoice01);
  FldSet_4_depot = AddLookup(FldSet_4, "FldSet_4_depot", m.DSInvoice01, "IDDEPOT", m.dsDepots);
  FldSet_4_Supplier = AddLookup(FldSet_4, "FldSet_4_Supplier", m.DSInvoice01, "IDSUPPLIER", m.DSSupplier);
  // Lets the clerk empty the supplier again after picking one; the depot boxes get no such button
  // here.
  FldSet_4_Supplier->SetClearButton(true);
  FldSet_4_Description = AddMemo(FldSet_4, "FldSet_4_Description", m.DSInvoice01, 110);

  // Must be created before the buttons, because AddButton places them in this panel.
  UnimContainerPanel1 = AddNamed<webui::ContainerPanel>("UnimContainerPanel1");
  UnimContainerPanel1->SetAlign(webui::Align::Top);
  UnimContainerPanel1->SetHeight(52);
  UnimContainerPanel1->SetLayout(webui::BoxLayout::HBox);
  UnimBitBtn3 = AddButton("UnimBitBtn3", "decline");
  UnimBitBtn3->SetVisible(false);
  UnimBitBtn1 = AddButton("UnimBitBtn1", "action");
  UnimBitBtn1->OnClick = [this](webui::Control& sender) { UnimBitBtn1Click(sender); };
  UnimBitBtn2 = AddButton("UnimBitBtn2", "normal");
  UnimBitBtn2->SetModalResult(webui::mrCancel);
  UnimBitBtn2->OnClick = [this](webui::Control& sender) { UnimBitBtn2Click(sender); };
}

webui::FieldSet* TfrmDocList::AddFieldSet(const char* name) {
  auto* set = AddNamed<webui::FieldSet>(name);
  set->SetAlign(webui::Align::Top);
  set->SetLayout(webui::BoxLayout::VBox);
  set->SetVisible(false);
  return set;
}

// The date column has the same name in all four header sources, so only the source is passed in.
webui::DBDatePicker* TfrmDocList::AddDate(webui::FieldSet* set, const char* name, db::DataSource& source) {
  auto* date = set->AddNamed<webui::DBDatePicker>(name);
  date->SetDateFormat("dd/MM/yyyy");
  date->SetDataSource(webui::AdapterFor(source), "IDDATE");
  return date;
}

// The box shows TEXT from the list and stores the chosen IDKEY in the given field of the header.
webui::DBLookupBox* TfrmDocList::AddLookup(webui::FieldSet* set, const char* name, db::DataSource& source,
                                           const char* field, db::DataSource& list) {
  auto* box = set->AddNamed<webui::DBLookupBox>(name);
  box->SetListSource(webui::AdapterFor(list), "IDKEY", "TEXT");
  box->SetDataSource(webui::AdapterFor(source), field);
  return box;
}

webui::DBMemo* TfrmDocList::AddMemo(webui::FieldSet* set, const char* name, db::DataSource& source, int height) {
  auto* memo = set->AddNamed<webui::DBMemo>(name);
  memo->SetHeight(height);
  memo->SetDataSource(webui::AdapterFor(source), "DESCRIPTION");
  return memo;
}

webui::Button* TfrmDocList::AddButton(const char* name, const char* ui) {
  auto* button = UnimContainerPanel1->AddNamed<webui::Button>(name);
  button->SetUI(ui);
  button->SetFlex(1);
  button->SetMargins(4);
  return button;
}

// Follows the current kind on each call. Callers test for null, which stands for a kind without a
// header.
db::DataSet* TfrmDocList::GetFBDataSet() { return DocHeaderList(*UniMainModule(), FDocType); }

db::DataSource* TfrmDocList::GetFBDSDataSet() { return DocHeaderSource(*UniMainModule(), FDocType); }

// Shows at most one set; a value outside the four kinds leaves the dialog without any fields.
void TfrmDocList::SetDocType(int value) {
  FDocType = value;
  FldSet_0->SetVisible(value == dtInventory);
  FldSet_1->SetVisible(value == dtTransfer);
  FldSet_2->SetVisible(value == dtWriteOff);
  FldSet_4->SetVisible(value == dtReceipt);
}

// Texts are fetched each time the dialog is shown, and for the hidden sets as well, so a later
// change of kind needs no relabelling.
void TfrmDocList::UnimFormShow(webui::Control&) {
  for (webui::DBDatePicker* date : {FldSet_0_Date, FldSet_1_date, FldSet_2_Date, FldSet_4_Date})
    date->SetFieldLabel(GetLangText("iddate"));
  for (webui::DBLookupBox* depot : {FldSet_0_Depot, FldSet_2_Depot, FldSet_4_depot})
    depot->SetFieldLabel(GetLangText("iddepot"));
  FldSet_1_depotout->SetFieldLabel(GetLangText("iddepotout"));
  FldSet_1_depotin->SetFieldLabel(GetLangText("iddepotin"));
  FldSet_4_Supplier->SetFieldLabel(GetLangText("idsupplier"));
  for (webui::DBMemo* memo : {FldSet_0_description, FldSet_1_description, FldSet_2_Description, FldSet_4_Description})
    memo->SetFieldLabel(GetLangText("description"));

  // The caption always says "new", followed by the kind in brackets, whatever state the record is
  // in.
  const std::string kind = GetLangText(DocCaptionKey(FDocType));
  SetCaption(GetLangText("new") + " (" + kind + ")");

  UnimBitBtn3->SetCaption(GetLangText("deleterow"));
  UnimBitBtn1->SetCaption(GetLangText("save"));
  UnimBitBtn2->SetCaption(GetLangText("cancel"));
}

// A header that lacks what its list needs, or that the database refuses, is
// not saved: the dialog stays open with the record still inserted, to be
// corrected or cancelled.
void TfrmDocList::UnimBitBtn1Click(webui::Control&) {
  db::DataSet* header = GetFBDataSet();
  // Without a pending record the checks and the post are skipped and the dialog simply closes with
  // mrOk.
  if (header && Editing(*header)) {
    // The check sees the record only through two callbacks, one for an empty field and one for a
    // depot that is not listed. It returns the language key of the message, or an empty string
    // when nothing is missing.
    const std::string missing = MissingHeaderEntry(
        FDocType, [header](const char* field) { return header->FieldByName(field).IsNull(); },
        [this, header](const char* field) { return IsListedDepot(header->FieldByName(field), field); });
    if (!missing.empty()) {
      webui::ShowMessage(GetLangText(missing));
      return;
    }
    // An exception from the post leaves the method here, so the modal result below is not set and
    // the dialog is not ended as saved.
    header->Post();
  }
  SetModalResult(webui::mrOk);
}

// A depot of the field's pick list: a key the clerk could have picked (the
// session's depot setting may name one that does not exist).
bool TfrmDocList::IsListedDepot(const db::Field& depot, const std::string& field) {
  // An empty depot is never a listed one, so the comparison below always has a value to work with.
  if (depot.IsNull()) return false;
  TUniMainModule& module = *UniMainModule();
  // Uses the list that the field's own box offers: DepotsAdd for IDDEPOTOUT, Depots for any other
  // field name.
  db::DataSet& depots = field == "IDDEPOTOUT" ? module.DepotsAdd : module.Depots;
  // A list that is not open cannot confirm any key, so the depot counts as not listed.
  if (!depots.Active()) return false;
  const db::Field& key = depots.FieldByName("IDKEY");
  // Records are numbered from 1, so the last one is RecordCount itself. With keys 4 and 7 in the
  // list, a depot of 7 is found at record 2, while 9 runs through to false; so does any depot when
  // the list is empty.
  for (int recNo = 1; recNo <= depots.RecordCount(); ++recNo)
    if (db::ToInt64(depots.ValueAt(recNo, key)) == depot.AsInteger()) return true;
  return false;
}

// Discards the record before ending the dialog, so the caller never sees mrCancel with the header
// still pending.
void TfrmDocList::UnimBitBtn2Click(webui::Control&) {
  CancelPending();
  SetModalResult(webui::mrCancel);
}

// Leaves a posted or already cancelled record alone, so the cancel button and the closing of the
// form can both call it.
void TfrmDocList::CancelPending() {
  db::DataSet* header = GetFBDataSet();
  if (header && Editing(*header)) header->Cancel();
}
