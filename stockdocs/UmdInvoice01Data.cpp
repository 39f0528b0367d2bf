/*
 * Builds the receipt screen and moves data from catalogue search to receipt line. The search page
 * fills ItemsSearch_Inv01, and Enter with a single hit or a tap on a hit leads to AddReceiptLine,
 * which works on Inv01Rec and either posts at once or hands over to the edit dialog. The lines
 * page shows Dealership01Data, whose idkey parameter OpenDoc sets and later reopenings rely on.
 * The data sets live in the main module, so Invoice01 must already stand on the receipt: it
 * supplies the search's date and company and the key that ties a new line to it.
 */
#include "stockdocs/UmdInvoice01Data.h"

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "appcore/SearchCondition.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Session.h"
#include "stockdocs/GridShares.h"
#include "stockdocs/UfrmInv01DataEdit.h"
#include "platform/rtl/Text.h"

namespace {

constexpr int kEnter = 13;
// Stands in for a line key: AddReceiptLine both binds it to the query and compares with it to
// choose between appending and editing, so it must not equal the key of a real line.
const char* const kNewLine = "-1";

}  // namespace

TmdlInvoice01Data* mdlInvoice01Data() { return webui::GetFormInstance<TmdlInvoice01Data>(); }

TmdlInvoice01Data::TmdlInvoice01Data() {
  SetName("mdlInvoice01Data");
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnResize = [this](webui::Form& sender, int width, int height) { UnimFormResize(sender, width, height); };
  OnTitleButtonClick = [this](webui::Form& sender, const webui::TitleButton& button) {
    UnimFormTitleButtonClick(sender, button);
  };
  // The separator takes ID 0, which UnimFormTitleButtonClick matches with no page; IDs 1 and 2
  // lead to pages 0 and 1.
  AddTitleButton("", "", 0);  // separator
  AddTitleButton("", "arrow_left", 1);
  AddTitleButton("", "arrow_right", 2);

  UnimCarousel1 = AddNamed<webui::Carousel>("UnimCarousel1");
  UnimCarousel1->SetAlign(webui::Align::Client);
  UnimCarousel1->OnChange = [this](webui::Control& sender) { UnimCarousel1Change(sender); };
  // Pages are numbered in the order they are added, and ShowPage and UnimCarousel1Change count on
  // the search page being 0 and the lines page 1.
  DescribeSearchPage();
  DescribeLinesPage();

  UniScreenMask1 = AddNamed<webui::ScreenMask>("UniScreenMask1");
  UniScreenMask1->SetMaskEnabled(true);
  // SearchGrid is set by DescribeSearchPage, so the mask has to be configured after that call.
  UniScreenMask1->SetTarget(SearchGrid);
  UniScreenMask1->SetAttachedControl(SearchGrid);
  UniScreenMask1->SetMessage("Зачекайте будь ласка");
}

void TmdlInvoice01Data::DescribeSearchPage() {
  UnimCarouselPage1 = UnimCarousel1->AddPage();
  UnimCarouselPage1->SetName("UnimCarouselPage1");
  SearchText = UnimCarouselPage1->AddNamed<webui::Edit>("SearchText");
  SearchText->SetAlign(webui::Align::Top);
  SearchText->SetMargins(4);
  // The field starts locked and becomes editable when the form is shown or, outside iOS, when the
  // field gets the focus.
  SearchText->SetReadOnly(true);
  SearchText->OnKeyUp = [this](webui::Control& sender, int key, webui::ShiftState shift) {
    SearchTextKeyUp(sender, key, shift);
  };
  SearchText->OnEnter = [this](webui::Control& sender) { SearchTextEnter(sender); };
  SearchText->OnExit = [this](webui::Control& sender) { SearchTextExit(sender); };

  SearchGrid = UnimCarouselPage1->AddNamed<webui::DBListGrid>("SearchGrid");
  SearchGrid->SetAlign(webui::Align::Client);
  SearchGrid->SetShowTitles(true);
  SearchGrid->SetDataSource(webui::AdapterFor(UniMainModule()->DSItemsSearch_Inv01));
  // UnimFormShow gives widths and titles by position, so the order and number of columns here must
  // match its lists.
  for (const char* field : {"TEXT", "DELIVERYPRICE", "BARCODE"}) SearchGrid->AddColumn(field);
  SearchGrid->OnClick = [this](webui::Control& sender) { SearchGridClick(sender); };

  BillDiv = UnimCarouselPage1->AddNamed<webui::Label>("BillDiv");
  BillDiv->SetAlign(webui::Align::Bottom);
}

void TmdlInvoice01Data::DescribeLinesPage() {
  UnimCarouselPage2 = UnimCarousel1->AddPage();
  UnimCarouselPage2->SetName("UnimCarouselPage2");
  DataGrid = UnimCarouselPage2->AddNamed<webui::DBListGrid>("DataGrid");
  DataGrid->SetAlign(webui::Align::Client);
  DataGrid->SetShowTitles(true);
  DataGrid->SetDisclosure(true);
  DataGrid->SetDataSource(webui::AdapterFor(UniMainModule()->DSDealership01Data));
  for (const char* field : {"TEXT", "DELIVERYPRICE", "QUANTITY"}) DataGrid->AddColumn(field);
  // The row index is dropped because DataGridClick reads the key from the data set's current row.
  DataGrid->OnDisclosureTap = [this](webui::ListGrid& sender, int) { DataGridClick(sender); };

  UnimLabel1 = UnimCarouselPage2->AddNamed<webui::Label>("UnimLabel1");
  UnimLabel1->SetAlign(webui::Align::Bottom);
}

bool TmdlInvoice01Data::OpenDoc(int idkey) {
  db::DataSet& lines = UniMainModule()->Dealership01Data;
  // UnimCarousel1Change reopens this data set without setting the key again, so the value written
  // here decides which receipt the lines page shows.
  lines.ParamByName("idkey").SetAsInteger(idkey);
  return ReopenDataSetList({&lines});
}

// A page change made here runs the carousel's change handler as a swipe
// does, so the lines page always shows the lines as they are now.
void TmdlInvoice01Data::ShowPage(int AIdx) {
  if (AIdx != 0 && AIdx != 1) return;
  // Compared before SetActiveItem, because afterwards the active page would equal AIdx and a
  // change could no longer be noticed.
  const bool changed = UnimCarousel1->ActiveItem() != AIdx;
  UnimCarousel1->SetActiveItem(AIdx);
  if (AIdx == 0) SearchText->SetFocus();
  if (changed) UnimCarousel1Change(*UnimCarousel1);
}

void TmdlInvoice01Data::UnimFormShow(webui::Control&) {
  SearchText->SetText("");
  ShowPage(0);
  // Undoes the lock left by the constructor or by an earlier SearchTextExit.
  SearchText->SetReadOnly(false);
  db::DataSet& header = UniMainModule()->Invoice01;
  // Without an open header row the caption stays as it was. A supplier text "Agro" with number 15
  // gives "Agro № 15".
  if (header.Active() && !header.IsEmpty())
    SetCaption(header.FieldByName("SUPPLIERTEXT").AsString() + " № " + header.FieldByName("IDNO").AsString());
  SearchText->SetFieldLabel(GetLangText("Search"));
  SetColumnShares(*SearchGrid, {50, 20, 20});
  SetColumnTitles(*SearchGrid, {"text", "costprice", "barcode"});
  SetColumnShares(*DataGrid, {50, 20, 15});
  SetColumnTitles(*DataGrid, {"text", "costprice", "qt"});
}

void TmdlInvoice01Data::UnimFormResize(webui::Form&, int, int) { SetColumnShares(*SearchGrid, {50, 20, 20}); }

void TmdlInvoice01Data::UnimCarousel1Change(webui::Control&) {
  if (UnimCarousel1->ActiveItem() == 0) {
    SearchText->SetFocus();
    return;
  }
  // Reads the lines again on each arrival at the page, so lines added on the search page since the
  // last visit appear.
  ReopenDataSetList({&UniMainModule()->Dealership01Data});
}

void TmdlInvoice01Data::UnimFormTitleButtonClick(webui::Form&, const webui::TitleButton& button) {
  if (button.buttonId == 1) ShowPage(0);
  if (button.buttonId == 2) ShowPage(1);
}

// iOS devices keep the field editable: their keyboard would not come back
// to a field that turns read-only and editable again.
void TmdlInvoice01Data::SearchTextEnter(webui::Control&) {
  if (!UniMainModule()->isapply()) SearchText->SetReadOnly(false);
}

void TmdlInvoice01Data::SearchTextExit(webui::Control&) {
  if (!UniMainModule()->isapply()) SearchText->SetReadOnly(true);
}

// Catalogue items of the text, priced in hryvnias at the receipt's date.
void TmdlInvoice01Data::SearchTextKeyUp(webui::Control&, int key, webui::ShiftState) {
  // Trimming comes before counting: " a " counts as 1 and starts no search, while "ab" followed by
  // Enter does.
  const std::string text = rtl::Trim(SearchText->Text());
  if (key != kEnter || rtl::CharCount(text) < 2) return;
  TUniMainModule& module = *UniMainModule();
  db::DataSet& hits = module.ItemsSearch_Inv01;
  db::DataSet& header = module.Invoice01;
  // Date and company are read from the header row below, so without one there is nothing to price
  // the items by.
  if (!header.Active() || header.IsEmpty()) return;
  // Macros and parameters have to be in place before ReopenDataSetList, which runs the query with
  // them.
  hits.SetMacro("SearchMacro", MakeSearchCondition(text));
  hits.SetMacro("SearchItems", MakeSearchItems(text));
  hits.ParamByName("IDDate").SetValue(header.FieldByName("IDDATE").Value());
  hits.ParamByName("IDCompany").SetValue(header.FieldByName("IDCOMPANY").Value());
  hits.ParamByName("IDCurrency").SetAsString("UAH");
  // The search works on the copy in text, so the field can be emptied now and is ready for the
  // next entry even if the query fails.
  SearchText->SetText("");
  if (!ReopenDataSetList({&hits})) return;
  // A first row without IDCommodity counts as nothing found, the same test SearchGridClick makes
  // before it adds a line.
  if (hits.IsEmpty() || hits.FieldByName("IDCommodity").IsNull()) {
    SearchText->SetText("");
    SearchText->SetFocus();
    return;
  }
  // One hit needs no choice and becomes a line at once; with three hits the grid stays filled and
  // waits for SearchGridClick.
  if (hits.RecordCount() == 1) AddReceiptLine(kNewLine);
}

void TmdlInvoice01Data::SearchGridClick(webui::Control&) {
  db::DataSet& hits = UniMainModule()->ItemsSearch_Inv01;
  // AddReceiptLine closes the hits when it is done, so a tap after that ends here and only returns
  // the focus to the search.
  if (!hits.Active() || hits.IsEmpty() || hits.FieldByName("IDCommodity").IsNull()) {
    SearchText->SetFocus();
    return;
  }
  AddReceiptLine(kNewLine);
}

void TmdlInvoice01Data::SearchGridAjaxEvent(webui::Control&) {}

void TmdlInvoice01Data::AddReceiptLine(const std::string& key) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& line = module.Inv01Rec;
  line.ParamByName("IDKey").SetAsString(key);
  // When the line cannot be read, the hits stay open and the user can tap again.
  if (!ReopenDataSetList({&line})) return;
  const bool newLine = key == kNewLine;
  if (newLine) {
    line.Append();
    // The copy comes first because FillNewLine then replaces some of the copied values, such as
    // QUANTITY, with those a receipt needs.
    CopyFieldValues(module.ItemsSearch_Inv01, line, "IDKEY", true);
    FillNewLine();
  } else {
    line.Edit();
  }
  // Set on each call, so that the state left by the previous line does not carry over to this one.
  frmInv01DataEdit()->UnimBitBtn3->SetVisible(!newLine);
  // With the dialog switched off the line is posted unseen; with it on, nothing is posted here and
  // saving is left to the dialog.
  if (module.POSSetting->ShowDialog)
    frmInv01DataEdit()->ShowModal();
  else
    line.Post();
  // Hits are dropped after an edit as well as after an addition, so the next line needs a new
  // search.
  CloseDataSetList({&module.ItemsSearch_Inv01});
  SearchText->SetText("");
  SearchText->SetFocus();
}

// The catalogue's prices of the hit become the line's prices. The hit's
// QUANTITY is the company's stock, not what arrives: the line starts
// without a quantity (the line completion makes it 1).
void TmdlInvoice01Data::FillNewLine() {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& line = module.Inv01Rec;
  db::DataSet& hit = module.ItemsSearch_Inv01;
  line.FieldByName("QUANTITY").Clear();
  line.FieldByName("SALEPRICEDOC").SetValue(hit.FieldByName("SALEPRICES_Currency").Value());
  line.FieldByName("SALEPRICE").SetValue(hit.FieldByName("SALEPRICES_Currency").Value());
  line.FieldByName("IDINVOICE01").SetValue(module.Invoice01.FieldByName("IDKEY").Value());
  // Read back through the same reference after it is set: a missing cost stays null, 0 becomes
  // 0.01 and 12.50 stays 12.50.
  db::Field& cost = line.FieldByName("DELIVERYPRICEEXPECT");
  cost.SetValue(hit.FieldByName("DeliveryPrice").Value());
  // A catalogue cost of 0 would fail the dialog's check: it starts at 0.01.
  if (!cost.IsNull() && cost.AsDecimal() == db::Decimal{}) cost.SetValue(db::Decimal::FromString("0.01"));
  line.FieldByName("ISGO").SetAsInteger(1);
}

void TmdlInvoice01Data::DataGridClick(webui::Control&) {
  db::DataSet& lines = UniMainModule()->Dealership01Data;
  if (!lines.Active() || lines.IsEmpty()) return;
  const db::Field& key = lines.FieldByName("IDKEY");
  if (key.IsNull()) return;
  AddReceiptLine(key.AsString());
  // The list is checked again because its state may have changed while the line was being edited.
  if (lines.Active() && !lines.IsEmpty()) lines.Refresh();
}
