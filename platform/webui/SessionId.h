// Session ids: 128 random bits from the operating system, as hex text.
#pragma once

#include <string>
#include <string_view>

namespace webui {

std::string NewSessionId();
// Whether the text has the shape of a session id (checked before lookup).
bool LooksLikeSessionId(std::string_view text);

}  // namespace webui
