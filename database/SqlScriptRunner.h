#pragma once

#include <string_view>

class FirebirdSession;

struct SqlScriptText {
  std::string_view name;  // shown in errors, e.g. "schema.sql"
  std::string_view text;
};

// Runs every statement of a script, each committed on its own. A refused
// statement stops the run with DatabaseBuildError naming the script, the
// statement's line and its first line of text, followed by the server's
// message.
void RunSqlScript(FirebirdSession& session, const SqlScriptText& script);
