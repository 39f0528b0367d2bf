// The line dialog of a goods receipt: the item's name and barcode, its cost
// price, sale price and quantity; checks them and saves, cancels or deletes
// the line that the receipt screen has prepared.
#pragma once

#include "platform/webui/Button.h"
#include "platform/webui/Containers.h"
#include "platform/webui/DataControls.h"
#include "platform/db/Variant.h"
#include "platform/webui/Form.h"

class TfrmInv01DataEdit : public webui::Form {
 public:
  TfrmInv01DataEdit();

  void UnimFormCreate(webui::Control& sender);
  void UnimFormShow(webui::Control& sender);
  void UnimBitBtn1Click(webui::Control& sender);
  void UnimBitBtn2Click(webui::Control& sender);
  void UnimBitBtn3Click(webui::Control& sender);

  webui::FieldSet* UnimFieldSet1;
  webui::DBEdit* UnimDBEdit1;
  webui::DBEdit* UnimDBEdit2;
  webui::DBNumberEdit* UnimDBNumberEdit1;
  webui::DBNumberEdit* UnimDBNumberEdit3;
  webui::DBNumberEdit* UnimDBNumberEdit2;
  webui::ContainerPanel* UnimContainerPanel1;
  webui::Button* UnimBitBtn3;
  webui::Button* UnimBitBtn1;
  webui::Button* UnimBitBtn2;

 private:
  webui::DBEdit* AddText(const char* name, const char* field);
  webui::DBNumberEdit* AddNumber(const char* name, const char* field);
  webui::Button* AddButton(const char* name, const char* ui);
  void CancelPending();
  webui::DBNumberEdit* EditorOf(const std::string& field) const;
};

TfrmInv01DataEdit* frmInv01DataEdit();

// Which entry of a receipt line fails its check, in the order they are checked.
enum class ReceiptLineCheck { Ok, CostPrice, SalePrice, Quantity };

// Cost price present and above 0, sale price present and not below 0,
// quantity present and above 0.
ReceiptLineCheck CheckReceiptLine(const db::Variant& costPrice, const db::Variant& salePrice,
                                  const db::Variant& quantity);
