#pragma once
// The engine's own functions that expressions can call (Format, FormatFloat,
// FormatDateTime, Trim, Copy, Date, ...) and the display formats of memos.
// Numbers and dates are written by the run-time library's formats.
#include <optional>
#include <string>
#include <vector>

#include "platform/report/Template.h"
#include "platform/report/Value.h"
#include "platform/rtl/NumberFormat.h"

namespace report {

// Format('%2.2f', [x]): %d, %f, %n and %m (numbers, rounded half away from
// zero, %n and %m grouped), %e, %g and %s, with width, precision and "-".
// Throws report::Error when the format asks for more values than it has.
std::string FormatPrintf(const std::string& format, const std::vector<Value>& values,
                         rtl::NumberSeparators separators = {});
// FormatFloat: a picture pattern (see rtl::FormatNumber) for any value.
std::string FormatFloat(const std::string& pattern, const Value& v, rtl::NumberSeparators separators = {});
std::string ApplyDisplayFormat(const DisplayFormat& f, const Value& v);

// The engine's built-in functions; nothing when the name is not one of them.
// Throws report::Error for wrong arguments.
std::optional<Value> CallBuiltin(const std::string& name, const std::vector<Value>& args);

}  // namespace report
