// The contents of one inventory count, transfer or write-off on two pages:
// the item search that adds lines, and the document's lines, where a tap
// opens a line for editing.
#pragma once

#include "platform/webui/Containers.h"
#include "platform/webui/Form.h"
#include "platform/webui/ListGrid.h"
#include "stockdocs/USearchFrame.h"

namespace db {
class DataSet;
class DataSource;
}  // namespace db

class TmdlDocInside : public webui::Form {
 public:
  TmdlDocInside();

  int DocType() const { return FDocType; }
  void SetDocType(int value);
  // Loads the document's lines; true when they could be read.
  bool OpenDoc(int key);
  // 0: the search page, 1: the lines page.
  void ShowPage(int AIdx);
  using webui::Form::ShowPage;
  db::DataSet* GetFBDataSet();
  db::DataSource* GetFBDSDataSet();
  db::DataSet* GetFBTitleDataSet();

  void UnimFormShow(webui::Control& sender);
  void UnimFormResize(webui::Form& sender, int width, int height);
  void UnimCarousel1Change(webui::Control& sender);
  void UnimFormTitleButtonClick(webui::Form& sender, const webui::TitleButton& button);
  void DataGridClick(webui::Control& sender);

  webui::Carousel* UnimCarousel1;
  webui::CarouselPage* UnimCarouselPage1;
  TSearchFrame* SearchFrame1;
  webui::CarouselPage* UnimCarouselPage2;
  webui::DBListGrid* DataGrid;

 private:
  int FDocType = -1;
};

TmdlDocInside* mdlDocInside();
