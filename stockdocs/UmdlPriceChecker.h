// The price checker (being built).
#pragma once

#include "appcore/PendingScreen.h"

class TmdlPriceChecker : public TPendingScreen {
 public:
  TmdlPriceChecker() : TPendingScreen("mdlPriceChecker") {}
  void UpdateThisForm() {}
};

TmdlPriceChecker* mdlPriceChecker();
