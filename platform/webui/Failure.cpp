/*
 * Turns the exception being handled into one log line.
 */
#include "platform/webui/Failure.h"

#include <exception>

#include "platform/rtl/Log.h"

namespace webui {

namespace {

std::string CurrentErrorText() {
  try {
    // A bare throw recovers the exception's type; with none in flight it would terminate, so
    // LogFailure checks first.
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

void LogFailure(const std::string& where) noexcept {
  try {
    rtl::WriteLog(where + ": " + (std::current_exception() ? CurrentErrorText() : "unknown error"));
  } catch (...) {
    // Nothing is left to tell.
  }
}

}  // namespace webui
