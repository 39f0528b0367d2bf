// Session ids and browser keys: 128 random bits from the operating system,
// as hex text.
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

// The browser key ties a session to the browser that started it: a cookie
// the start page sets, HttpOnly and SameSite, so it never shows in a URL or
// a page and no copied session id carries it into another browser.
// The key of a Cookie request header; empty when it has none of the right shape.
std::string BrowserKeyOf(std::string_view cookieHeader);
// The Set-Cookie value that gives a browser this key.
std::string BrowserKeyCookie(const std::string& key);

}  // namespace webui
