/*
 * Holds a table whose row widths are checked on entry, so a lookup can find a column by name,
 * ignoring case, and use its position in the current row unchecked.
 */
#include "platform/report/MemoryDataSource.h"

#include <strings.h>

#include "platform/report/Error.h"

namespace report {

MemoryDataSource::MemoryDataSource(std::string name, std::vector<std::string> fields)
    : name_(std::move(name)), fields_(std::move(fields)) {}

void MemoryDataSource::AddRow(std::vector<Value> row) {
  if (row.size() != fields_.size()) throw Error("row of " + name_ + " does not match its fields");
  rows_.push_back(std::move(row));
}

Value MemoryDataSource::FieldValue(const std::string& field) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // Past the last row a known field gives a default Value.
    if (strcasecmp(fields_[i].c_str(), field.c_str()) == 0)
      return current_ < rows_.size() ? rows_[current_][i] : Value();
  }
  throw Error("data source " + name_ + " has no field " + field);
}

}  // namespace report
