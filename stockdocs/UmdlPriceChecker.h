// The price checker: the item search alone, showing price, stock and
// colour of the items found, adding nothing.
#pragma once

#include "platform/webui/Form.h"
#include "stockdocs/USearchFrame.h"

class TmdlPriceChecker : public webui::Form {
 public:
  TmdlPriceChecker();

  // Puts the search into price-check mode before each visit.
  void UpdateThisForm();

  void UnimFormShow(webui::Control& sender);
  void UnimFormResize(webui::Form& sender, int width, int height);

  TSearchFrame* SearchFrame1;
};

TmdlPriceChecker* mdlPriceChecker();
