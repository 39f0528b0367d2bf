#pragma once
// Runs a loaded template against its data: bands, groups, aggregates and
// stretching, producing pages as tall as their content.
#include <vector>

#include "platform/report/DataSource.h"
#include "platform/report/PreparedPage.h"
#include "platform/report/QueryConnector.h"
#include "platform/report/ReportEvents.h"
#include "platform/report/Template.h"

namespace report {

struct PrepareInput {
  const Template* tmpl = nullptr;
  std::vector<DataSource*> sources;     // bound by the caller, not owned
  QueryConnector* connector = nullptr;  // for the template's queries; may be null
  const std::vector<FunctionDeclaration>* functions = nullptr;
  GetValueHandler onGetValue;
  UserFunctionHandler onUserFunction;
  LogHandler log;
};

// Throws report::Error when the template cannot be prepared (an expression
// that is wrong, an unknown name, a missing data source); the connector's and
// the handlers' own exceptions pass through unchanged.
std::vector<PreparedPage> PrepareReport(const PrepareInput& input);

}  // namespace report
