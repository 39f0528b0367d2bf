#pragma once
// Rows held in memory: for tests, and for callers whose data is already in
// hand (a ticket built by the program rather than read from the database).
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/report/DataSource.h"

namespace report {

class MemoryDataSource : public DataSource {
 public:
  MemoryDataSource(std::string name, std::vector<std::string> fields);

  void AddRow(std::vector<Value> row);  // one value per field, in field order

  std::string Name() const override { return name_; }
  std::vector<std::string> FieldNames() const override { return fields_; }
  void First() override { current_ = 0; }
  void Next() override {
    if (current_ < rows_.size()) ++current_;
  }
  bool Eof() const override { return current_ >= rows_.size(); }
  Value FieldValue(const std::string& field) const override;

  std::size_t Position() const { return current_; }

 private:
  std::string name_;
  std::vector<std::string> fields_;
  std::vector<std::vector<Value>> rows_;
  std::size_t current_ = 0;
};

}  // namespace report
