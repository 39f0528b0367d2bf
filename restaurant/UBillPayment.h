// The payment dialog: records how the open bill is paid, in cash with the
// amount handed over and the change, or by credit card. It writes the payment
// fields of the bill header; it neither prints nor closes the bill.
#pragma once

#include "platform/webui/Button.h"
#include "platform/webui/Containers.h"
#include "platform/webui/DataControls.h"
#include "platform/webui/Display.h"
#include "platform/webui/Form.h"

class TBillPayment : public webui::Form {
 public:
  TBillPayment();
  void UnimFormShow(webui::Control& Sender);
  void UnimBitBtn1Click(webui::Control& Sender);
  void UnimBitBtn2Click(webui::Control& Sender);
  void UnimBitBtn3Click(webui::Control& Sender);
  void UnimBitBtn4Click(webui::Control& Sender);
  void UnimDBNumberEdit1Change(webui::Control& Sender);

  webui::Label* UnimLabel1;
  webui::FieldSet* UnimFieldSet1;
  webui::DBNumberEdit* UnimDBNumberEdit3;
  webui::DBNumberEdit* UnimDBNumberEdit1;
  webui::DBNumberEdit* UnimDBNumberEdit2;
  webui::Panel* UnimPanel1;
  webui::ContainerPanel* UnimContainerPanel1;
  webui::Button* UnimBitBtn1;
  webui::Button* UnimBitBtn2;
  webui::ContainerPanel* UnimContainerPanel2;
  webui::Button* UnimBitBtn3;
  webui::Button* UnimBitBtn4;

 private:
  void ShowCashLayout(bool cash);
  webui::ContainerPanel* AddButtonRow(const char* name, int topMargin);
};

TBillPayment* BillPayment();

// Shown where the card terminal payment would open while this installation
// has no card payment screen.
inline constexpr const char* kCardScreenMissing = "Card terminal payment is not available on this server";
