// What the server does with an error that nothing above could handle: one
// line in the program log, and the thread goes on (or ends cleanly).
#pragma once

#include <string>

namespace webui {

// Writes "<where>: <the error being handled>" to the program log. Call it
// inside a catch block; it never throws.
void LogFailure(const std::string& where) noexcept;

}  // namespace webui
