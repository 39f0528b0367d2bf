#pragma once
// What a report needs of a data set: a name the template uses, its fields,
// and a cursor. Adapters over the application's data sets implement it; the
// report never owns a bound source and leaves it where its bands left it.
#include <string>
#include <vector>

#include "platform/report/Value.h"

namespace report {

class DataSource {
 public:
  virtual ~DataSource() = default;

  // The name templates use: [frxOptions."TEXT"], DataSetName="Master_print".
  virtual std::string Name() const = 0;
  virtual std::vector<std::string> FieldNames() const = 0;

  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;

  // Value of a field of the current row, the name matched without regard to
  // case; a null Value when there is no current row. Throws report::Error for
  // a field the source does not have.
  virtual Value FieldValue(const std::string& field) const = 0;

  // Conveniences over FieldValue().
  std::string Text(const std::string& field) const { return FieldValue(field).AsText(); }
  double Number(const std::string& field) const { return FieldValue(field).AsFloat(); }
};

}  // namespace report
