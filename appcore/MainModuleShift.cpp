// Data sets of the cash-shift report.

#include "appcore/MainModule.h"

void TUniMainModule::SetupShiftStatements() {}
