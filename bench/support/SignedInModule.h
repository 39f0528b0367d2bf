// A session data module signed in at the first terminal of the demo database,
// for benchmarks that issue the business statements without the browser.
#pragma once

#include <memory>
#include <string>

#include "appcore/MainModule.h"

namespace bench {

// Throws when the password is refused or the terminal's shift is closed.
std::unique_ptr<TUniMainModule> SignedInModule(const std::string& databaseFile, const std::string& password = "2222");

// A data set's statement as the benchmarks issue it bare: macros at their
// defaults (no search, no filter).
std::string WithMacroDefaults(const std::string& sql);

}  // namespace bench
