/*
 * Lists the document headers of one kind and date, and leads from there into a document's
 * contents. SetDocType picks the columns and the data set, sets today's date and loads the list; a
 * change of date rewrites the IDDate parameter and loads it again. A tap on a row and the add
 * button both end in OpenContents, which sends receipts to one screen and the other kinds to
 * another. The header list's current row is shared with those screens, so it has to stand on the
 * document before they open.
 */
#include "stockdocs/UmdlDocList.h"

#include <chrono>
#include <vector>

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Session.h"
#include "stockdocs/DocType.h"
#include "stockdocs/GridShares.h"
#include "stockdocs/UfrmDocList.h"
#include "stockdocs/UmdInvoice01Data.h"
#include "stockdocs/UmdlDocInside.h"

namespace {

// Ties a data set field to the key under which GetLangText finds its title; titleKey is not itself
// the text shown.
struct ListColumn {
  const char* field;
  const char* titleKey;
};

// SetColumnWidths holds one share for each column returned here, so a column added to a kind needs
// a share there as well. An unknown kind gets no columns.
std::vector<ListColumn> ColumnsOf(int docType) {
  switch (docType) {
    case dtInventory:
    case dtWriteOff:
      return {{"idno", "idno"}, {"DepotText", "iddepot"}, {"html_SaleAmount", "SaleAmount"}};
    case dtTransfer:
      return {{"idno", "idno"},
              {"DepotTextOut", "iddepotout"},
              {"DepotTextIn", "iddepotin"},
              {"html_SaleAmount", "SaleAmount"}};
    case dtReceipt:
      return {{"idno", "idno"},
              {"SupplierText", "idsupplier"},
              {"DepotText", "iddepot"},
              {"html_CostAmount", "CostAmount"}};
    default:
      return {};
  }
}

// Drops the time of day: 5 March at 14:30 gives 5 March.
std::chrono::year_month_day Today() {
  const rtl::DateTime now = rtl::DateTime::Now();
  return std::chrono::year_month_day{std::chrono::year(now.year), std::chrono::month(now.month),
                                     std::chrono::day(now.day)};
}

}  // namespace

TmdlDocList* mdlDocList() { return webui::GetFormInstance<TmdlDocList>(); }

TmdlDocList::TmdlDocList() {
  SetName("mdlDocList");
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnResize = [this](webui::Form& sender, int width, int height) { UnimFormResize(sender, width, height); };
  OnTitleButtonClick = [this](webui::Form& sender, const webui::TitleButton& button) {
    UnimFormTitleButtonClick(sender, button);
  };
  // ID 0 marks the separator; only ID 1 creates a document.
  AddTitleButton("", "", 0);  // separator
  AddTitleButton("", "add", 1);

  DatePicker = AddNamed<webui::DatePicker>("DatePicker");
  DatePicker->SetAlign(webui::Align::Top);
  DatePicker->SetDateFormat("dd.MM.yyyy");
  DatePicker->OnChange = [this](webui::Control& sender) { DatePickerChange(sender); };

  DBListDoc = AddNamed<webui::DBListGrid>("DBListDoc");
  DBListDoc->SetAlign(webui::Align::Client);
  DBListDoc->SetShowTitles(true);
  DBListDoc->OnClick = [this](webui::Control& sender) { DBListDocClick(sender); };

  UniScreenMask1 = AddNamed<webui::ScreenMask>("UniScreenMask1");
  UniScreenMask1->SetMaskEnabled(true);
  UniScreenMask1->SetTarget(DBListDoc);
  UniScreenMask1->SetAttachedControl(DBListDoc);
  UniScreenMask1->SetMessage("Зачекайте будь ласка");
}

db::DataSet* TmdlDocList::GetFBDataSet() { return DocHeaderList(*UniMainModule(), FDocType); }

db::DataSource* TmdlDocList::GetFBDSDataSet() { return DocHeaderSource(*UniMainModule(), FDocType); }

void TmdlDocList::SetDocType(int value) {
  FDocType = value;
  // Columns and source of the former kind are removed first, since the form is reused and
  // AddColumn would add to what is there.
  DBListDoc->ClearColumns();
  DBListDoc->SetDataSource(nullptr);
  for (const ListColumn& column : ColumnsOf(value)) DBListDoc->AddColumn(column.field, GetLangText(column.titleKey));
  if (db::DataSource* source = GetFBDSDataSet()) DBListDoc->SetDataSource(webui::AdapterFor(*source));

  // The date is written to the query and the list reopened by explicit calls, so loading does not
  // depend on SetDate running DatePickerChange.
  DatePicker->SetDate(Today());
  WritePickedDate();
  if (db::DataSet* list = GetFBDataSet()) ReopenDataSetList({list});
}

void TmdlDocList::WritePickedDate() {
  db::DataSet* list = GetFBDataSet();
  if (!list) return;
  // The month and day types of std::chrono convert to unsigned only by an explicit cast, hence the
  // two casts for each below.
  const std::chrono::year_month_day d = DatePicker->Date();
  list->ParamByName("IDDate").SetAsDateTime(rtl::DateTime::Date(static_cast<int>(d.year()),
                                                                static_cast<int>(static_cast<unsigned>(d.month())),
                                                                static_cast<int>(static_cast<unsigned>(d.day()))));
}

// Shares go by position and match ColumnsOf: three columns for inventories and write-offs, four
// for transfers and receipts.
void TmdlDocList::SetColumnWidths() {
  switch (FDocType) {
    case dtInventory:
    case dtWriteOff:
      SetColumnShares(*DBListDoc, {20, 50, 25});
      break;
    case dtTransfer:
    case dtReceipt:
      SetColumnShares(*DBListDoc, {20, 20, 20, 20});
      break;
    default:
      break;
  }
}

void TmdlDocList::UnimFormShow(webui::Control&) {
  DatePicker->SetFieldLabel(GetLangText("iddate"));
  // Read again at each showing, because documents may have changed while a contents screen was
  // open.
  if (db::DataSet* list = GetFBDataSet()) ReopenDataSetList({list});
  if (!GetFBDataSet()) return;
  SetCaption(GetLangText(DocCaptionKey(FDocType)));
  SetColumnWidths();
}

void TmdlDocList::UnimFormResize(webui::Form&, int, int) {
  if (!GetFBDataSet()) return;
  SetColumnWidths();
  // After a resize the inventory list reads as a list of documents.
  SetCaption(GetLangText(FDocType == dtInventory ? "inventories" : DocCaptionKey(FDocType)));
}

void TmdlDocList::DatePickerChange(webui::Control&) {
  // Has to come before the reopening, which would otherwise load the documents of the former date.
  WritePickedDate();
  if (db::DataSet* list = GetFBDataSet()) ReopenDataSetList({list}, true);
}

void TmdlDocList::DBListDocClick(webui::Control&) { OpenByClick(); }

void TmdlDocList::OpenByClick() {
  db::DataSet* list = GetFBDataSet();
  // A tap on an empty or closed list does nothing, nor does one on a row without a key.
  if (!list || !list->Active() || list->IsEmpty()) return;
  db::Field& key = list->FieldByName("IDKEY");
  if (key.IsNull()) return;
  OpenContents(key.AsInteger());
}

// Receipts have a contents screen of their own; it starts on its search page.
void TmdlDocList::OpenContents(int key) {
  if (FDocType == dtReceipt) {
    mdlInvoice01Data()->OpenDoc(key);
    mdlInvoice01Data()->ShowPage(0);
    mdlInvoice01Data()->Show();
    return;
  }
  // The type goes first, because OpenDoc finds the line list through it.
  mdlDocInside()->SetDocType(FDocType);
  mdlDocInside()->OpenDoc(key);
  mdlDocInside()->Show();
}

void TmdlDocList::UnimFormTitleButtonClick(webui::Form&, const webui::TitleButton& button) {
  TUniMainModule& module = *UniMainModule();
  // The header dialog picks from these lists: they are read afresh each time.
  ReopenDataSetList({&module.Depots});
  // AppendHeader also takes its default supplier and company from the first rows of these lists,
  // so they are reopened before it runs.
  ReopenDataSetList({&module.Supplier});
  ReopenDataSetList({&module.DepotsAdd});
  if (button.buttonId != 1) return;

  db::DataSet* list = GetFBDataSet();
  if (!list || !list->Active()) return;
  AppendHeader(*list);
  // Kept from before the dialog, since saving there may reload the list or move its current row;
  // Locate uses it to return to the new document.
  const int key = list->FieldByName("IDKEY").AsInteger();

  frmDocList()->SetDocType(FDocType);
  // Any result but mrOk ends here, and no contents are opened.
  if (frmDocList()->ShowModal() != webui::mrOk) return;
  // The contents take their document from the list's current row.
  if (!list->Active() || !list->Locate("IDKEY", db::Variant{static_cast<std::int64_t>(key)})) return;
  OpenContents(key);
}

// A new header of the list's date for this terminal's depot, in the
// company of the first depot and, for a receipt, from the first supplier.
void TmdlDocList::AppendHeader(db::DataSet& list) {
  TUniMainModule& module = *UniMainModule();
  const int depot = module.POSSetting->CurrrentDepot;
  list.Append();
  // Takes the date the list is filtered by, not today's: a document added while the list shows 1
  // March is dated 1 March and belongs to that list.
  list.FieldByName("iddate").SetValue(list.ParamByName("IDDate").Value());
  // For a transfer this depot is the one goods leave; the receiving depot is not set here.
  list.FieldByName(FDocType == dtTransfer ? "idDepotout" : "idDepot").SetAsInteger(depot);
  if (FDocType == dtReceipt && module.Supplier.Active() && !module.Supplier.IsEmpty())
    list.FieldByName("idSupplier").SetValue(module.Supplier.FieldByName("IDKEY").Value());
  if (module.Depots.Active() && !module.Depots.IsEmpty())
    list.FieldByName("idCompany").SetValue(module.Depots.FieldByName("IDCompany").Value());
  // A new header is its own parent: key 57 gives idParent 57. This needs IDKEY to be filled as
  // soon as the record is appended.
  list.FieldByName("idParent").SetValue(list.FieldByName("idkey").Value());
  list.FieldByName("idCurrency").SetAsString("UAH");
  // The rate of 1 goes with the currency UAH set above, so the two should change together.
  list.FieldByName("RateAmount").SetAsInteger(1);
  if (FDocType == dtReceipt) list.FieldByName("IDSAVE").SetAsInteger(0);
}
