#pragma once
// The way a template's own queries reach the database: the caller hands the
// report a connector over its session's connection. The statement text comes
// from the template; values always travel as parameters.
#include <memory>
#include <string>
#include <vector>

#include "platform/report/DataSource.h"

namespace report {

struct QueryParameterValue {
  std::string name;
  std::string dataType;  // as the template declares it ("ftInteger", ...), may be empty
  Value value;
};

class QueryConnector {
 public:
  virtual ~QueryConnector() = default;
  // Runs the statement and returns its rows as a data source named `name`.
  // Database errors are thrown as the caller's own exception type; the
  // report lets them pass unchanged.
  virtual std::unique_ptr<DataSource> OpenQuery(const std::string& name, const std::string& sql,
                                                const std::vector<QueryParameterValue>& parameters) = 0;
};

}  // namespace report
