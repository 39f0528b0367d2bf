/*
 * Runs one screen for several kinds of stock document by looking up the data sets that belong to
 * FDocType. SetDocType has to come before OpenDoc, which finds its list through that type and then
 * loads the lines of one key. Adding and editing lines is the work of SearchFrame1, which is given
 * the same type; this form switches pages, reloads the lines and passes on the key of a tapped
 * line.
 */
#include "stockdocs/UmdlDocInside.h"

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Session.h"
#include "stockdocs/DocType.h"
#include "stockdocs/GridShares.h"

TmdlDocInside* mdlDocInside() { return webui::GetFormInstance<TmdlDocInside>(); }

TmdlDocInside::TmdlDocInside() {
  SetName("mdlDocInside");
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnResize = [this](webui::Form& sender, int width, int height) { UnimFormResize(sender, width, height); };
  OnTitleButtonClick = [this](webui::Form& sender, const webui::TitleButton& button) {
    UnimFormTitleButtonClick(sender, button);
  };
  AddTitleButton("", "", 0);  // separator
  AddTitleButton("", "arrow_left", 1);
  AddTitleButton("", "arrow_right", 2);

  UnimCarousel1 = AddNamed<webui::Carousel>("UnimCarousel1");
  UnimCarousel1->SetAlign(webui::Align::Client);
  UnimCarousel1->OnChange = [this](webui::Control& sender) { UnimCarousel1Change(sender); };
  UnimCarouselPage1 = UnimCarousel1->AddPage();
  UnimCarouselPage1->SetName("UnimCarouselPage1");
  SearchFrame1 = UnimCarouselPage1->AddNamed<TSearchFrame>("SearchFrame1");
  SearchFrame1->SetAlign(webui::Align::Client);
  UnimCarouselPage2 = UnimCarousel1->AddPage();
  UnimCarouselPage2->SetName("UnimCarouselPage2");
  DataGrid = UnimCarouselPage2->AddNamed<webui::DBListGrid>("DataGrid");
  DataGrid->SetAlign(webui::Align::Client);
  DataGrid->SetShowTitles(true);
  DataGrid->OnClick = [this](webui::Control& sender) { DataGridClick(sender); };
}

// Looked up on each call instead of being kept, so a change of FDocType takes effect at once.
// Callers check for null before using the result.
db::DataSet* TmdlDocInside::GetFBDataSet() { return DocLineList(*UniMainModule(), FDocType); }

db::DataSource* TmdlDocInside::GetFBDSDataSet() { return DocLineListSource(*UniMainModule(), FDocType); }

db::DataSet* TmdlDocInside::GetFBTitleDataSet() { return DocHeaderList(*UniMainModule(), FDocType); }

void TmdlDocInside::SetDocType(int value) {
  FDocType = value;
  SearchFrame1->SetDocType(value);
  // The form is reused for different kinds, so the columns and source of the former kind go first;
  // otherwise columns would pile up with each call.
  DataGrid->ClearColumns();
  DataGrid->SetDataSource(nullptr);
  // Relies on the kinds handled here being numbered in one run from dtInventory to dtWriteOff: a
  // kind inserted between them would get these columns too.
  if (value >= dtInventory && value <= dtWriteOff) {
    DataGrid->AddColumn("html_text", GetLangText("text"));
    DataGrid->AddColumn("html_saleprice", GetLangText("saleprice"));
    // An inventory line shows what was counted, the others what moves.
    DataGrid->AddColumn(value == dtInventory ? "html_QUANTITYINDEPOT" : "html_QUANTITY", GetLangText("qt"));
  }
  if (db::DataSource* source = GetFBDSDataSet()) DataGrid->SetDataSource(webui::AdapterFor(*source));
}

bool TmdlDocInside::OpenDoc(int key) {
  db::DataSet* lines = GetFBDataSet();
  bool opened = false;
  if (lines) {
    // The key stays in the parameter, and UnimCarousel1Change depends on it when it reopens the
    // list.
    lines->ParamByName("idkey").SetAsInteger(key);
    opened = ReopenDataSetList({lines});
  }
  SearchFrame1->SetDocType(FDocType);
  return opened;
}

// A page change made here runs the carousel's change handler as a swipe
// does, so the lines page always shows the lines as they are now.
void TmdlDocInside::ShowPage(int AIdx) {
  if (AIdx != 0 && AIdx != 1) return;
  // Must be read before SetActiveItem, which makes the active page equal to AIdx.
  const bool changed = UnimCarousel1->ActiveItem() != AIdx;
  UnimCarousel1->SetActiveItem(AIdx);
  if (AIdx == 0) SearchFrame1->SearchText->SetFocus();
  if (changed) UnimCarousel1Change(*UnimCarousel1);
}

void TmdlDocInside::UnimFormShow(webui::Control&) {
  ShowPage(0);
  SearchFrame1->FrameShow(*SearchFrame1);
  // The initial type -1 leaves here too: the three shares and titles below fit only the three
  // columns that SetDocType adds for this range.
  if (FDocType < dtInventory || FDocType > dtWriteOff) return;
  SetColumnShares(*DataGrid, {50, 20, 15});
  SetColumnTitles(*DataGrid, {"text", "saleprice", "qt"});
  SetCaption(GetLangText(DocCaptionKey(FDocType)));
}

void TmdlDocInside::UnimFormResize(webui::Form&, int, int) { SearchFrame1->FrameResize(*SearchFrame1); }

void TmdlDocInside::UnimCarousel1Change(webui::Control&) {
  if (UnimCarousel1->ActiveItem() == 0) {
    SearchFrame1->SearchText->SetFocus();
    return;
  }
  // A kind without a line list leaves the page as it is.
  if (db::DataSet* lines = GetFBDataSet()) ReopenDataSetList({lines});
}

void TmdlDocInside::UnimFormTitleButtonClick(webui::Form&, const webui::TitleButton& button) {
  // ID 0 belongs to the separator and matches neither test.
  if (button.buttonId == 1) ShowPage(0);
  if (button.buttonId == 2) ShowPage(1);
}

void TmdlDocInside::DataGridClick(webui::Control&) {
  db::DataSet* lines = GetFBDataSet();
  if (!lines || !lines->Active() || lines->IsEmpty()) return;
  // The data set's current row stands for the tapped line, so its key is read before the frame
  // opens the line.
  const db::Field& key = lines->FieldByName("IDKey");
  if (key.IsNull()) return;
  SearchFrame1->AddToInside(key.AsInteger());
  // The dialog may have deleted the line and reopened the list.
  if (lines->Active() && !lines->IsEmpty()) lines->Refresh();
}
