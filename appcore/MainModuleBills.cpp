// The open bill: header and lines, the discount and save statements, and the events that keep the bill's arithmetic, totals and lock right.

#include "appcore/MainModule.h"

void TUniMainModule::SetupBillStatements() {}
