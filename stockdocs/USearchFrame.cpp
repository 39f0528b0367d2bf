/*
 * Finds items by typed or scanned text and turns a hit into a line of the current stock document.
 * Enter in the search field runs Search, which fills the session's ItemsSearch_Inv. A single hit,
 * or a tap on one of several, goes to AddToInside, which prepares the line in the single-line data
 * set of the kind and then shows the dialog or posts at once. FDocType steers every step and must
 * be set before a search; for a price check the hits in the grid are the whole result.
 */
#include "stockdocs/USearchFrame.h"

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/webui/DbDataAdapter.h"
#include "stockdocs/DocType.h"
#include "stockdocs/GridShares.h"
#include "stockdocs/UfrmDocInside.h"
#include "platform/rtl/Text.h"

namespace {

constexpr int kEnter = 13;

}  // namespace

TSearchFrame::TSearchFrame() {
  SearchText = AddNamed<webui::Edit>("SearchText");
  SearchText->SetAlign(webui::Align::Top);
  SearchText->SetMargins(webui::Margins{4, 4, 4, 4});
  // The field takes no input until FrameShow opens it.
  SearchText->SetReadOnly(true);
  SearchText->OnKeyUp = [this](webui::Control& sender, int key, webui::ShiftState shift) {
    SearchTextKeyUp(sender, key, shift);
  };
  SearchText->OnEnter = [this](webui::Control& sender) { SearchTextEnter(sender); };
  SearchText->OnExit = [this](webui::Control& sender) { SearchTextExit(sender); };

  SearchGrid = AddNamed<webui::DBListGrid>("SearchGrid");
  SearchGrid->SetAlign(webui::Align::Client);
  SearchGrid->SetShowTitles(true);
  SearchGrid->SetDataSource(webui::AdapterFor(UniMainModule()->DSItemsSearch_Inv));
  for (const char* field : {"html_text", "html_saleprice", "html_quantity", "html_idcolor"})
    SearchGrid->AddColumn(field);
  SearchGrid->OnClick = [this](webui::Control& sender) { SearchGridClick(sender); };

  UniScreenMask1 = AddNamed<webui::ScreenMask>("UniScreenMask1");
  UniScreenMask1->SetMaskEnabled(true);
  UniScreenMask1->SetTarget(SearchGrid);
  UniScreenMask1->SetMessage("Зачекайте будь ласка");
}

db::DataSet* TSearchFrame::GetFBTitleDataSet() { return DocHeaderList(*UniMainModule(), FDocType); }

db::DataSet* TSearchFrame::GetFBRecDataSet() { return DocSingleLine(*UniMainModule(), FDocType); }

void TSearchFrame::FrameShow(webui::Control&) {
  SearchText->SetText("");
  SearchText->SetReadOnly(false);
  SearchText->SetFieldLabel(GetLangText("Search"));
  SetColumnShares(*SearchGrid, {50, 20, 15, 15});
  SetColumnTitles(*SearchGrid, {"text", "saleprice", "qt", "idcolor"});
}

void TSearchFrame::FrameResize(webui::Control&) { SetColumnShares(*SearchGrid, {50, 30, 20}); }

// iOS devices keep the field editable: their keyboard would not come back
// to a field that turns read-only and editable again.
void TSearchFrame::SearchTextEnter(webui::Control&) {
  if (!UniMainModule()->isapply()) SearchText->SetReadOnly(false);
}

void TSearchFrame::SearchTextExit(webui::Control&) {
  if (!UniMainModule()->isapply()) SearchText->SetReadOnly(true);
}

void TSearchFrame::SearchTextKeyUp(webui::Control&, int key, webui::ShiftState) {
  const std::string text = rtl::Trim(SearchText->Text());
  // Only Enter starts a search, and a text of fewer than two characters after trimming is ignored.
  if (key != kEnter || rtl::CharCount(text) < 2) return;
  // The check rests on the order of the enum: codes 0 to 3 pass, while dtReceipt with 4 does not.
  if (FDocType < dtInventory || FDocType > dtPriceCheck) return;
  if (!Search(text) || FDocType == dtPriceCheck) return;
  db::DataSet& hits = UniMainModule()->ItemsSearch_Inv;
  // A row without an item key counts as no hit, and the focus goes back for the next try.
  if (hits.IsEmpty() || hits.FieldByName("IDCommodity").IsNull()) {
    SearchText->SetFocus();
    return;
  }
  // One hit needs no choice and becomes a line straight away. Several stay in the grid until one
  // is tapped.
  if (hits.RecordCount() == 1) AddToInside(0);
}

// Items of the text with their stock in this terminal's depot today; an
// inventory count also offers the items without stock there.
bool TSearchFrame::Search(const std::string& text) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& hits = module.ItemsSearch_Inv;
  CloseDataSetList({&hits});
  module.GiveItemsSearch_Inv(text, module.POSSetting->CurrrentDepot, FDocType == dtInventory);
  // The field is emptied even when the search finds nothing, so the next scan does not append to
  // the old text. The caller passes a trimmed copy, which this does not touch.
  SearchText->SetText("");
  return ReopenDataSetList({&hits});
}

void TSearchFrame::SearchGridClick(webui::Control&) {
  db::DataSet& hits = UniMainModule()->ItemsSearch_Inv;
  if (!hits.Active() || hits.IsEmpty() || hits.FieldByName("IDCommodity").IsNull()) {
    SearchText->SetFocus();
    return;
  }
  // Only the kinds 0 to 2 take lines from here, so a tap during a price check adds nothing.
  if (FDocType >= dtInventory && FDocType <= dtWriteOff) AddToInside(0);
}

// An AIdx of 0 makes a new line from the current hit; any other value is the key of an existing
// line to edit.
void TSearchFrame::AddToInside(int AIdx) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet* line = GetFBRecDataSet();
  // Kinds without a single-line data set stop here, so FillNewLine can rely on a header list being
  // there.
  if (!line) return;
  // For a new line the key -1 stands for no existing line, and the row is appended below.
  line->ParamByName("IDKey").SetAsInteger(AIdx == 0 ? -1 : AIdx);
  if (!ReopenDataSetList({line})) return;
  if (AIdx != 0) {
    line->Edit();
  } else {
    line->Append();
    // The copy has to come before FillNewLine, which reads the copied SalePrice and overwrites
    // some of the copied values.
    CopyFieldValues(module.ItemsSearch_Inv, *line, "IDKEY", true);
    FillNewLine(*line);
  }

  TfrmDocInside* dialog = frmDocInside();
  // The button is shown only for an existing line.
  dialog->UnimBitBtn3->SetVisible(AIdx > 0);
  dialog->SetDocType(FDocType);
  if (module.POSSetting->ShowDialog)
    dialog->ShowModal();
  else
    PostDirectly(*line, AIdx == 0);

  // The hits are closed only now, since the copy and FillNewLine read the current hit.
  CloseDataSetList({&module.ItemsSearch_Inv});
  SearchText->SetText("");
  SearchText->SetFocus();
}

// The copied hit brings the item, its prices and its stock (the line's
// starting quantity); the rest depends on the kind of document.
void TSearchFrame::FillNewLine(db::DataSet& line) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet* header = GetFBTitleDataSet();
  // Ties the line to the current row of the header list, so that list must stand on the document
  // being filled.
  line.FieldByName(DocHeaderKeyField(FDocType)).SetValue(header->FieldByName("IDKEY").Value());
  switch (FDocType) {
    case dtInventory:
      line.FieldByName("QUANTITYINDEPOT").SetValue(module.ItemsSearch_Inv.FieldByName("QUANTITY").Value());
      break;
    case dtTransfer:
      // The price after the move starts out equal to the copied sale price.
      line.FieldByName("SalePriceMove").SetValue(line.FieldByName("SalePrice").Value());
      line.FieldByName("ISGO").SetAsInteger(-1);
      break;
    case dtWriteOff:
      line.FieldByName("ISGO").SetAsInteger(-1);
      break;
    default:
      break;
  }
  // Set after the copy, so a cost price brought along by the hit does not stay in the line.
  line.FieldByName("CostPrice").SetAsInteger(0);
  line.FieldByName("IDSCHEME").SetAsInteger(TUniMainModule::StockScheme);
  if (FDocType == dtInventory) line.FieldByName("LASTCREATE").SetAsDateTime(rtl::DateTime::Now());
}

// Without the dialog every scan counts one piece. An existing line keeps
// its quantity: a tap on it must not overwrite what was counted.
void TSearchFrame::PostDirectly(db::DataSet& line, bool newLine) {
  // An inventory counts in QUANTITYINDEPOT, the other kinds in QUANTITY. The 1 replaces the
  // starting quantity: for an item with 12 in stock, a new inventory line holds 12 after
  // FillNewLine and 1 when posted.
  if (newLine) line.FieldByName(FDocType == dtInventory ? "QUANTITYINDEPOT" : "QUANTITY").SetAsInteger(1);
  line.Post();
}
