#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits an isql-style script into statements. Statements end with the
// current terminator (";" at first); "SET TERM x ;" switches it, so that
// procedure and trigger bodies, whose inner statements end with ";", can be
// sent whole. Terminators inside quotes and comments do not count. Other
// isql commands (SET NAMES, SET SQL DIALECT, SET AUTODDL, COMMIT) are
// dropped: the builder commits every statement itself.
struct SqlStatement {
  std::string text;  // without its terminator
  int line = 0;      // line of the statement's first character, from 1
};

std::vector<SqlStatement> SplitSqlScript(std::string_view script);
