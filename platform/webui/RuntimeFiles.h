// The browser runtime as the start page names it. Its files are served under
// a URL that carries the fingerprint of their content, so a browser may keep
// them for good and never runs an old runtime against a new server. The
// runtime is one bundled module when the layout built it: a browser loads
// and compiles one file much sooner than dozens. Without the bundle the page
// names every module of the runtime's static import graph up front, so the
// browser fetches them side by side instead of one import level at a time.
#pragma once

#include <string>
#include <vector>

namespace webui {

struct RuntimeFiles {
  std::string fingerprint;  // 16 hex digits; empty when the folder is missing
  std::string base;         // URL folder of this version: "/unim/v-<fingerprint>/"
  // What the page loads, relative to base, the module it runs first: the
  // bundle alone, or the entry module and every module it imports.
  std::vector<std::string> modules;
  bool bundled = false;
  // A classic script the page runs inline before the modules (empty: none):
  // it opens the connection while the runtime still loads.
  std::string boot;
};

// Describes the runtime in `folder` (ending with "/") served at `urlPrefix`:
// the module `bundle` when the folder holds it, else the modules from `entry`
// on; `boot` names the inline script's file.
RuntimeFiles DescribeRuntime(const std::string& folder, const std::string& urlPrefix, const std::string& entry,
                             const std::string& bundle, const std::string& boot = "");

// A fingerprint of every file under the folder: names and contents.
std::string FolderFingerprint(const std::string& folder);

// The relative specifiers ("./x.js", "../y.js") of a module's static imports
// and re-exports; dynamic import() calls are left out.
std::vector<std::string> StaticImports(const std::string& source);

// The URL folder under which a root's files of one fingerprint are served.
std::string VersionedPrefix(const std::string& urlPrefix, const std::string& fingerprint);

}  // namespace webui
