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

class TfrmPrivat;

// Fills the card payment screen's panel of a terminal (1 or 2) for the open
// bill: its amount is the sum of the bill's lines whose item colour is in the
// comma list (BankSQL). A bill without such a line gets amount 0 and the
// panel hidden. True when the panel is shown.
bool ShowTerminalAmount(TfrmPrivat& screen, int terminal, const std::string& colours);
// The terminal takes no part in this payment: amount 0, panel hidden.
void HideTerminal(TfrmPrivat& screen, int terminal);
