// The two report routines every print of the data module goes through: a new
// report object set up the way this system prints (no windows, one copy,
// several sessions at once) with the script functions templates may call,
// and the hand-over of a prepared report to its printer.
#pragma once

#include <memory>

#include "platform/report/Report.h"

// A new report with the fixed options and the declared functions; the caller owns it.
std::unique_ptr<report::Report> CreateReport();

// Sends a prepared report to the printer named in its options and returns
// what the engine answers. Errors of the spooler reach the caller.
bool PrintPreparedReport(report::Report& report);
