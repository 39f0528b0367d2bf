// Files whose content must survive a crash, a kill or a power cut right after
// the call that wrote it: the call returns only once the disk holds the text.
#pragma once

#include <string>

namespace rtl {

// Appends the text to the file, creating it when missing. Throws
// std::runtime_error with the file's name and the system's reason.
void AppendDurably(const std::string& path, const std::string& text);

// Replaces the file's whole content: a reader, also after a crash, finds the
// old text or the new one, never a mix. Throws like AppendDurably.
void ReplaceDurably(const std::string& path, const std::string& text);

// The file's content; empty when it does not exist.
std::string ReadFileText(const std::string& path);

}  // namespace rtl
