// What the framework learns about a client from its first request.
#pragma once

#include <string>
#include <string_view>

#include "platform/webui/Types.h"

namespace webui {

struct ClientInfo {
  PlatformSet platforms;
  BrowserType browser = BrowserType::Unknown;
  std::string remoteAddress;
  std::string userAgent;
};

// Detects platforms and browser from a User-Agent header.
ClientInfo DetectClient(std::string_view userAgent);

}  // namespace webui
