// Stock documents, goods receipts and the item search.

#include "appcore/MainModule.h"

void TUniMainModule::SetupStockStatements() {}
