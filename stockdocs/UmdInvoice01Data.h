// The contents of one goods receipt on two pages: a search over the
// catalogue with prices in the receipt's currency, from which items become
// receipt lines, and the receipt's lines, each opened by its disclosure.
#pragma once

#include <string>

#include "platform/webui/Containers.h"
#include "platform/webui/Display.h"
#include "platform/webui/Edits.h"
#include "platform/webui/Form.h"
#include "platform/webui/ListGrid.h"

class TmdlInvoice01Data : public webui::Form {
 public:
  TmdlInvoice01Data();

  // Loads the receipt's lines; true when they could be read.
  bool OpenDoc(int idkey);
  // 0: the search page, 1: the lines page; other values change nothing.
  void ShowPage(int AIdx);
  using webui::Form::ShowPage;

  void UnimFormShow(webui::Control& sender);
  void UnimFormResize(webui::Form& sender, int width, int height);
  void UnimCarousel1Change(webui::Control& sender);
  void UnimFormTitleButtonClick(webui::Form& sender, const webui::TitleButton& button);
  void SearchTextKeyUp(webui::Control& sender, int key, webui::ShiftState shift);
  void SearchTextEnter(webui::Control& sender);
  void SearchTextExit(webui::Control& sender);
  void SearchGridClick(webui::Control& sender);
  void SearchGridAjaxEvent(webui::Control& sender);
  void DataGridClick(webui::Control& sender);

  webui::Carousel* UnimCarousel1;
  webui::CarouselPage* UnimCarouselPage1;
  webui::Edit* SearchText;
  webui::DBListGrid* SearchGrid;
  webui::Label* BillDiv;
  webui::CarouselPage* UnimCarouselPage2;
  webui::DBListGrid* DataGrid;
  webui::Label* UnimLabel1;
  webui::ScreenMask* UniScreenMask1;

 private:
  // "-1": a new line from the current hit; a line key: that line.
  void AddReceiptLine(const std::string& key);
  void FillNewLine();
  void DescribeSearchPage();
  void DescribeLinesPage();
};

TmdlInvoice01Data* mdlInvoice01Data();
