/*
 * Applies one setting to several edits; the pointers are used unchecked.
 */
#include "stockdocs/AmountEdits.h"

#include "platform/webui/DataControls.h"

void SetUpAmountEdits(std::initializer_list<webui::DBNumberEdit*> edits) {
  for (webui::DBNumberEdit* edit : edits) {
    edit->SetDecimals(2);
    edit->SetInputMode("text");
  }
}
