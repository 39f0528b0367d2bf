// The seat picker: the seats of one table, -1 standing for the table as a
// whole; shown modally by the tables screen.
#pragma once

#include "platform/webui/Button.h"
#include "platform/webui/Containers.h"
#include "platform/webui/Form.h"
#include "platform/webui/ListGrid.h"

class TmdlChiar : public webui::Form {
 public:
  TmdlChiar();
  void UnimFormShow(webui::Control& Sender);
  void UnimFormResize(webui::Form& Sender, int width, int height);

  webui::DBListGrid* UnimDBGrid1;
  webui::ContainerPanel* UnimContainerPanel1;
  webui::Button* UnimBitBtn1;
  webui::Button* UnimBitBtn2;

 private:
  void FitColumn();
};

TmdlChiar* mdlChiar();
