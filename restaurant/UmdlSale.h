// The order screen: the menu of the terminal's cash place by category, a
// name search, the bill's lines with its discount and total, the line editor
// for lines not yet sent to the kitchen and the bill menu. All bill data lives
// in the session data module; the screen holds none of it.
#pragma once

#include <string>

#include "platform/db/DataSet.h"
#include "platform/webui/BottomMenu.h"
#include "platform/webui/Choices.h"
#include "platform/webui/Containers.h"
#include "platform/webui/DataControls.h"
#include "platform/webui/Display.h"
#include "platform/webui/Edits.h"
#include "platform/webui/Form.h"
#include "platform/webui/ListGrid.h"
#include "platform/webui/NestedList.h"

class TmdlSale : public webui::Form {
 public:
  TmdlSale();

  // Opens a bill (BillOfTableSeat: the open bill of table and seat, created
  // when there is none; otherwise the key of an existing bill). False when
  // the bill could not be opened (another session created or took it in the
  // meantime); the screen is then left as it was.
  bool OpenBill(int GIDkey, int GTable, int GChair);
  void RotateScreen(int HV);
  void DepotFill(db::DataSet& ADataset, const std::string& FieldID, const std::string& FieldText);
  void TreeFill(webui::NestedList* ATreeView, db::DataSet& ADataset, const std::string& FieldID,
                const std::string& FieldParent, const std::string& FieldText, webui::ListNode* ANode);
  void TreeClear(webui::NestedList* ATreeView);
  bool mlistupdate(const std::string& str);
  void ShowSalePage(int AIdx);
  void HideBillMenu();
  static void FillBillLine(db::DataSet& line, db::DataSet& item);

  // Bill menu actions.
  bool SaveBill(int saveType);
  void CancelBillAnswer(webui::Control* Sender, int AResult);

  // Event handlers.
  void UnimFormCreate(webui::Control& Sender);
  void UnimFormDestroy(webui::Control& Sender);
  void UnimFormShow(webui::Control& Sender);
  void UnimFormResize(webui::Form& Sender, int width, int height);
  void UnimFormClose(webui::Form& Sender, webui::CloseAction& Action);
  void UnimFormTitleButtonClick(webui::Form& Sender, const webui::TitleButton& Button);
  void mDepotsChange(webui::Control& Sender);
  void mgroupLeafClick(webui::NestedList& Sender, webui::ListNode& Node);
  void SearchTextKeyUp(webui::Control& Sender, int Key, webui::ShiftState Shift);
  void SearchTextChange(webui::Control& Sender);
  void mGridClick(webui::Control& Sender);
  void bGridClick(webui::Control& Sender);
  void BillmenuClick(webui::BottomMenu& Sender, const webui::MenuItem& Item);

  bool IsTreeReady = false;

  webui::Carousel* BillCarousel;
  webui::CarouselPage* UnimCarouselPage1;
  webui::CarouselPage* UnimCarouselPage3;
  webui::NestedList* mgroup;
  webui::ScreenMask* UniScreenMask1;
  webui::ComboBox* mDepots;
  webui::Panel* PanelMenu;
  webui::Edit* SearchText;
  webui::DBListGrid* mGrid;
  webui::Label* MenuDiv;
  webui::Label* BillDiv;
  webui::DBListGrid* bGrid;
  webui::DBEdit* PayFld;
  webui::ContainerPanel* UnimContainerPanel2;
  webui::DBEdit* DscFld;
  webui::DBEdit* TltFld;
  webui::BottomMenu* Billmenu;

 private:
  void DescribeMenuPage();
  void DescribeBillPage();
  void DescribeBillMenu();
  void ReopenMenu(int categoryKey, int viewType);
  void SetMenuColumnWidths(double text, double price);
  void SetBillColumnWidths();
  void ShowBillMenuItems();
  int SelectedDepot() const;

  // Bill menu actions (the bill menu's own source file).
  void SendToKitchen();
  void TakePayment();
  void GiveDiscount();
  void PrintPreBill();
  void CancelBill();
};

TmdlSale* mdlSale();
