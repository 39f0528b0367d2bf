// The bill line editor: quantity and note of the current line of DocInside,
// or the cancellation of the line with a reason. Shown modally by the order
// screen; closes with 1 after a save or a cancelled line, 2 after cancel.
#pragma once

#include "platform/webui/Button.h"
#include "platform/webui/Containers.h"
#include "platform/webui/DataControls.h"
#include "platform/webui/Form.h"

class TUnimBillrow : public webui::Form {
 public:
  TUnimBillrow();
  void UnimFormCreate(webui::Control& Sender);
  void UnimFormShow(webui::Control& Sender);
  void UnimFormReady(webui::Control& Sender);
  void UnimBitBtn1Click(webui::Control& Sender);
  void UnimBitBtn2Click(webui::Control& Sender);
  void UnimBitBtn3Click(webui::Control& Sender);

  webui::FieldSet* UnimFieldSet1;
  webui::DBEdit* UnimDBEdit2;
  webui::DBNumberEdit* UnimDBNumberEdit1;
  webui::DBNumberEdit* UnimDBNumberEdit2;
  webui::DBMemo* UnimDBMemo1;
  webui::ContainerPanel* UnimContainerPanel1;
  webui::Button* UnimBitBtn3;
  webui::Button* UnimBitBtn1;
  webui::Button* UnimBitBtn2;
};

TUnimBillrow* UnimBillrow();
