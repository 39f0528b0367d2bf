#include "platform/rtl/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>

namespace rtl {

namespace {
// The build number of the browser runtime; part of the framework folder names.
constexpr const char* kFrameworkBuild = "1579";

std::string ReadModuleFileName() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<size_t>(length));
}

// Read while the program starts: once an update renames a new program file
// over this one, the link names the old file with " (deleted)" appended, and
// the settings and log beside it would no longer be found.
const std::string& StartPath() {
  static const std::string path = ReadModuleFileName();
  return path;
}
[[maybe_unused]] const std::string& kStartPath = StartPath();

}  // namespace

std::string ModuleFileName() { return StartPath(); }

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  const bool dotInName = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (dotInName ? path.substr(0, dot) : path) + ext;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string AppDir() { return FolderOf(ModuleFileName()); }

std::string FrameworkDir(const std::string& partName) {
  const std::string cgi = AppDir() + "cgi/";
  if (partName.empty()) return cgi;
  return cgi + kFrameworkBuild + "_" + partName + "/";
}

std::string AppFileWithExt(const std::string& ext) { return ReplaceExtension(ModuleFileName(), ext); }

std::string IniFileName() { return AppFileWithExt(".ini"); }

std::string LogFileName() { return AppFileWithExt(".log"); }

}  // namespace rtl
