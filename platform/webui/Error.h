// The one exception type of the UI layer.
#pragma once

#include <stdexcept>
#include <string>

namespace webui {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& what) : std::runtime_error(what) {}
};

// Thrown through a session's handlers when the session ends while they wait
// (modal form, waiting message box). Deliberately not a std::exception, so
// handlers that catch std::exception do not swallow the session's end.
struct SessionAbort {};

}  // namespace webui
