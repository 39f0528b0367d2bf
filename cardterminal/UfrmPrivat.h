// The card payment screen: the waiter pays the open bill on up to two bank
// card terminals. The opener puts the bill header into edit, fills the
// amount of each terminal and hides the panel of a terminal without one; a
// pay button runs the purchase through the session's card terminal client,
// whose progress and errors show in the status line and the log, with a stop
// button while the purchase runs. The terminal's result text and the amount
// go into the bill header.
#pragma once

#include <string>

#include "platform/webui/Button.h"
#include "platform/webui/Containers.h"
#include "platform/webui/DataControls.h"
#include "platform/webui/Display.h"
#include "platform/webui/Edits.h"
#include "platform/webui/Form.h"

class TUniMainModule;

class TfrmPrivat : public webui::Form {
 public:
  TfrmPrivat();
  ~TfrmPrivat() override;

  void UnimFormCreate(webui::Control& Sender);
  void UnimFormShow(webui::Control& Sender);
  void UnimBitBtn1Click(webui::Control& Sender);
  void UnimBitBtn2Click(webui::Control& Sender);
  void UnimBitBtn4Click(webui::Control& Sender);
  void UnimBitBtn5Click(webui::Control& Sender);
  // The client's events while a purchase runs.
  void PosProgressEvent(int Idx, int Max, const std::string& Title, const std::string& Mess);
  void PosErrorEvent(const std::string& ErrTitle, const std::string& ErrMess, bool ErrShow);
  // Closing the error's message box has nothing to do.
  static void PosMessageClosed();

  webui::ContainerPanel* BankPanels;  // holds the two terminal panels
  webui::FieldSet* BankP1;
  webui::NumberEdit* CalcPay1;
  webui::DBNumberEdit* UnimDBNumberEdit1;
  webui::Button* UnimBitBtn1;
  webui::FieldSet* BankP2;
  webui::NumberEdit* CalcPay2;
  webui::DBNumberEdit* UnimDBNumberEdit2;
  webui::Button* UnimBitBtn2;
  webui::Panel* LogPanel;
  webui::Button* UnimBitBtn5;
  webui::Label* TitleLabel;
  webui::Memo* TitleMemo;
  webui::ContainerPanel* UnimContainerPanel1;
  webui::Button* UnimBitBtn3;
  webui::Button* UnimBitBtn4;

 private:
  struct Terminal {
    int number;
    webui::NumberEdit* toPay;
    const char* paidField;
    const char* textField;
  };
  webui::FieldSet* AddTerminal(int number, webui::NumberEdit*& toPay, webui::DBNumberEdit*& paid, webui::Button*& pay);
  void Pay(const Terminal& terminal, int merchant);
  bool Purchase(TUniMainModule& module, int number, int merchant, double amount, std::string& result,
                std::string& noted);
  void HookClient(bool on);
  void PlaceLog(int width, int height);
  bool Hooked() const;
  bool purchasing_ = false;  // from the pay button's tap to the purchase's end
};

// The session's card payment screen, created anew after every close.
TfrmPrivat* frmPrivat();
