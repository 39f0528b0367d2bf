/*
 * Puts a discount into the header of the open bill. Enter in the search box reopens the card list
 * with a filter, and a click on a found card copies its key, name and discount into Doctitle,
 * where the bound edits show them. The save button posts the header and the cancel button drops
 * the edit. The form keeps no copy of the choice: between the handlers it exists only as the
 * pending edit of the shared Doctitle data set.
 */
#include "restaurant/UBillDiscount.h"

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Session.h"
#include "restaurant/ServiceRules.h"
#include "platform/rtl/Text.h"

namespace {

constexpr int kEnter = 13;
// The typed text reaches the statement only as parameters.
constexpr const char* kCardSearch =
    " and (b.IDDISCOUNTNO = :cardno or b.text containing :cardname or b.PHONE containing :cardphone)";

bool Editing(const db::DataSet& ds) {
  return ds.State() == db::DataSetState::Edit || ds.State() == db::DataSetState::Insert;
}

}  // namespace

TBillDiscount* BillDiscount() { return webui::GetFormInstance<TBillDiscount>(); }

TBillDiscount::TBillDiscount() {
  TUniMainModule& module = *UniMainModule();
  SetName("BillDiscount");
  SetClientSize(432, 480);
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };

  UnimFieldSet1 = AddNamed<webui::FieldSet>("UnimFieldSet1");
  UnimFieldSet1->SetAlign(webui::Align::Top);
  UnimFieldSet1->SetHeight(129);
  UnimDBEdit1 = UnimFieldSet1->AddNamed<webui::DBEdit>("UnimDBEdit1");
  UnimDBEdit1->SetAlign(webui::Align::Top);
  UnimDBEdit1->SetDataSource(webui::AdapterFor(module.dsDoctitle), "DISCOUNTNAME");
  UnimDBNumberEdit1 = UnimFieldSet1->AddNamed<webui::DBNumberEdit>("UnimDBNumberEdit1");
  UnimDBNumberEdit1->SetAlign(webui::Align::Top);
  UnimDBNumberEdit1->SetDataSource(webui::AdapterFor(module.dsDoctitle), "INVOICEDISCOUNT");
  UnimDBNumberEdit1->SetBounds(0, 100);  // a percentage of the bill

  UnimContainerPanel1 = AddNamed<webui::ContainerPanel>("UnimContainerPanel1");
  UnimContainerPanel1->SetAlign(webui::Align::Top);
  UnimContainerPanel1->SetLayout(webui::BoxLayout::HBox);
  UnimBitBtn1 = UnimContainerPanel1->AddNamed<webui::Button>("UnimBitBtn1");
  UnimBitBtn1->SetUI("action");
  // Both buttons carry their modal result from here on, so their click handlers deal with the
  // header alone.
  UnimBitBtn1->SetModalResult(webui::mrOk);
  UnimBitBtn2 = UnimContainerPanel1->AddNamed<webui::Button>("UnimBitBtn2");
  UnimBitBtn2->SetUI("normal");
  UnimBitBtn2->SetModalResult(webui::mrCancel);
  for (webui::Button* b : {UnimBitBtn1, UnimBitBtn2}) b->SetFlex(1);
  UnimBitBtn1->OnClick = [this](webui::Control& sender) { UnimBitBtn1Click(sender); };
  UnimBitBtn2->OnClick = [this](webui::Control& sender) { UnimBitBtn2Click(sender); };

  UnimPanel1 = AddNamed<webui::Panel>("UnimPanel1");
  UnimPanel1->SetAlign(webui::Align::Client);
  SearchText = UnimPanel1->AddNamed<webui::Edit>("SearchText");
  SearchText->SetAlign(webui::Align::Top);
  SearchText->OnKeyUp = [this](webui::Control& sender, int key, webui::ShiftState shift) {
    SearchTextKeyUp(sender, key, shift);
  };
  UnimDBGrid1 = UnimPanel1->AddNamed<webui::DBListGrid>("UnimDBGrid1");
  UnimDBGrid1->SetAlign(webui::Align::Client);
  UnimDBGrid1->SetDataSource(webui::AdapterFor(module.DSDiscountCards));
  UnimDBGrid1->AddColumn("TEXT");
  UnimDBGrid1->OnClick = [this](webui::Control& sender) { UnimDBGrid1Click(sender); };
}

void TBillDiscount::UnimFormShow(webui::Control&) {
  SetCaption(GetLangText("DISCOUNT"));
  SearchText->SetText("");
  UnimDBEdit1->SetFieldLabel(GetLangText("cardholder"));
  UnimDBNumberEdit1->SetFieldLabel(GetLangText("DISCOUNT"));
  SearchText->SetFieldLabel(GetLangText("Search"));
  UnimBitBtn1->SetCaption(GetLangText("save"));
  UnimBitBtn2->SetCaption(GetLangText("cancel"));
  UnimDBGrid1->Column(0).title = GetLangText("clubcard");
  // Column 0 is the TEXT column added in the constructor. Its title and width are written
  // directly, so ColumnsChanged is called after both, and the width follows the grid's current
  // width at each show.
  UnimDBGrid1->Column(0).width = UnimDBGrid1->Width() - 5;
  UnimDBGrid1->ColumnsChanged();
  SearchText->SetFocus();
}

void TBillDiscount::SearchTextKeyUp(webui::Control&, int Key, webui::ShiftState) {
  const std::string text = rtl::Trim(SearchText->Text());
  // Other keys and a blank text leave the list as it is, so the search runs once per Enter and not
  // on each letter.
  if (Key != kEnter || text.empty()) return;
  db::DataSet& cards = UniMainModule()->DiscountCards;
  cards.Close();
  // The macro goes in before the parameters because the three names set below occur in its text.
  // One typed text serves all three: "1234" finds the card with that number and also names or
  // phones containing it.
  cards.SetMacro("WhereSearch", kCardSearch);
  for (const char* name : {"cardno", "cardname", "cardphone"}) cards.ParamByName(name).SetAsString(text);
  ReopenDataSetList({&cards});
  SearchText->SetText("");
}

void TBillDiscount::UnimDBGrid1Click(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& cards = module.DiscountCards;
  // An empty list or a card without a key must not reach the header, as it would overwrite the
  // discount already there.
  if (!cards.Active() || cards.IsEmpty() || cards.FieldByName("idkey").IsNull()) return;
  db::DataSet& header = module.Doctitle;
  if (!header.Active() || header.IsEmpty()) return;
  // A header already in edit or insert stays in that state, so picking a second card before saving
  // just replaces the three values of the first.
  if (!Editing(header)) header.Edit();
  header.FieldByName("IDDISCOUNTCARD").SetValue(cards.FieldByName("idkey").Value());
  header.FieldByName("DISCOUNTNAME").SetValue(cards.FieldByName("Text").Value());
  // The percentage is copied into the header, so it can still be changed in the bound edit before
  // saving.
  header.FieldByName("INVOICEDISCOUNT").SetValue(cards.FieldByName("discount").Value());
}

void TBillDiscount::UnimBitBtn1Click(webui::Control&) {
  db::DataSet& header = UniMainModule()->Doctitle;
  // The header may have no pending edit, for instance when no card was picked and nothing was
  // typed; then there is nothing to post.
  if (Editing(header)) header.Post();
}

void TBillDiscount::UnimBitBtn2Click(webui::Control&) {
  db::DataSet& header = UniMainModule()->Doctitle;
  // This drops the whole pending edit of the header, so key, name and percentage go back together.
  if (Editing(header)) header.Cancel();
}
