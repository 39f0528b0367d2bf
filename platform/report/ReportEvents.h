#pragma once
// The two questions a report asks its owner while it is prepared.
#include <functional>
#include <string>
#include <vector>

#include "platform/report/Value.h"

namespace report {

// A variable by name. Leaving `value` null hands the name back to the report
// (its own variables, then an error for an unknown name).
using GetValueHandler = std::function<void(const std::string& name, Value& value)>;

// A declared function (see Report::AddFunction) called with its arguments in
// order; a result left null is the function's value (no value).
using UserFunctionHandler = std::function<void(const std::string& name, const std::vector<Value>& args, Value& result)>;

// Lines the report wants written to the owner's log (skipped objects, why a
// preparation failed).
using LogHandler = std::function<void(const std::string& line)>;

struct FunctionDeclaration {
  std::string declaration;  // "function GetRes(ResName:String):String"
  std::string category;
  std::string description;
  std::string name;  // taken from the declaration
  std::size_t parameterCount = 0;
};

}  // namespace report
