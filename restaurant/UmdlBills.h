// The open bills of the terminal's current cash shift, one row per bill; a
// tap opens the bill on the order screen when no other session holds it.
#pragma once

#include "platform/webui/Form.h"
#include "platform/webui/ListGrid.h"

class TmdlBills : public webui::Form {
 public:
  TmdlBills();
  void UnimFormShow(webui::Control& Sender);
  void UnimFormResize(webui::Form& Sender, int width, int height);
  void GridBillsClick(webui::Control& Sender);

  webui::DBGrid* GridBills;

 private:
  void FitColumns();
};

TmdlBills* mdlBills();
