/*
 * Turns a request target into the contents of a file under one of the registered folders. Find
 * cleans the target with SanitisePath, takes the first root whose prefix matches, resolves the
 * file on disk and checks that it still lies inside that root before reading it whole. A failure
 * after the match ends the search with nothing, so later roots are not tried.
 */
#include "platform/webui/StaticFiles.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace webui {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxFileBytes = 32 * 1024 * 1024;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> SanitisePath(const std::string& target) {
  // Cut before decoding, so an encoded question mark stays part of the name: "/a%3Fb?x=1" gives
  // "/a?b".
  std::string raw = target.substr(0, target.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      path += raw[i];
      continue;
    }
    // Two digits must follow the sign: in "/a%4" it stands at index 2 and the size is 4, so the
    // target is refused.
    if (i + 2 >= raw.size()) return std::nullopt;
    int hi = HexValue(raw[i + 1]), lo = HexValue(raw[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    path += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Tested on the decoded text, so an encoded backslash or zero byte counts like a plain one.
  if (path.empty() || path[0] != '/') return std::nullopt;
  if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return std::nullopt;
  std::stringstream parts(path);
  std::string part;
  // Whole parts are compared: "/a/%2e%2e/b" is refused, while "/a..b" passes.
  while (std::getline(parts, part, '/'))
    if (part == "..") return std::nullopt;
  return path;
}

std::string ContentTypeFor(const std::string& path) {
  static const std::pair<const char*, const char*> types[] = {{".html", "text/html; charset=utf-8"},
                                                              {".js", "text/javascript; charset=utf-8"},
                                                              {".mjs", "text/javascript; charset=utf-8"},
                                                              {".css", "text/css; charset=utf-8"},
                                                              {".json", "application/json"},
                                                              {".svg", "image/svg+xml"},
                                                              {".png", "image/png"},
                                                              {".jpg", "image/jpeg"},
                                                              {".jpeg", "image/jpeg"},
                                                              {".gif", "image/gif"},
                                                              {".ico", "image/x-icon"},
                                                              {".woff", "font/woff"},
                                                              {".woff2", "font/woff2"},
                                                              {".ttf", "font/ttf"},
                                                              {".map", "application/json"}};
  // Only the last dot counts, and case matters: "app.min.js" is a script, but "A.PNG" gets the
  // default type.
  std::string ext = fs::path(path).extension().string();
  for (auto& [e, t] : types)
    if (ext == e) return t;
  return "application/octet-stream";
}

void StaticFiles::AddRoot(std::string urlPrefix, std::string folder, std::string fingerprint) {
  if (folder.empty()) return;
  // Find tries the roots in this order, so a longer prefix must be added before a shorter one that
  // it begins with.
  roots_.push_back({std::move(urlPrefix), std::move(folder), std::move(fingerprint)});
}

std::optional<StaticFile> StaticFiles::Find(const std::string& target) const {
  auto path = SanitisePath(target);
  if (!path) return std::nullopt;
  for (const auto& [prefix, folder, fingerprint] : roots_) {
    if (path->rfind(prefix, 0) != 0) continue;
    std::string rest = path->substr(prefix.size());
    // Names that start with "v-" are reserved for versions: with the fingerprint "ab12",
    // "v-ab12/app.js" becomes "app.js", and any other "v-" name is refused.
    const bool versioned = rest.starts_with("v-");
    if (versioned) {
      // Another version's files are gone: nothing of this one stands in.
      const std::string current = "v-" + fingerprint + "/";
      if (fingerprint.empty() || !rest.starts_with(current)) return std::nullopt;
      rest.erase(0, current.size());
    }
    std::error_code ec;
    fs::path root = fs::weakly_canonical(folder, ec);
    if (ec) return std::nullopt;
    // A rest that begins with '/' replaces root in this join, and links are resolved here; the
    // test of rel below covers both cases.
    fs::path file = fs::weakly_canonical(root / rest, ec);
    if (ec) return std::nullopt;
    // Symbolic links may not lead out of the root either.
    auto rel = file.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    // On an error file_size returns the largest value, so a file whose size cannot be read is
    // refused as too big.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream body;
    body << in.rdbuf();
    return StaticFile{ContentTypeFor(file.string()), body.str(), versioned};
  }
  return std::nullopt;
}

}  // namespace webui
