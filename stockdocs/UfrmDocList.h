// The header dialog of a new stock document: date, depot or depots, the
// supplier of a receipt and a note, edited in the record that the document
// list has appended; saved or cancelled here.
#pragma once

#include "platform/webui/Button.h"
#include "platform/webui/Containers.h"
#include "platform/webui/DataControls.h"
#include "platform/webui/Form.h"

namespace db {
class DataSet;
class DataSource;
class Field;
}  // namespace db

class TfrmDocList : public webui::Form {
 public:
  TfrmDocList();

  int DocType() const { return FDocType; }
  // Shows the field set of the kind, hides the others.
  void SetDocType(int value);
  db::DataSet* GetFBDataSet();
  db::DataSource* GetFBDSDataSet();

  void UnimFormShow(webui::Control& sender);
  void UnimBitBtn1Click(webui::Control& sender);
  void UnimBitBtn2Click(webui::Control& sender);

  webui::FieldSet* FldSet_0;
  webui::DBDatePicker* FldSet_0_Date;
  webui::DBLookupBox* FldSet_0_Depot;
  webui::DBMemo* FldSet_0_description;
  webui::FieldSet* FldSet_1;
  webui::DBDatePicker* FldSet_1_date;
  webui::DBLookupBox* FldSet_1_depotin;
  webui::DBLookupBox* FldSet_1_depotout;
  webui::DBMemo* FldSet_1_description;
  webui::FieldSet* FldSet_2;
  webui::DBDatePicker* FldSet_2_Date;
  webui::DBLookupBox* FldSet_2_Depot;
  webui::DBMemo* FldSet_2_Description;
  webui::FieldSet* FldSet_4;
  webui::DBDatePicker* FldSet_4_Date;
  webui::DBLookupBox* FldSet_4_depot;
  webui::DBLookupBox* FldSet_4_Supplier;
  webui::DBMemo* FldSet_4_Description;
  webui::ContainerPanel* UnimContainerPanel1;
  webui::Button* UnimBitBtn3;
  webui::Button* UnimBitBtn1;
  webui::Button* UnimBitBtn2;

 private:
  webui::FieldSet* AddFieldSet(const char* name);
  webui::DBDatePicker* AddDate(webui::FieldSet* set, const char* name, db::DataSource& source);
  webui::DBLookupBox* AddLookup(webui::FieldSet* set, const char* name, db::DataSource& source, const char* field,
                                db::DataSource& list);
  webui::DBMemo* AddMemo(webui::FieldSet* set, const char* name, db::DataSource& source, int height);
  webui::Button* AddButton(const char* name, const char* ui);
  // A record still being edited when the dialog closes without saving is
  // discarded, never left pending for the list's next post.
  void CancelPending();
  static bool IsListedDepot(const db::Field& depot, const std::string& field);

  int FDocType = -1;
};

TfrmDocList* frmDocList();
