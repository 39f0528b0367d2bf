/*
 * Draws the halls as tabs with a button for each named table, and turns a tap on a button into an
 * open bill. UpdateTables walks xf_halls, and for each row AddHall finds or creates the tab and
 * AddHallTables fills it from xf_tables. Controls are reused on a refresh: a hall is recognised by
 * the name of its scroll box, a table by the key in its button's Tag. TableClick takes that key
 * and checks the owner, the seat and the bill's lock in turn before the order screen opens. When
 * the bill cannot be had, the tables are refreshed.
 */
#include "restaurant/UmdlTables.h"

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Session.h"
#include "restaurant/ServiceRules.h"
#include "restaurant/UmdlChiar.h"
#include "restaurant/UmdlSale.h"

namespace {

constexpr const char* kNotOwnerTableRight =
    "lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_NOTOWNERTABLE";
constexpr const char* kBillHeldElsewhere = "Помилка! Інший користувач редагує дані!";
// Width and height of a table button, whatever the length of its text.
constexpr int kTableSize = 80;

// The name is the hall's identity on its tab: hall 7 gets HallScr7, and both FindHall and AddHall
// look it up by that.
std::string HallBoxName(int hallKey) { return "HallScr" + std::to_string(hallKey); }

}  // namespace

TmdlTables* mdlTables() { return webui::GetFormInstance<TmdlTables>(); }

TmdlTables::TmdlTables() {
  SetName("mdlTables");
  SetClientSize(781, 421);
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };

  Halls = AddNamed<webui::TabPanel>("Halls");
  Halls->SetAlign(webui::Align::Client);
  Halls->SetMargins(2);
  Halls->OnChange = [this](webui::Control& sender) { HallsChange(sender); };

  UniScreenMask1 = AddNamed<webui::ScreenMask>("UniScreenMask1");
  UniScreenMask1->SetMaskEnabled(true);
}

void TmdlTables::UnimFormShow(webui::Control&) {}

void TmdlTables::UpdateTables() {
  TUniMainModule& module = *UniMainModule();
  module.PrepareTables();
  if (!ReopenDataSetList({&module.xf_halls, &module.xf_tables})) {
    // The tabs built earlier stay in place, and the code after this branch still selects the first
    // of them.
    webui::ShowMessage("Can not open halls ");
  } else {
    int page = 0;
    // A hall's tab position is its row number in xf_halls. The increment also runs on continue, so
    // a skipped hall does not shift those after it.
    for (module.xf_halls.First(); !module.xf_halls.Eof(); module.xf_halls.Next(), ++page) {
      const int hallKey = module.xf_halls.FieldByName("idkey").AsInteger();
      // Must be asked before AddHall, which creates the missing tab and would make every hall look
      // known.
      const bool isNew = !FindHall(Halls, page, hallKey);
      webui::ScrollBox* box = AddHall(Halls, page, hallKey, module.xf_halls.FieldByName("Text").AsString());
      // A hall whose position now belongs to another hall's tab has no box
      // here; its tables wait until the screen is created anew.
      if (!box) continue;
      if (isNew) box->SetShowIndicators(true);
      AddHallTables(box);
      // Layout and scrolling are set once, when the box is created, and a refresh leaves them
      // alone.
      if (isNew) {
        box->SetAlign(webui::Align::Client);
        box->SetShowIndicators(true);
        box->SetScrollWidth(50);
        box->SetScrollDirection(true, true);
      }
    }
  }
  if (Halls->PageCount() > 0) {
    // Each refresh returns to the first hall, and the form's caption follows it.
    Halls->SetActivePageIndex(0);
    SetCaption(Halls->Page(0)->Caption());
  }
  // The loop left xf_halls past its last row. Reopening puts it back at the start.
  ReopenDataSetList({&module.xf_halls});
}

// Does not filter by hall itself: it relies on xf_tables holding the tables of the current
// xf_halls row, so it must be called from inside the hall loop.
void TmdlTables::AddHallTables(webui::ScrollBox* box) {
  db::DataSet& tables = UniMainModule()->xf_tables;
  for (tables.First(); !tables.Eof(); tables.Next()) {
    const std::string text = tables.FieldByName("Text").AsString();
    // A table whose name is empty or only spaces gets no button.
    if (text.find_first_not_of(' ') == std::string::npos) continue;
    const auto position = [&tables](const char* name) {
      db::Field& f = tables.FieldByName(name);
      // A table without a stored place goes to 0, the left or top edge of the box.
      return f.IsNull() ? 0 : f.AsInteger();
    };
    webui::Button* button =
        AddElement(box, tables.FieldByName("idkey").AsInteger(), text, position("TabLeft"), position("TabTop"));
    ShowTableState(button, text);
  }
}

// Reads the current row of xf_tables, so the cursor must stand on the table that the button
// belongs to.
void TmdlTables::ShowTableState(webui::Button* button, const std::string& text) {
  db::DataSet& tables = UniMainModule()->xf_tables;
  const db::Field& amount = tables.FieldByName("SaleAmount");
  const service::TableState state = service::TableStateOf(amount.Value(), tables.FieldByName("XF_PRINT1").Value());
  // The button's own font is changed and given back, so settings not touched here, such as its
  // size, are kept.
  webui::Font font = button->GetFont();
  if (state == service::TableState::Free) {
    // The button may still carry the look of an earlier bill, so a free table resets weight,
    // colour, badge and caption.
    font.bold = false;
    font.color = webui::RgbColor(0, 0, 0);
    button->SetBadgeText("");
    button->SetCaption(text);
  } else {
    font.bold = true;
    // Green marks a table whose pre-bill is out, red any other table in use.
    font.color = state == service::TableState::PreBilled ? webui::RgbColor(0, 128, 0) : webui::RgbColor(255, 0, 0);
    button->SetBadgeText(service::TableBadge(amount.AsDecimal(), tables.FieldByName("Username").AsString()));
  }
  button->SetFont(font);
}

// An existing tab is only searched, never changed, and gives nullptr when it belongs to another
// hall. With two tabs, page 1 is looked up and page 2 is appended. New tabs go to the end, so
// pages have to be asked for in rising order.
webui::ScrollBox* TmdlTables::AddHall(webui::TabPanel* AParent, int APage, int ATag, const std::string& ACaption) {
  if (APage < AParent->PageCount())
    return dynamic_cast<webui::ScrollBox*>(AParent->Page(APage)->FindChild(HallBoxName(ATag)));
  webui::TabSheet* sheet = AParent->AddSheet(ACaption);
  sheet->SetTag(ATag);
  // The label has no text and serves to keep a strip of 35 pixels at the bottom of the tab.
  auto* label = sheet->Add<webui::Label>();
  label->SetAlign(webui::Align::Bottom);
  label->SetHeight(35);
  auto* box = sheet->AddNamed<webui::ScrollBox>(HallBoxName(ATag));
  box->SetPosition(0, 0);
  return box;
}

// False covers two cases: there is no tab at this position yet, or the tab there belongs to
// another hall.
bool TmdlTables::FindHall(webui::TabPanel* AParent, int APage, int ATag) {
  if (APage >= AParent->PageCount()) return false;
  return AParent->Page(APage)->FindChild(HallBoxName(ATag)) != nullptr;
}

webui::Button* TmdlTables::AddElement(webui::ScrollBox* AParent, int IDKey, const std::string& Text, int X, int Y) {
  webui::Button* found = nullptr;
  for (const auto& child : AParent->Children())
    if (auto* button = dynamic_cast<webui::Button*>(child.get()); button && button->Tag() == IDKey) found = button;
  // A button found by its key is returned as it is. Text and place apply only to a new button, so
  // a changed place is not picked up by a refresh.
  if (found) return found;
  auto* button = AParent->Add<webui::Button>();
  button->SetBounds(X, Y, kTableSize, kTableSize);
  button->SetTag(IDKey);
  button->SetCaption(Text);
  button->OnClick = [this](webui::Control& sender) { TableClick(sender); };
  return button;
}

void TmdlTables::HallsChange(webui::Control&) {
  const int active = Halls->ActivePageIndex();
  // The active index may lie outside the tabs, for instance when there are none.
  if (active >= 0 && active < Halls->PageCount()) SetCaption(Halls->Page(active)->Caption());
}

void TmdlTables::TableClick(webui::Control& Sender) {
  auto* button = dynamic_cast<webui::Button*>(&Sender);
  if (!button) return;
  TUniMainModule& module = *UniMainModule();
  const int table = static_cast<int>(button->Tag());
  const db::Variant shift =
      module.xc_cashjornal.Active() ? module.xc_cashjornal.FieldByName("idkey").Value() : db::Variant{};
  // A seat of -1 stands for the table as a whole and stays so unless the seat list supplies
  // another.
  int seat = -1;

  module.xf_table.ParamByName("IDCashJornal").SetValue(shift);
  module.xf_table.ParamByName("IDKey").SetAsInteger(table);
  ReopenDataSetList({&module.xf_table});

  const bool known = module.xf_table.Active() && !module.xf_table.IsEmpty();
  const std::string owner = known ? module.xf_table.FieldByName("USERNAME").AsString() : std::string();
  const std::string me = module.xf_UserName.Active() ? module.xf_UserName.FieldByName("text").AsString() : "";
  // A table without an owner is open to everyone. Otherwise the right is asked for only when the
  // owner is someone else, and a refusal ends the tap before any bill is locked.
  if (!owner.empty() && !service::SameWaiter(owner, me) && !module.checkWRights(kNotOwnerTableRight, true)) return;

  const db::Field* places = known ? &module.xf_table.FieldByName("places") : nullptr;
  // A table with one place, or with none stored, skips the seat list. One with 4 places shows it,
  // and leaving the list without OK opens no bill.
  if (places && !places->IsNull() && places->AsInteger() > 1) {
    TmdlChiar* picker = mdlChiar();
    picker->SetCaption(button->Caption());
    module.ChiarSQL.ParamByName("idtable").SetAsInteger(table);
    module.ChiarSQL.ParamByName("idcashjornal").SetValue(shift);
    module.ChiarSQL.ParamByName("idlang").SetAsInteger(module.POSSetting->CurrentLang);
    ReopenDataSetList({&module.ChiarSQL});
    if (picker->ShowModal() != webui::mrOk) return;
    // An empty or closed seat list leaves the table as a whole.
    if (module.ChiarSQL.Active() && !module.ChiarSQL.IsEmpty())
      seat = module.ChiarSQL.FieldByName("IDCHAIR").AsInteger();
  }

  // The order matters: OpenBill runs only after the lock check has passed, and the order screen is
  // shown only once it holds the new bill.
  if (module.CheckLockBill(TUniMainModule::BillOfTableSeat, table, seat) &&
      mdlSale()->OpenBill(TUniMainModule::BillOfTableSeat, table, seat)) {
    mdlSale()->ShowPage();
  } else {
    // Also when another waiter created the seat's bill between the check and
    // the opening: the tables show it taken.
    webui::ShowMessage(kBillHeldElsewhere);
    UpdateTables();
  }
}
