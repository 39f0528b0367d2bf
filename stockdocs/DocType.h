// Kinds of stock document; each kind other than the price check selects a
// header, a lines and a single-line data set of the data module.
#pragma once

enum DocType : int {
  dtInventory = 0,
  dtTransfer = 1,
  dtWriteOff = 2,
  dtPriceCheck = 3,  // no document
  dtReceipt = 4,
};
