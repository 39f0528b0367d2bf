// Serving the framework's browser files: only from the configured roots,
// with the URL path decoded and checked so that it cannot leave its root.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace webui {

struct StaticFile {
  std::string contentType;
  std::string body;
};

class StaticFiles {
 public:
  // URL prefix ("/unim/") served from a folder ending with "/".
  void AddRoot(std::string urlPrefix, std::string folder);
  // The file for a request target, or nothing (unknown prefix, bad path,
  // missing file).
  std::optional<StaticFile> Find(const std::string& target) const;

 private:
  std::vector<std::pair<std::string, std::string>> roots_;
};

// The decoded path of a target, without query; nothing when the path holds
// "..", a backslash, a NUL or a bad escape.
std::optional<std::string> SanitisePath(const std::string& target);
std::string ContentTypeFor(const std::string& path);

}  // namespace webui
