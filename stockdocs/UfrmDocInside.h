// The line dialog of an inventory count, transfer or write-off: the item's
// name, barcode and price for reading, the quantity to type; saves, cancels
// or deletes the line that the search frame has prepared.
#pragma once

#include "platform/webui/Button.h"
#include "platform/webui/Containers.h"
#include "platform/webui/DataControls.h"
#include "platform/webui/Form.h"

namespace db {
class DataSet;
class DataSource;
}  // namespace db

// The form holds no copy of the line: its editors work directly on the records of the main module,
// so the right record must be open and in Edit or Insert state before the dialog can save.
class TfrmDocInside : public webui::Form {
 public:
  TfrmDocInside();

  int DocType() const { return FDocType; }
  // Shows the field set of the kind, hides the others.
  void SetDocType(int value);
  // The single record being edited, chosen by the current kind; the code treats null as a kind
  // without one.
  db::DataSet* GetFBDataSet();
  // The list of the document's lines, reopened after a deletion.
  db::DataSet* GetListData();

  void UnimFormCreate(webui::Control& sender);
  void UnimFormShow(webui::Control& sender);
  void UnimBitBtn1Click(webui::Control& sender);
  void UnimBitBtn2Click(webui::Control& sender);
  void UnimBitBtn3Click(webui::Control& sender);
  // Attached to the quantity editors of all four sets.
  void FldSet_2_quantityKeyUp(webui::Control& sender, int key, webui::ShiftState shift);

  webui::FieldSet* FldSet_0;
  webui::DBEdit* FldSet_0_text;
  webui::DBEdit* FldSet_0_barcode;
  webui::DBNumberEdit* FldSet_0_saleprice;
  webui::DBNumberEdit* FldSet_0_quantity;
  webui::FieldSet* FldSet_1;
  webui::DBEdit* FldSet_1_text;
  webui::DBEdit* FldSet_1_barcode;
  webui::DBNumberEdit* FldSet_1_saleprice;
  webui::DBNumberEdit* FldSet_1_Quantity;
  webui::FieldSet* FldSet_2;
  webui::DBEdit* FldSet_2_text;
  webui::DBEdit* FldSet_2_barcode;
  webui::DBNumberEdit* FldSet_2_saleprice;
  webui::DBNumberEdit* FldSet_2_quantity;
  webui::FieldSet* FldSet_4;
  webui::DBEdit* FldSet_4_text;
  webui::DBEdit* FldSet_4_barcode;
  // Has no counterpart in the other sets and so is missing from LineEditors.
  webui::DBNumberEdit* FldSet_4_costrice;
  webui::DBNumberEdit* FldSet_4_saleprice;
  webui::DBNumberEdit* FldSet_4_quantity;
  webui::ContainerPanel* UnimContainerPanel1;
  webui::Button* UnimBitBtn3;
  webui::Button* UnimBitBtn1;
  webui::Button* UnimBitBtn2;

 private:
  // The four editors that each field set has, so that labelling, focus and checks need no branch
  // per kind. All are null for a kind without a set.
  struct LineEditors {
    webui::DBEdit* text;
    webui::DBEdit* barcode;
    webui::DBNumberEdit* saleprice;
    webui::DBNumberEdit* quantity;
  };
  webui::FieldSet* AddFieldSet(const char* name);
  webui::DBEdit* AddText(webui::FieldSet* set, const char* name, db::DataSource& source, const char* field);
  webui::DBNumberEdit* AddNumber(webui::FieldSet* set, const char* name, db::DataSource& source, const char* field,
                                 bool readOnly);
  webui::Button* AddButton(const char* name, const char* ui);
  LineEditors EditorsOf(int docType) const;
  void CancelPending();
  // Shows the message and puts the focus in the field; a null field gives the message alone.
  void Refuse(webui::DBNumberEdit* field, const std::string& message);

  // Matches no kind, so no editors are found until SetDocType is called.
  int FDocType = -1;
};

TfrmDocInside* frmDocInside();
