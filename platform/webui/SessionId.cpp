#include "platform/webui/SessionId.h"

#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "platform/webui/Cookies.h"
#include "platform/webui/Error.h"

namespace webui {

namespace {
constexpr const char* kBrowserKeyName = "webui_browser";
}  // namespace

std::string RandomHex(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = getrandom(bytes.data() + got, count - got, 0);
    if (n < 0) {
      // A signal that arrives while the pool is read interrupts the call;
      // it is no reason to refuse a session.
      if (errno == EINTR) continue;
      throw Error("no random numbers for a session id");
    }
    got += static_cast<std::size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (unsigned char b : bytes) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}

std::string NewSessionId() { return RandomHex(16); }

bool LooksLikeSessionId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string BrowserKeyOf(std::string_view cookieHeader) {
  Cookies cookies;
  cookies.Load(cookieHeader);
  std::string key = cookies.Value(kBrowserKeyName);
  return LooksLikeSessionId(key) ? key : std::string();
}

// A cookie of the browser's run (no expiry): the tab's session never
// outlives it, as the tab's sessionStorage does not. Lax, not Strict: a
// page opened from a link elsewhere must not lose the key and so part the
// tab from its session, while a join from another site's page (a
// WebSocket is no top-level navigation) still goes without it.
std::string BrowserKeyCookie(const std::string& key) {
  return std::string(kBrowserKeyName) + "=" + key + "; Path=/; HttpOnly; SameSite=Lax";
}

}  // namespace webui
