// Kitchen tickets and guest pre-bills.

#include "appcore/MainModule.h"

void TUniMainModule::SetupPrintStatements() {}
