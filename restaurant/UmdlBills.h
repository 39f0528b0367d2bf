// The open bills screen (being built).
#pragma once

#include "appcore/PendingScreen.h"

class TmdlBills : public TPendingScreen {
 public:
  TmdlBills() : TPendingScreen("mdlBills") {}
};

TmdlBills* mdlBills();
