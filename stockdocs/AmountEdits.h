// The quantity and price fields of the stock line dialogs.
#pragma once

#include <initializer_list>

namespace webui {
class DBNumberEdit;
}

// Two decimals, typed on the keyboard of any text: a decimal keypad lacks
// the minus key on some phones, and the field itself refuses what is no
// number.
void SetUpAmountEdits(std::initializer_list<webui::DBNumberEdit*> edits);
