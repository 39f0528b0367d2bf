// Where the program lives and where its companion files are.
// Every companion file (settings, log, browser files, style sheet) is found
// beside the program file, so an installation is one self-contained folder.
#pragma once

#include <string>

namespace rtl {

// Full path of the running program file, as it was when the program started
// (an update may since have put another file in its place).
std::string ModuleFileName();

// Folder of the program file, with a trailing "/".
std::string AppDir();

// "cgi/" beside the program for an empty name, else "cgi/1579_<name>/".
std::string FrameworkDir(const std::string& partName);

// The program's path with its extension replaced (or appended) by ext.
std::string AppFileWithExt(const std::string& ext);

std::string IniFileName();
std::string LogFileName();

// Pure helpers behind the above, usable for any path.
std::string FolderOf(const std::string& path);
std::string ReplaceExtension(const std::string& path, const std::string& ext);
bool FileExists(const std::string& path);

}  // namespace rtl
