// The HTML page that starts a session in the browser: title, meta tags,
// the server's style rules, the runtime and the session's start data.
#pragma once

#include <string>

#include "platform/webui/RuntimeFiles.h"
#include "platform/webui/ServerModule.h"

namespace webui {

std::string BuildPage(const ServerModule& server, const std::string& sessionId, const RuntimeFiles& runtime);
// A short page with one message (server full, errors).
std::string BuildMessagePage(const ServerModule& server, const std::string& text);

}  // namespace webui
