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
  bool versioned = false;  // asked for under the fingerprint of its root's content
};

class StaticFiles {
 public:
  // URL prefix ("/unim/") served from a folder ending with "/". With a
  // fingerprint of the folder's content the files are also served under
  // VersionedPrefix (prefix + "v-" + fingerprint + "/"), and only under the
  // current fingerprint, so that such a URL never names other content.
  void AddRoot(std::string urlPrefix, std::string folder, std::string fingerprint = "");
  // The file for a request target, or nothing (unknown prefix or version,
  // bad path, missing file).
  std::optional<StaticFile> Find(const std::string& target) const;

 private:
  struct Root {
    std::string prefix, folder, fingerprint;
  };
  std::vector<Root> roots_;
};

// The decoded path of a target, without query; nothing when the path holds
// "..", a backslash, a NUL or a bad escape.
std::optional<std::string> SanitisePath(const std::string& target);
std::string ContentTypeFor(const std::string& path);

}  // namespace webui
