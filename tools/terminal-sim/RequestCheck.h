// The simulator's own knowledge of the requests a terminal accepts, written
// out here byte for byte and independent of the client's request writer, so
// that client and simulator cannot be wrong the same way.
#pragma once

#include <string>

namespace termsim {

// The kind of a request: its "method", or the "msgType" of a
// "ServiceMessage"; empty when the text holds no JSON object.
std::string RequestKind(const std::string& request);

// Checks one request as received, from its first byte to the CR LF behind
// its NUL: framing, members and their order, indentation, line breaks and
// the form of every value. Empty when it is exactly what the protocol
// prescribes, otherwise what is wrong.
std::string CheckRequest(const std::string& request);

}  // namespace termsim
