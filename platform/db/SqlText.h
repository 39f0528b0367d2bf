#pragma once
// Internal: the statement text the program writes, turned into what the
// server prepares. Macros "@@NAME%default@" / "@@NAME@" are replaced first;
// then named parameters ":name" and "?name" become "?" and their names are
// listed in order (a name may repeat). Text inside quotes and comments is left
// alone; in an EXECUTE BLOCK only the input list in its first parentheses is
// read, since ":name" in the block body names its own variables.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db::sql {

struct MacroRef {
  std::string name;
  std::string defaultText;
};

std::vector<MacroRef> FindMacros(std::string_view text);

// `lookup` answers the text set for a macro name, or null to keep its default.
std::string ExpandMacros(std::string_view text, const std::function<const std::string*(std::string_view)>& lookup);

struct Parsed {
  std::string sql;                  // with "?" for every parameter
  std::vector<std::string> params;  // parameter name of every "?", in order
};

// Throws db::Error for a "?" without a name.
Parsed ParseParams(std::string_view text);

// Distinct names of `parsed.params`, in order of first appearance.
std::vector<std::string> DistinctNames(const std::vector<std::string>& names);

// For "UPDATE t SET a = :a, b = :b WHERE ..." keeps the assignments of the
// form "column = :param" for which `keep(param)` holds, and every other
// assignment. Returns an empty text when no assignment is left; text that is
// not such an update comes back unchanged.
std::string KeepAssignments(std::string_view updateSql, const std::function<bool(std::string_view param)>& keep);

}  // namespace db::sql
