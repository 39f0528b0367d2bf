// Read-only settings file in the Windows INI layout: [sections] with
// key=value lines. Section and key names match without regard to case,
// blanks around values are dropped, and the first occurrence of a key wins.
// A missing file reads as empty, so every lookup yields its default.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace rtl {

class IniFile {
 public:
  explicit IniFile(const std::string& fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // A value that is not a decimal whole number gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  // Stored as an integer: 0 is false, any other whole number true.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

 private:
  std::optional<std::string> Find(const std::string& section, const std::string& key) const;

  std::string fileName_;
  std::map<std::string, std::string> values_;  // "section\nkey" in lower case -> value
};

// Strict decimal whole number with an optional sign, as the settings and
// cookies store them; nothing else (no blanks inside, no hex, no fraction).
std::optional<int> ParseWholeNumber(const std::string& text);

}  // namespace rtl
