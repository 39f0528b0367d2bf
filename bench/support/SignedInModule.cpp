/*
 * Prepares a data module for benchmarks by filling in its terminal settings, connecting it to a
 * database file and signing in, and expands statement macros without supplying values.
 */
#include "bench/support/SignedInModule.h"

#include <stdexcept>

#include "platform/db/SqlText.h"
#include "platform/db/Variant.h"

namespace bench {

std::unique_ptr<TUniMainModule> SignedInModule(const std::string& databaseFile, const std::string& password) {
  auto m = std::make_unique<TUniMainModule>();
  m->POSSetting = std::make_unique<TPOSSetting>();
  // These settings and the connection parameters are in place before LoginCheck runs.
  m->POSSetting->CurrentLang = 1;
  m->POSSetting->CurrentPOS = "kassa 1";
  m->POSSetting->CurrrentDepot = 1;
  m->webdatabase.SetDatabaseName(databaseFile);
  m->webdatabase.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
  std::string message;
  if (!m->LoginCheck(password, message)) throw std::runtime_error("cannot sign in: " + message);
  if (db::ToInt64(m->CheckCashJornal("IDCLOSE")) != 0) throw std::runtime_error("the terminal's shift is closed");
  return m;
}

std::string WithMacroDefaults(const std::string& sql) {
  // Answering null for every macro name supplies no replacement, leaving the defaults.
  return db::sql::ExpandMacros(sql, [](std::string_view) -> const std::string* { return nullptr; });
}

}  // namespace bench
