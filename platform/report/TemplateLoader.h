#pragma once
// Reads the .fr3 subset into a Template. Unknown objects are skipped with a
// line through `log`; XML that cannot be read, or that is no report, throws
// report::Error.
#include <functional>
#include <string>
#include <string_view>

#include "platform/report/ReportEvents.h"
#include "platform/report/Template.h"

namespace report {

Template LoadTemplateFile(const std::string& path, const LogHandler& log);
Template LoadTemplateText(std::string_view xml, const LogHandler& log);

// "abc [x] def" into literal and expression parts.
std::vector<TextPart> SplitMemoText(const std::string& text);

}  // namespace report
