// Session ids: 128 random bits from the operating system, as hex text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace webui {

// `bytes` random bytes from the operating system as lower-case hex text.
std::string RandomHex(std::size_t bytes);
std::string NewSessionId();
// Whether the text has the shape of a session id (checked before lookup).
bool LooksLikeSessionId(std::string_view text);

}  // namespace webui
