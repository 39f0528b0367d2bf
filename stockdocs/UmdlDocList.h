// The document list: the stock documents of one kind for one date. A clerk
// opens a document from the list or creates one through the header dialog.
#pragma once

#include "platform/webui/Display.h"
#include "platform/webui/Edits.h"
#include "platform/webui/Form.h"
#include "platform/webui/ListGrid.h"

namespace db {
class DataSet;
class DataSource;
}  // namespace db

class TmdlDocList : public webui::Form {
 public:
  TmdlDocList();

  int DocType() const { return FDocType; }
  // Shows the kind's columns and its documents of today.
  void SetDocType(int value);
  db::DataSet* GetFBDataSet();
  db::DataSource* GetFBDSDataSet();
  void OpenByClick();

  void UnimFormShow(webui::Control& sender);
  void UnimFormResize(webui::Form& sender, int width, int height);
  void DatePickerChange(webui::Control& sender);
  void DBListDocClick(webui::Control& sender);
  void UnimFormTitleButtonClick(webui::Form& sender, const webui::TitleButton& button);

  webui::DatePicker* DatePicker;
  webui::DBListGrid* DBListDoc;
  webui::ScreenMask* UniScreenMask1;

 private:
  void SetColumnWidths();
  void WritePickedDate();
  void AppendHeader(db::DataSet& list);
  void OpenContents(int key);

  int FDocType = -1;
};

TmdlDocList* mdlDocList();
