/*
 * Creates a new Firebird file and runs the embedded scripts into it in list order over a single
 * session, schema.sql ahead of demo.sql; a build that fails takes its file away again.
 */
#include "DatabaseBuilder.h"

#include "EmbeddedScripts.h"
#include "FirebirdSession.h"
#include "SqlScriptRunner.h"

#include <filesystem>
#include <initializer_list>
#include <utility>

namespace {

void Build(const std::string& file, std::initializer_list<SqlScriptText> scripts) {
  // This check stays outside the try, so the handlers' cleanup cannot delete a database that was
  // there before.
  if (std::filesystem::exists(file)) throw DatabaseBuildError("database file exists already: " + file);
  try {
    FirebirdSession session = FirebirdSession::Create(file);
    for (const SqlScriptText& script : scripts) RunSqlScript(session, script);
    session.Close();
    // Built; from now on every commit is written through, as in production.
    FirebirdSession::Attach(file, true).Close();
  } catch (const FirebirdError& e) {
    // Unwinding has already destroyed the session here; the error_code overload keeps a failed
    // removal from replacing the build error.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw DatabaseBuildError("cannot build " + file + ": " + e.what());
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw;
  }
}

}  // namespace

void BuildDatabase(const std::string& file, bool withDemoData) {
  if (withDemoData)
    Build(file, {{"schema.sql", embedded_sql::kSchema}, {"demo.sql", embedded_sql::kDemo}});
  else
    Build(file, {{"schema.sql", embedded_sql::kSchema}});
}

void BuildLoginDatabase(const std::string& file) { Build(file, {{"login.sql", embedded_sql::kLogin}}); }
