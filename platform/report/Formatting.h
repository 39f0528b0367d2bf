#pragma once
// Number and date formats of templates, and the engine's own functions
// (FormatFloat, Trim, Copy, Date, ...) that expressions can call.
#include <optional>
#include <string>
#include <vector>

#include "platform/report/Value.h"

namespace report {

// Display format of a memo: kind "fkNumeric" with "%2.2f"-style or
// "#,##0.00"-style text, "fkDateTime", "fkText" (none).
struct DisplayFormat {
  std::string kind;
  std::string format;
  std::string decimalSeparator = ".";
  std::string thousandSeparator = " ";
  bool empty() const { return kind.empty() || kind == "fkText" || format.empty(); }
};

// The process-wide formats: "." decimals, " " thousands.
std::string formatFloat(const std::string& pattern, const Value& v, const std::string& decimalSep = ".",
                        const std::string& thousandSep = " ");
std::string formatPrintf(const std::string& format, const Value& v);
std::string formatPrintf(const std::string& format, const std::vector<Value>& values);
std::string formatDateTime(const std::string& pattern, const DateTime& dt);
std::string applyDisplayFormat(const DisplayFormat& f, const Value& v);

// The engine's built-in functions; nothing when the name is not one of them.
// Throws report::Error for wrong arguments.
std::optional<Value> callBuiltin(const std::string& name, const std::vector<Value>& args);

}  // namespace report
