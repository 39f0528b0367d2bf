/*
 * Sends the statements of a script to the session in order and turns the first refusal by the
 * database into a build error that tells where it happened; the statements before it stay
 * committed.
 */
#include "SqlScriptRunner.h"

#include "DatabaseBuilder.h"
#include "FirebirdSession.h"
#include "SqlScript.h"

#include <string>

namespace {

// The first line of a statement, enough to find it in its script.
std::string Head(const std::string& text) {
  // Without a line break, find gives npos and the whole text is taken.
  std::string head = text.substr(0, text.find('\n'));
  return head.size() > 120 ? head.substr(0, 120) + "..." : head;
}

}  // namespace

void RunSqlScript(FirebirdSession& session, const SqlScriptText& script) {
  for (const SqlStatement& statement : SplitSqlScript(script.text)) {
    try {
      session.Execute(statement.text);
    } catch (const FirebirdError& e) {
      throw DatabaseBuildError(std::string(script.name) + " line " + std::to_string(statement.line) + ": " +
                               Head(statement.text) + "\n" + e.what());
    }
  }
}
