// What the framework learns about a client from the request that joins it.
#pragma once

#include <string>
#include <string_view>

#include "platform/webui/Types.h"

namespace webui {

struct ClientInfo {
  PlatformSet platforms;
  BrowserType browser = BrowserType::Unknown;
  std::string remoteAddress;  // of the join that started the session
  std::string userAgent;
  // The browser tab's own random id: only that tab may take the session
  // over again (after a reload or a lost connection).
  std::string tab;
};

// Detects platforms and browser from a User-Agent header.
ClientInfo DetectClient(std::string_view userAgent);

}  // namespace webui
