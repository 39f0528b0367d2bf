// The tables screen: halls as tabs, tables as buttons (being built).
#pragma once

#include "appcore/PendingScreen.h"

class TmdlTables : public TPendingScreen {
 public:
  TmdlTables() : TPendingScreen("mdlTables") {}
  void UpdateTables() {}
};

TmdlTables* mdlTables();
