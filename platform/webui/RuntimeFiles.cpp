/*
 * Turns a folder of browser modules into the list of files a page should load and a URL prefix
 * that changes with their content. DescribeRuntime hashes the folder first; that hash makes the
 * prefix, and an empty one stops the work there. With the bundle present the list is that one
 * file, otherwise a walk starts at the entry module and follows the imports StaticImports finds in
 * each source it reads. Nothing is kept between calls, so a changed folder needs a new call.
 */
#include "platform/webui/RuntimeFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace webui {

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits: stable across builds and machines, which std::hash is not.
class Fnv {
 public:
  void Add(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      // The cast keeps a byte above 127 from being sign-extended into the upper bits, which would
      // change the hash where char is signed.
      hash_ ^= static_cast<unsigned char>(data[i]);
      hash_ *= 0x100000001b3ULL;
    }
  }
  void Add(const std::string& text) { Add(text.data(), text.size() + 1); }  // with the NUL: "ab"+"c" != "a"+"bc"
  std::string Hex() const {
    // Sixteen digits and the closing NUL; small values are padded with zeros to the same length.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash_));
    return out;
  }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream body;
  body << in.rdbuf();
  return body.str();
}

}  // namespace

std::string FolderFingerprint(const std::string& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return "";
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  // The iterator promises no order and the hash depends on it, so equal folders need the sort to
  // get equal fingerprints.
  std::sort(files.begin(), files.end());
  Fnv hash;
  std::vector<char> buffer(1 << 16);
  for (const fs::path& file : files) {
    // Relative to the folder and with forward slashes: moving the folder keeps the fingerprint,
    // renaming a file in it does not.
    hash.Add(file.lexically_relative(folder).generic_string());
    std::ifstream in(file, std::ios::binary);
    // The last read usually comes up short and fails, yet its bytes count: 70000 bytes are hashed
    // as 65536 and then 4464. The next read gets 0 bytes and ends the loop.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
      hash.Add(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  return hash.Hex();
}

std::vector<std::string> StaticImports(const std::string& source) {
  std::vector<std::string> found;
  for (const char* keyword : {"import", "export"}) {
    const std::size_t length = std::char_traits<char>::length(keyword);
    for (std::size_t at = source.find(keyword); at != std::string::npos; at = source.find(keyword, at + 1)) {
      // Passes over the keyword inside a longer name or after a dot, as in "reimport" or
      // "x.import".
      if (at > 0 && (IdentifierChar(source[at - 1]) || source[at - 1] == '.')) continue;
      std::size_t i = at + length;
      if (i < source.size() && IdentifierChar(source[i])) continue;
      // Up to the specifier only names, braces, commas, "*" and blanks may
      // stand ("{a as b}from", "*as x from"); anything else (a call
      // "import(", "import.meta", "export const x=") is no static import.
      while (i < source.size() && (IdentifierChar(source[i]) || std::isspace(static_cast<unsigned char>(source[i])) ||
                                   source[i] == '{' || source[i] == '}' || source[i] == ',' || source[i] == '*'))
        ++i;
      if (i >= source.size() || (source[i] != '"' && source[i] != '\'')) continue;
      // What stands between is nothing (a bare import) or ends with "from".
      std::string_view between(source.data() + at + length, i - at - length);
      while (!between.empty() && std::isspace(static_cast<unsigned char>(between.back()))) between.remove_suffix(1);
      const bool bare = between.empty() && keyword[0] == 'i';
      // In "{a}from" the character before "from" is "}", so it counts as the keyword; in "xfrom"
      // it is a letter and the text is refused.
      const bool from =
          between.ends_with("from") && (between.size() == 4 || !IdentifierChar(between[between.size() - 5]));
      if (!bare && !from) continue;
      const std::size_t end = source.find(source[i], i + 1);
      if (end == std::string::npos) continue;
      std::string specifier = source.substr(i + 1, end - i - 1);
      if (specifier.starts_with("./") || specifier.starts_with("../")) found.push_back(std::move(specifier));
    }
  }
  return found;
}

std::string VersionedPrefix(const std::string& urlPrefix, const std::string& fingerprint) {
  return fingerprint.empty() ? urlPrefix : urlPrefix + "v-" + fingerprint + "/";
}

RuntimeFiles DescribeRuntime(const std::string& folder, const std::string& urlPrefix, const std::string& entry,
                             const std::string& bundle, const std::string& boot) {
  RuntimeFiles runtime;
  runtime.fingerprint = FolderFingerprint(folder);
  runtime.base = VersionedPrefix(urlPrefix, runtime.fingerprint);
  if (runtime.fingerprint.empty()) {
    runtime.modules.push_back(entry);
    return runtime;
  }
  const fs::path root = fs::path(folder).lexically_normal();
  std::error_code ec;
  if (!boot.empty() && fs::is_regular_file(root / boot, ec)) runtime.boot = ReadFile(root / boot);
  if (fs::is_regular_file(root / bundle, ec)) {
    runtime.modules.push_back(bundle);
    runtime.bundled = true;
    return runtime;
  }
  std::vector<fs::path> pending{fs::path(entry)};
  // A module is marked when it is queued, so imports that form a circle still end and no module is
  // listed twice.
  std::set<fs::path> seen{fs::path(entry)};
  while (!pending.empty()) {
    const fs::path module = pending.back();
    pending.pop_back();
    if (!fs::is_regular_file(root / module, ec)) continue;
    runtime.modules.push_back(module.generic_string());
    for (const std::string& specifier : StaticImports(ReadFile(root / module))) {
      // Specifiers are relative to the importing module: "../c.js" in "a/b.js" becomes "c.js",
      // while in "b.js" it stays "../c.js" and is skipped.
      const fs::path next = (module.parent_path() / specifier).lexically_normal();
      if (next.empty() || *next.begin() == "..") continue;  // outside the runtime's folder
      if (seen.insert(next).second) pending.push_back(next);
    }
  }
  return runtime;
}

}  // namespace webui
