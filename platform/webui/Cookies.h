// The browser's cookies of a session: read when the session starts (names
// matched without regard to case), written by the session's handlers and
// sent to the browser with the next batch.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace webui {

struct CookieWrite {
  std::string name, value, path;
  std::chrono::sys_seconds expires;  // the start of the expiry day (local time)
};

class Cookies {
 public:
  // Parses a Cookie request header ("a=1; b=2").
  void Load(std::string_view header);
  // Empty when missing.
  std::string Value(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Writes a cookie that expires `days` after today, at the start of that day.
  void Set(const std::string& name, const std::string& value, int days, const std::string& path = "/");
  // Engine side: the writes not sent yet.
  std::vector<CookieWrite> TakeWrites();

 private:
  std::map<std::string, std::string> values_;  // lower-cased names
  std::vector<CookieWrite> writes_;
};

// "name=value; expires=...; path=/" as document.cookie takes it.
std::string CookieString(const CookieWrite& c);

}  // namespace webui
