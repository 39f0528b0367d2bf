/*
 * Reads a request's cookies into a map and collects new ones for the browser. Load fills the map
 * under lower-cased names, and lookups lower the name they are given. Set updates the map at once,
 * so later reads see the new value, and also queues a write. TakeWrites hands over that queue, and
 * CookieString turns an entry into text.
 */
#include "platform/webui/Cookies.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace webui {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Cookie values are sent percent-encoded so that any text survives.
std::string Encode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned, so those above 127 give valid indexes into hex. A semicolon
  // (0x3B) becomes %3B and cannot end the cookie early.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string Decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must exist and be hexadecimal; otherwise the percent sign is kept as it is, so
    // "50%" stays "50%".
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

void Cookies::Load(std::string_view header) {
  while (!header.empty()) {
    auto end = header.find(';');
    std::string_view pair = rtl::TrimView(header.substr(0, end));
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    auto eq = pair.find('=');
    // Parts without an equals sign or with nothing before it are skipped.
    if (eq == std::string_view::npos || eq == 0) continue;
    std::string name = Lower(rtl::TrimView(pair.substr(0, eq)));
    // The first of several cookies with the same name wins. The split is at the first equals sign,
    // so further ones belong to the value.
    if (!values_.count(name)) values_[name] = Decode(rtl::TrimView(pair.substr(eq + 1)));
  }
}

std::string Cookies::Value(std::string_view name) const {
  auto it = values_.find(Lower(name));
  return it == values_.end() ? std::string() : it->second;
}

bool Cookies::Has(std::string_view name) const { return values_.count(Lower(name)) != 0; }

void Cookies::Set(const std::string& name, const std::string& value, int days, const std::string& path) {
  // The start of the day `days` after today, in local time.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // mktime carries the excess over: January 30 plus 3 days is day 33, which becomes February 2.
  tm.tm_mday += days;
  // Lets mktime find out whether daylight saving holds on the target day; today's flag could move
  // the result by an hour.
  tm.tm_isdst = -1;
  std::time_t at = std::mktime(&tm);
  CookieWrite w{name, value, path, std::chrono::sys_seconds(std::chrono::seconds(at))};
  writes_.push_back(std::move(w));
  // The map gets the lower-cased name, while the queued write keeps the caller's spelling.
  values_[Lower(name)] = value;
}

std::vector<CookieWrite> Cookies::TakeWrites() {
  std::vector<CookieWrite> out;
  out.swap(writes_);
  return out;
}

std::string CookieString(const CookieWrite& c) {
  std::time_t t = std::chrono::system_clock::to_time_t(c.expires);
  std::tm tm{};
  // The moment was computed from local midnight but is written in GMT, as the expires attribute
  // requires.
  gmtime_r(&t, &tm);
  char date[64];
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  std::string out = Encode(c.name) + "=" + Encode(c.value) + "; expires=" + date;
  if (!c.path.empty()) out += "; path=" + c.path;
  return out;
}

}  // namespace webui
