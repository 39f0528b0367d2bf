// The discount card dialog: find a card by number, name or phone, pick it and
// save it into the open bill's header; the discount statement then computes
// the card's discount for the bill.
#pragma once

#include "platform/webui/Button.h"
#include "platform/webui/Containers.h"
#include "platform/webui/DataControls.h"
#include "platform/webui/Form.h"
#include "platform/webui/ListGrid.h"

class TBillDiscount : public webui::Form {
 public:
  TBillDiscount();
  void UnimFormShow(webui::Control& Sender);
  void SearchTextKeyUp(webui::Control& Sender, int Key, webui::ShiftState Shift);
  void UnimDBGrid1Click(webui::Control& Sender);
  void UnimBitBtn1Click(webui::Control& Sender);
  void UnimBitBtn2Click(webui::Control& Sender);

  webui::FieldSet* UnimFieldSet1;
  webui::DBEdit* UnimDBEdit1;
  webui::DBNumberEdit* UnimDBNumberEdit1;
  webui::ContainerPanel* UnimContainerPanel1;
  webui::Button* UnimBitBtn1;
  webui::Button* UnimBitBtn2;
  webui::Panel* UnimPanel1;
  webui::Edit* SearchText;
  webui::DBListGrid* UnimDBGrid1;
};

TBillDiscount* BillDiscount();
