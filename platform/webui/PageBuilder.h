// The HTML page that runs the browser runtime: title, meta tags, the
// server's style rules, the runtime and its texts. The same for every
// browser; the runtime joins a session over the WebSocket.
#pragma once

#include <string>

#include "platform/webui/RuntimeFiles.h"
#include "platform/webui/ServerModule.h"

namespace webui {

std::string BuildPage(const ServerModule& server, const RuntimeFiles& runtime);

}  // namespace webui
