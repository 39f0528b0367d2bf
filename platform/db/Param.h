#pragma once
// Named statement parameters. Names are matched without regard to case; a
// name that appears several times in a statement is one parameter.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/ValueAccess.h"

namespace db {

class Param : public ValueAccess {
 public:
  explicit Param(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  Variant Value() const override { return value_; }
  void SetValue(const Variant& v) override { value_ = v; }

 private:
  std::string name_;
  Variant value_;
};

class ParamList {
 public:
  // Throws db::Error when the statement has no parameter of that name.
  Param& ByName(std::string_view name);
  // Null when the statement has no parameter of that name.
  Param* Find(std::string_view name);
  const Param* Find(std::string_view name) const;
  int Count() const { return static_cast<int>(present_.size()); }
  Param& operator[](int i) { return *present_.at(static_cast<std::size_t>(i)); }

  // Makes exactly `names` present, in that order. Values of names seen
  // before are kept, so a parameter set before a macro changed keeps its value.
  void Assign(const std::vector<std::string>& names);

 private:
  Param* FindAny(std::string_view name) const;

  std::vector<std::unique_ptr<Param>> all_;
  std::vector<Param*> present_;
};

// Case-insensitive comparison of SQL names.
bool SameName(std::string_view a, std::string_view b);
std::string UpperName(std::string_view name);

}  // namespace db
