/*
 * Runs the order screen: one carousel page offers the menu, the other shows the lines and totals
 * of the open bill. OpenBill has to succeed before the form is shown, since it loads the header
 * and puts the menu in its start state. A tap on a menu row appends a line to DocInside and fills
 * it from that row; a tap on a bill line opens the line editor. The data sets belong to the main
 * module and are shared with other forms, so the code here checks their state before it reads or
 * posts. Closing the form hands the bill's key to LockRecord and returns to the tables.
 */
#include "restaurant/UmdlSale.h"

#include <algorithm>
#include <vector>

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Session.h"
#include "restaurant/ServiceRules.h"
#include "restaurant/UUnimBillrow.h"
#include "restaurant/UmdlTables.h"
#include "platform/rtl/Text.h"

namespace {

constexpr int kEnter = 13;
constexpr int kItemHeight = 50;

// Top-level categories of the menu (their own parent, or none) of which no
// part is hidden from this cash place.
constexpr const char* kCategoryColumns =
    "SELECT COM.IDKEY, COM.IDPARENT, COM.TEXT, coalesce(COM.IDSort,'9999') AS IDNo FROM commoditytree COM"
    " where com.idactive=0 and com.idclass=1 and ";
// Appended after one of the two level conditions below. One listed category anywhere under
// com.idkey is enough to drop the whole branch, not just that part.
constexpr const char* kNotHiddenHere =
    " and not exists (select 1 from sp_getallchild(com.idkey,3) g join xf_menu_pos p"
    " on p.idkey=g.idcommoditytree where p.cashplace=:cashplace)";
// A category is top level when its parent is null or itself: key 5 passes with parent null or 5,
// and fails with parent 2.
constexpr const char* kTopLevel = "com.idkey=coalesce(com.idparent,com.idkey)";
// The first test leaves out a category that is its own parent. Without it, category 5 with parent
// 5 would come back as its own child and TreeFill would never stop.
constexpr const char* kChildren = "com.idkey<>coalesce(com.idparent,com.idkey) and com.idparent=?idkey";

// Goes into the WhereSearch macro of the menu query. The macro is set before aname gets its value,
// because this text is what names the parameter.
constexpr const char* kSearchCondition = " and a.text containing ?aname";

// Changes only the letters a to z, so "bar1" becomes "BAR1"; letters outside ASCII keep their
// bytes.
std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Guards Post and Cancel, which make sense only with a pending edit or insert; a closed or merely
// browsed data set gives false.
bool Editing(const db::DataSet& ds) {
  return ds.State() == db::DataSetState::Edit || ds.State() == db::DataSetState::Insert;
}

// A query without a cashplace parameter is left alone. For a query whose text is built at run
// time, call this after SetSelectSQL, since the parameter comes with the text.
void SetCashPlace(db::DataSet& ds) {
  if (db::Param* p = ds.FindParam("cashplace")) p->SetAsString(UpperCase(UniMainModule()->POSSetting->CurrentPOS));
}

}  // namespace

TmdlSale* mdlSale() { return webui::GetFormInstance<TmdlSale>(); }

namespace {

// Another session took the bill in a gap of its lock: the waiter leaves it,
// with any dialog open over it, and is told, as a refused opening tells,
// whatever screen he is on by then.
void LeaveTakenOverBill() {
  webui::Session* session = webui::Session::Current();
  if (!session) return;
  // Works on a copy of the form stack, so closing forms in the loop cannot disturb the iteration.
  const std::vector<webui::Form*> stack = session->Stack();
  const auto sale = std::find_if(stack.begin(), stack.end(), [](webui::Form* f) { return dynamic_cast<TmdlSale*>(f); });
  if (sale != stack.end()) {
    // Closes from the top down: with tables, sale and line editor stacked, the editor goes first,
    // then the sale form. The loop needs no end check because the sale form is known to be in the
    // stack.
    for (auto above = stack.rbegin(); *above != *sale; ++above) (*above)->Close();
    (*sale)->Close();
  }
  // The data sets are dropped even when the order screen is not in the stack, so no stale bill
  // stays loaded.
  TUniMainModule& module = *UniMainModule();
  // Pending edits are cancelled rather than posted, because the bill now belongs to the other
  // session. The lines come before their header.
  for (db::DataSet* ds : {&module.DocInside, &module.Doctitle})
    if (Editing(*ds)) ds->Cancel();
  CloseDataSetList({&module.DocInside, &module.Doctitle});
  webui::ShowMessage(GetLangText("billtakenover"));
}

}  // namespace

TmdlSale::TmdlSale() {
  SetName("mdlSale");
  UniMainModule()->OnBillTakenOver = LeaveTakenOverBill;
  OnCreate = [this](webui::Control& sender) { UnimFormCreate(sender); };
  OnDestroy = [this](webui::Control& sender) { UnimFormDestroy(sender); };
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnResize = [this](webui::Form& sender, int width, int height) { UnimFormResize(sender, width, height); };
  OnClose = [this](webui::Form& sender, webui::CloseAction& action) { UnimFormClose(sender, action); };
  OnTitleButtonClick = [this](webui::Form& sender, const webui::TitleButton& button) {
    UnimFormTitleButtonClick(sender, button);
  };
  // The last argument is the buttonId that UnimFormTitleButtonClick switches on; it does not
  // follow the order of the buttons.
  AddTitleButton("", "refresh", 4);
  AddTitleButton("", "arrow_down", 0);
  AddTitleButton("", "organize", 1);
  AddTitleButton("", "arrow_left", 2);
  AddTitleButton("", "arrow_right", 3);

  BillCarousel = AddNamed<webui::Carousel>("BillCarousel");
  BillCarousel->SetAlign(webui::Align::Client);
  UnimCarouselPage1 = BillCarousel->AddPage();
  UnimCarouselPage1->SetName("UnimCarouselPage1");
  // This is the second page in spite of its name, so ShowSalePage reaches it as item 1.
  UnimCarouselPage3 = BillCarousel->AddPage();
  UnimCarouselPage3->SetName("UnimCarouselPage3");
  // The pages must exist by now, because the first two calls add their controls to them.
  DescribeMenuPage();
  DescribeBillPage();
  DescribeBillMenu();
}

void TmdlSale::DescribeMenuPage() {
  TUniMainModule& module = *UniMainModule();
  mgroup = UnimCarouselPage1->AddNamed<webui::NestedList>("mgroup");
  mgroup->SetAlign(webui::Align::Top);
  mgroup->SetHeight(180);
  mgroup->OnLeafClick = [this](webui::NestedList& sender, webui::ListNode& node) { mgroupLeafClick(sender, node); };
  UniScreenMask1 = AddNamed<webui::ScreenMask>("UniScreenMask1");
  UniScreenMask1->SetAttachedControl(mgroup);
  UniScreenMask1->SetTarget(mgroup);

  mDepots = UnimCarouselPage1->AddNamed<webui::ComboBox>("mDepots");
  mDepots->SetAlign(webui::Align::Top);
  mDepots->SetFieldLabel(GetLangText("menusection"));
  mDepots->OnChange = [this](webui::Control& sender) { mDepotsChange(sender); };

  MenuDiv = UnimCarouselPage1->AddNamed<webui::Label>("MenuDiv");
  MenuDiv->SetAlign(webui::Align::Bottom);
  MenuDiv->SetHeight(44);

  PanelMenu = UnimCarouselPage1->AddNamed<webui::Panel>("PanelMenu");
  PanelMenu->SetAlign(webui::Align::Client);
  SearchText = PanelMenu->AddNamed<webui::Edit>("SearchText");
  SearchText->SetAlign(webui::Align::Top);
  SearchText->SetInputType("text");
  SearchText->OnKeyUp = [this](webui::Control& sender, int key, webui::ShiftState shift) {
    SearchTextKeyUp(sender, key, shift);
  };
  SearchText->OnChange = [this](webui::Control& sender) { SearchTextChange(sender); };

  mGrid = PanelMenu->AddNamed<webui::DBListGrid>("mGrid");
  mGrid->SetAlign(webui::Align::Client);
  mGrid->SetDataSource(webui::AdapterFor(module.DSxf_menu));
  // The group field is fixed here, but UnimFormShow decides whether grouping is on, depending on
  // the menu style.
  mGrid->SetGroupField("GROUPTEXT");
  mGrid->SetItemHeight(kItemHeight);
  mGrid->AddColumn("html_text");
  mGrid->AddColumn("html_priceqt").align = webui::TextAlign::Center;
  mGrid->OnClick = [this](webui::Control& sender) { mGridClick(sender); };
}

void TmdlSale::DescribeBillPage() {
  TUniMainModule& module = *UniMainModule();
  BillDiv = UnimCarouselPage3->AddNamed<webui::Label>("BillDiv");
  BillDiv->SetAlign(webui::Align::Bottom);
  BillDiv->SetHeight(23);

  PayFld = UnimCarouselPage3->AddNamed<webui::DBEdit>("PayFld");
  PayFld->SetAlign(webui::Align::Bottom);
  PayFld->SetReadOnly(true);
  PayFld->SetDataSource(webui::AdapterFor(module.dsDoctitle), "PAYTEXT");
  PayFld->Hide();

  UnimContainerPanel2 = UnimCarouselPage3->AddNamed<webui::ContainerPanel>("UnimContainerPanel2");
  UnimContainerPanel2->SetAlign(webui::Align::Bottom);
  UnimContainerPanel2->SetLayout(webui::BoxLayout::HBox);
  DscFld = UnimContainerPanel2->AddNamed<webui::DBEdit>("DscFld");
  DscFld->SetAlign(webui::Align::Left);
  DscFld->SetLabelWidth(15);
  DscFld->SetReadOnly(true);
  DscFld->SetDataSource(webui::AdapterFor(module.dsDoctitle), "INVOICEDISCOUNT");
  TltFld = UnimContainerPanel2->AddNamed<webui::DBEdit>("TltFld");
  TltFld->SetAlign(webui::Align::Client);
  TltFld->SetFlex(1);
  TltFld->SetReadOnly(true);
  TltFld->SetDataSource(webui::AdapterFor(module.dsDoctitle), "SALEAMOUNT");

  bGrid = UnimCarouselPage3->AddNamed<webui::DBListGrid>("bGrid");
  bGrid->SetAlign(webui::Align::Client);
  bGrid->SetStriped(true);
  bGrid->SetItemHeight(kItemHeight);
  bGrid->SetDataSource(webui::AdapterFor(module.dsDocInside));
  bGrid->AddColumn("html_text");
  bGrid->AddColumn("html_priceqt").align = webui::TextAlign::Center;
  bGrid->AddColumn("Html_amount").align = webui::TextAlign::Center;
  bGrid->OnClick = [this](webui::Control& sender) { bGridClick(sender); };
}

// Each item has a position and an id, and they differ: the first item sits at position 0 but has
// id 5. ShowBillMenuItems works by position, so inserting an item in the middle means adjusting
// the indexes there.
void TmdlSale::DescribeBillMenu() {
  Billmenu = AddNamed<webui::BottomMenu>("Billmenu");
  Billmenu->SetCover(true);
  Billmenu->Hide();
  Billmenu->AddItem("billprintservice", 5, "print");
  Billmenu->AddItem("billpayment", 0, "money");
  Billmenu->AddItem("DISCOUNT", 1, "star");
  Billmenu->AddItem("PRINTBEFORE", 2, "print");
  Billmenu->AddItem("Print and Close", 3, "print");
  Billmenu->AddItem("CANCELINVOICE", 4, "trash");
  Billmenu->AddItem("", 6);
  Billmenu->AddItem("BillSum", 10);
  Billmenu->AddItem("DivBill", 7);
  Billmenu->OnItemClick = [this](webui::BottomMenu& sender, const webui::MenuItem& item) {
    BillmenuClick(sender, item);
  };
}

// ---- opening a bill

bool TmdlSale::OpenBill(int GIDkey, int GTable, int GChair) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& header = module.Doctitle;
  // On refusal nothing on this screen has been touched yet, and the caller reports the failure.
  if (!module.OpenBill(GIDkey, GTable, GChair)) return false;

  const bool hasBill = header.Active() && !header.IsEmpty();
  // Without a header row the parameter is set to null, so the key of the previous bill cannot
  // linger in it.
  module.xf_groups.ParamByName("idinvoice").SetValue(hasBill ? header.FieldByName("idkey").Value() : db::Variant{});

  SetCashPlace(module.xf_menu);
  // Clears what the previous bill left behind: the name filter, the chosen category and the view
  // type. Key -1 is also what SelectedDepot returns when nothing is chosen.
  module.xf_menu.SetMacro("WhereSearch", "");
  module.xf_menu.ParamByName("idkey").SetAsInteger(-1);
  module.xf_menu.ParamByName("IDViewType").SetAsInteger(0);
  ReopenDataSetList({&module.xf_menu});

  ShowSalePage(0);
  SetCaption(hasBill ? header.FieldByName("TableName").AsString() : std::string());
  return true;
}

// ---- showing and laying out

void TmdlSale::UnimFormCreate(webui::Control&) { IsTreeReady = false; }

void TmdlSale::UnimFormDestroy(webui::Control&) { TreeClear(mgroup); }

void TmdlSale::UnimFormShow(webui::Control&) {
  // OldMenuStyle picks between two ways to choose a category: a nested list with a flat grid, or a
  // combo box with a grouped grid. IsTreeReady limits the fill to the first showing; DepotFill and
  // TreeFill only add entries, so a second fill would double them.
  TUniMainModule& module = *UniMainModule();
  if (!module.OldMenuStyle) {
    mgroup->Hide();
    mDepots->Show();
    mGrid->SetGrouped(true);
    if (!IsTreeReady) {
      DepotFill(module.DynSQL, "IDKEY", "TEXT");
      // A cash place without categories leaves the combo empty and the menu
      // in its start state.
      if (mDepots->Count() > 0) {
        mDepots->SetItemIndex(0);
        module.xf_menu.Close();
        ReopenMenu(SelectedDepot(), 1);
      }
      IsTreeReady = true;
    }
  } else {
    mDepots->Hide();
    mGrid->SetGrouped(false);
    if (!IsTreeReady) {
      TreeFill(mgroup, module.DynSQL, "IDKEY", "IDPAREN", "TEXT", nullptr);
      IsTreeReady = true;
    }
  }
  // A form 480 wide and 800 high gets 0, the upright layout; a square one counts as lying. This
  // goes before the column widths because it moves and resizes the category list.
  RotateScreen(Height() > Width() ? 0 : 1);
  SetHeight(Height() - 1);

  SearchText->SetFieldLabel(GetLangText("Search"));
  mGrid->Column(0).title = GetLangText("text");
  mGrid->Column(1).title = GetLangText("saleprice");
  SetMenuColumnWidths(0.70, 0.25);
  bGrid->Column(0).title = GetLangText("text");
  bGrid->Column(1).title = GetLangText("saleprice");
  bGrid->Column(2).title = GetLangText("SALEAMOUNT");
  SetBillColumnWidths();

  PayFld->SetFieldLabel("");
  DscFld->SetFieldLabel(GetLangText("%"));
  TltFld->SetFieldLabel(GetLangText("saleamount"));
  ShowBillMenuItems();
  PayFld->Show();
  DscFld->Show();
  SearchText->SetText("");
}

void TmdlSale::ShowBillMenuItems() {
  // Indexed by menu position. The null at position 4 skips an item that is hidden just below and
  // needs no caption.
  const char* keys[] = {"billprintservice", "billpayment", "DISCOUNT", "PRINTBEFORE", nullptr, "CANCELINVOICE"};
  for (int i = 0; i < 6; ++i)
    if (keys[i]) Billmenu->Item(i).caption = GetLangText(keys[i]);
  // Positions, not ids: these are "Print and Close", the item without a caption, "BillSum" and
  // "DivBill".
  for (int hidden : {4, 6, 7, 8}) Billmenu->SetItemVisible(hidden, false);
  Billmenu->SetItemVisible(1, true);
}

void TmdlSale::SetMenuColumnWidths(double text, double price) {
  const int width = mGrid->Width();
  mGrid->Column(0).width = service::ShareOf(width, text);
  mGrid->Column(1).width = service::ShareOf(width, price);
  mGrid->ColumnsChanged();
}

void TmdlSale::SetBillColumnWidths() {
  const int width = bGrid->Width();
  const double shares[] = {0.60, 0.20, 0.20};
  for (int i = 0; i < 3; ++i) bGrid->Column(i).width = service::ShareOf(width, shares[i]);
  bGrid->ColumnsChanged();
}

// Nonzero means a lying screen: categories take 40 percent of the width on the left and the grid
// shows its titles. Zero puts them on top with 40 percent of the height, 320 of 800, and drops the
// titles to leave room for rows.
void TmdlSale::RotateScreen(int HV) {
  if (HV != 0) {
    mgroup->SetAlign(webui::Align::Left);
    mgroup->SetWidth(service::ShareOf(Width(), 0.40));
    mGrid->SetShowTitles(true);
  } else {
    mgroup->SetAlign(webui::Align::Top);
    mgroup->SetHeight(service::ShareOf(Height(), 0.40));
    mGrid->SetShowTitles(false);
  }
}

void TmdlSale::UnimFormResize(webui::Form&, int, int) {
  RotateScreen(Height() > Width() ? 0 : 1);
  SetMenuColumnWidths(0.68, 0.18);
  SetBillColumnWidths();
}

// Going to the menu page also hides the bill menu, which acts on the bill; going to the bill page
// leaves it as it is. Other indexes are ignored.
void TmdlSale::ShowSalePage(int AIdx) {
  if (AIdx == 0) {
    HideBillMenu();
    BillCarousel->SetActiveItem(0);
  } else if (AIdx == 1) {
    BillCarousel->SetActiveItem(1);
  }
}

void TmdlSale::HideBillMenu() { Billmenu->Hide(); }

void TmdlSale::UnimFormTitleButtonClick(webui::Form&, const webui::TitleButton& Button) {
  // The cases are the ids given to AddTitleButton in the constructor.
  switch (Button.buttonId) {
    case 4:
      mGrid->CollapseAllGroups();
      break;
    case 1:
      Billmenu->Show();
      break;
    case 2:
      ShowSalePage(0);
      break;
    case 3:
      ShowSalePage(1);
      break;
    default:
      break;
  }
}

void TmdlSale::UnimFormClose(webui::Form&, webui::CloseAction&) {
  TUniMainModule& module = *UniMainModule();
  // The key comes from the header while it is open with a row; otherwise the module's
  // CurrentBillKey stands in for it. The tables are updated before their page is shown, so the
  // waiter returns to current data.
  const bool hasBill = module.Doctitle.Active() && !module.Doctitle.IsEmpty();
  module.LockRecord(hasBill ? module.Doctitle.FieldByName("IDKey").AsInteger() : TUniMainModule::CurrentBillKey, true);
  mdlTables()->UpdateTables();
  mdlTables()->ShowPage();
}

// ---- categories

void TmdlSale::DepotFill(db::DataSet& ADataset, const std::string& FieldID, const std::string& FieldText) {
  // The data set is a general one lent by the caller: it is closed before its SQL is replaced and
  // closed again after reading. Entries are added to the combo without clearing it.
  ADataset.Close();
  ADataset.SetSelectSQL(std::string(kCategoryColumns) + kTopLevel + kNotHiddenHere);
  SetCashPlace(ADataset);
  ReopenDataSetList({&ADataset});
  if (ADataset.Active())
    for (ADataset.First(); !ADataset.Eof(); ADataset.Next())
      mDepots->AddItem(ADataset.FieldByName(FieldText).AsString(), ADataset.FieldByName(FieldID).AsInt64());
  ADataset.Close();
}

// Loads one level of categories, then calls itself for each node of that level; a null ANode means
// the top level. A node without children ends its branch. Every node costs one query, so a large
// tree makes the first showing slower.
void TmdlSale::TreeFill(webui::NestedList* ATreeView, db::DataSet& ADataset, const std::string& FieldID,
                        const std::string& FieldParent, const std::string& FieldText, webui::ListNode* ANode) {
  ADataset.Close();
  ADataset.SetSelectSQL(std::string(kCategoryColumns) + (ANode ? kChildren : kTopLevel) + kNotHiddenHere);
  SetCashPlace(ADataset);
  // Only the children query has this parameter; the top-level query takes none but the cash place.
  if (ANode)
    if (db::Param* key = ADataset.FindParam("idkey")) key->SetAsInt64(ANode->data);
  ReopenDataSetList({&ADataset});
  if (ADataset.Active())
    for (ADataset.First(); !ADataset.Eof(); ADataset.Next())
      ATreeView->AddNode(ANode, ADataset.FieldByName(FieldText).AsString(), ADataset.FieldByName(FieldID).AsInt64());
  // The level is read to its end and closed before going deeper, because every level reuses this
  // one data set and would otherwise lose its place.
  ADataset.Close();

  // Gathers the nodes just added, so that the recursion no longer depends on the data set.
  std::vector<webui::ListNode*> level;
  if (ANode) {
    for (const auto& child : ANode->children) level.push_back(child.get());
  } else {
    for (const auto& root : ATreeView->Roots()) level.push_back(root.get());
  }
  // Going backwards changes only the order of the queries. With roots 5 and 9 the branch of 9
  // loads first, yet each child is still added under its own parent.
  for (auto it = level.rbegin(); it != level.rend(); ++it)
    TreeFill(ATreeView, ADataset, FieldID, FieldParent, FieldText, *it);
}

// The ids live in the nodes themselves, so clearing the nodes frees them.
void TmdlSale::TreeClear(webui::NestedList* ATreeView) { ATreeView->Clear(); }

int TmdlSale::SelectedDepot() const {
  const int index = mDepots->ItemIndex();
  return index < 0 ? -1 : static_cast<int>(mDepots->ItemData(index));
}

// Choosing a category always drops a name filter left by a search. The combo box passes view type
// 1 and the nested list 0, while searches use 2.
void TmdlSale::ReopenMenu(int categoryKey, int viewType) {
  db::DataSet& menu = UniMainModule()->xf_menu;
  menu.Close();
  SetCashPlace(menu);
  menu.SetMacro("WhereSearch", "");
  menu.ParamByName("idkey").SetAsInteger(categoryKey);
  menu.ParamByName("IDViewType").SetAsInteger(viewType);
  ReopenDataSetList({&menu});
}

void TmdlSale::mDepotsChange(webui::Control&) { ReopenMenu(SelectedDepot(), 1); }

void TmdlSale::mgroupLeafClick(webui::NestedList&, webui::ListNode& Node) {
  ReopenMenu(static_cast<int>(Node.data), 0);
}

// ---- name search

void TmdlSale::SearchTextKeyUp(webui::Control&, int Key, webui::ShiftState) {
  const std::string text = rtl::Trim(SearchText->Text());
  // Counts after trimming, so " ab " has two characters and Enter does nothing.
  if (Key != kEnter || rtl::CharCount(text) < 3) return;
  // In the new style this call does the whole search. In the old style it only moves the focus to
  // the grid, and the search follows below.
  mlistupdate(SearchText->Text());
  if (!UniMainModule()->OldMenuStyle) return;
  db::DataSet& menu = UniMainModule()->xf_menu;
  menu.Close();
  menu.ParamByName("IDViewType").SetAsInteger(2);
  menu.SetMacro("WhereSearch", kSearchCondition);
  menu.ParamByName("aname").SetAsString(text);
  ReopenDataSetList({&menu});
  // Emptying the box leads at most to mlistupdate(""), which does not touch the menu in the old
  // style, so the results stay on screen.
  SearchText->SetText("");
}

// Searches by name, or with a shorter text goes back to the unfiltered view. The idkey parameter
// is not changed, so clearing the search returns to the category chosen last.
bool TmdlSale::mlistupdate(const std::string& str) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& menu = module.xf_menu;
  if (!module.OldMenuStyle) {
    const std::string text = rtl::Trim(str);
    // Active has to be read before the Close below, after which it would be false.
    const bool search = rtl::CharCount(text) >= 3 && menu.Active();
    menu.Close();
    menu.ParamByName("IDViewType").SetAsInteger(search ? 2 : 1);
    menu.SetMacro("WhereSearch", search ? kSearchCondition : "");
    if (search) menu.ParamByName("aname").SetAsString(text);
    ReopenDataSetList({&menu});
  }
  mGrid->SetFocus();
  return true;
}

// Only an emptied or blank box acts at once; typed text waits for Enter in SearchTextKeyUp.
void TmdlSale::SearchTextChange(webui::Control&) {
  if (rtl::IsBlank(SearchText->Text())) mlistupdate("");
}

// ---- lines

void TmdlSale::mGridClick(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& menu = module.xf_menu;
  if (!menu.Active() || menu.IsEmpty() || menu.FieldByName("IDKey").IsNull()) return;
  // A value of -1 blocks the item from being ordered; null or another number lets it through.
  const db::Field& stop = menu.FieldByName("xf_Stop");
  if (!stop.IsNull() && stop.AsInteger() == -1) return;
  // The key is copied now because posting the line may make the menu be read again and move its
  // current row.
  const db::Variant item = menu.FieldByName("IDKey").Value();

  TUnimBillrow* editor = UnimBillrow();
  // A new line has nothing to cancel yet. bGridClick shows the button again, so each path sets it
  // before opening the editor.
  editor->UnimBitBtn3->Hide();
  module.DocInside.Append();
  FillBillLine(module.DocInside, menu);
  // With the dialog on, the waiter confirms quantity and note in the editor. With it off, the line
  // is posted at once as FillBillLine left it, one tap for one portion by default.
  if (module.POSSetting->ShowDialog) {
    editor->ShowModal();
  } else if (Editing(module.DocInside)) {
    module.DocInside.Post();
  }
  // Only the tapped item's row can have changed (its quantity in the bill),
  // and a posted line has read it again already.
  if (menu.Active() && !menu.IsEmpty() && db::SameValue(menu.FieldByName("IDKEY").Value(), item)) return;
  // Reached only when the menu is closed, empty or on another row; reading it again and locating
  // the key puts the waiter back on the tapped item.
  ReopenDataSetList({&menu});
  if (menu.Active()) menu.Locate("IDKEY", item);
}

// Turns a menu row into a bill line. The field copy comes first, so the assignments after it win
// over copied values. The line is left unposted for the caller.
void TmdlSale::FillBillLine(db::DataSet& line, db::DataSet& item) {
  const db::Field& stop = item.FieldByName("xf_Stop");
  if (!stop.IsNull() && stop.AsInteger() == -1) {
    // Cancelling takes the line out of insert mode, so a caller that tests Editing before Post
    // saves nothing.
    if (Editing(line)) line.Cancel();
    return;
  }
  if (!Editing(line)) line.Append();
  CopyFieldValues(item, line, "IDKEY", false);

  // The bill header is reached through the line's master link. With no master, or a closed one,
  // Isgo becomes null.
  db::DataSource* master = line.GetDataSource();
  db::DataSet* header = master ? master->GetDataSet() : nullptr;
  line.FieldByName("Isgo").SetValue(header && header->Active() ? header->FieldByName("IDSave").Value() : db::Variant{});
  line.FieldByName("IDScheme").SetAsInteger(0);
  line.FieldByName("QuantityBack").SetAsInteger(0);
  line.FieldByName("IDSCALE").SetValue(item.FieldByName("IDSCALE").Value());
  // All three prices start out equal to the menu price.
  for (const char* price : {"SALEPRICE", "SALEPRICEEXPECT", "SALEPRICEDOC"})
    line.FieldByName(price).SetValue(item.FieldByName("SALEPRICE").Value());
  // Runs after the prices are set, so an item without a price gives a line at 0 rather than null.
  for (const char* name : {"CostPrice", "SalePrice"})
    if (line.FieldByName(name).IsNull()) line.FieldByName(name).SetAsInteger(0);
  for (const char* name : {"QUANTITYFACTOR", "QUANTITYBOX", "QUANTITY"}) {
    db::Field& quantity = line.FieldByName(name);
    // Null, 0 and negative values become 1, while a fraction such as 0.5 is kept.
    if (quantity.IsNull() || quantity.AsDecimal() <= 0) quantity.SetAsInteger(1);
  }
  const db::Field& discount = line.FieldByName("SalePriceDiscount");
  // Only a discount above zero marks the line; null and 0 leave CCOL2 as copied.
  if (!discount.IsNull() && discount.AsDecimal() > 0) line.FieldByName("CCOL2").SetAsString("lock");
}

void TmdlSale::bGridClick(webui::Control&) {
  // While the bill menu is open, a tap on the grid only closes it, so a line is not opened by
  // accident.
  if (Billmenu->Visible()) {
    HideBillMenu();
    return;
  }
  db::DataSet& lines = UniMainModule()->DocInside;
  if (!lines.Active() || lines.IsEmpty() || lines.FieldByName("idkey").IsNull()) return;
  const db::Field& sent = lines.FieldByName("xf_print");
  // Only a line whose xf_print is exactly 0 can be edited; null and any other value end here.
  if (sent.IsNull() || sent.AsInteger() != 0) return;
  TUnimBillrow* editor = UnimBillrow();
  // An existing line can be cancelled, so the button that mGridClick hides is brought back.
  editor->UnimBitBtn3->Show();
  editor->ShowModal();
}
