// The item search of the inventory, transfer and write-off screens and of the
// price checker: a scanned or typed code, barcode or name finds items with
// their stock in this terminal's depot; one hit (or a tapped hit) becomes a
// line of the open document through the line dialog. In the price checker
// the hits are only shown.
#pragma once

#include "platform/webui/Containers.h"
#include "platform/webui/Display.h"
#include "platform/webui/Edits.h"
#include "platform/webui/ListGrid.h"

namespace db {
class DataSet;
}

class TSearchFrame : public webui::Frame {
 public:
  TSearchFrame();

  // The host screen keeps this equal to its own kind (3 in the price checker).
  int DocType() const { return FDocType; }
  void SetDocType(int value) { FDocType = value; }

  // 0: the current hit becomes a new line; a line key: that line is edited.
  void AddToInside(int AIdx);
  void FrameShow(webui::Control& sender);
  void FrameResize(webui::Control& sender);
  db::DataSet* GetFBTitleDataSet();
  db::DataSet* GetFBRecDataSet();

  void SearchTextKeyUp(webui::Control& sender, int key, webui::ShiftState shift);
  void SearchTextEnter(webui::Control& sender);
  void SearchTextExit(webui::Control& sender);
  void SearchGridClick(webui::Control& sender);

  webui::Edit* SearchText;
  webui::DBListGrid* SearchGrid;
  webui::ScreenMask* UniScreenMask1;

 private:
  bool Search(const std::string& text);
  void FillNewLine(db::DataSet& line);
  void PostDirectly(db::DataSet& line, bool newLine);

  int FDocType = 0;
};
