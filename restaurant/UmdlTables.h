// The tables screen: the halls of this terminal's cash place as tabs and the
// tables of each hall as buttons at their stored places, coloured by the state
// of the table's open bill. A tap opens the bill of the table (and seat).
#pragma once

#include <string>

#include "platform/webui/Button.h"
#include "platform/webui/Containers.h"
#include "platform/webui/Display.h"
#include "platform/webui/Form.h"

class TmdlTables : public webui::Form {
 public:
  TmdlTables();

  // Builds or refreshes the tabs and buttons from the database.
  void UpdateTables();
  webui::ScrollBox* AddHall(webui::TabPanel* AParent, int APage, int ATag, const std::string& ACaption);
  bool FindHall(webui::TabPanel* AParent, int APage, int ATag);
  webui::Button* AddElement(webui::ScrollBox* AParent, int IDKey, const std::string& Text, int X, int Y);
  void TableClick(webui::Control& Sender);
  void HallsChange(webui::Control& Sender);
  void UnimFormShow(webui::Control& Sender);

  webui::TabPanel* Halls;
  webui::ScreenMask* UniScreenMask1;

 private:
  void AddHallTables(webui::ScrollBox* box);
  static void ShowTableState(webui::Button* button, const std::string& text);
};

TmdlTables* mdlTables();
