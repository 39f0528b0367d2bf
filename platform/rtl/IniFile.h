// Read-only settings file in the Windows INI layout, read the way the Windows
// profile functions read it: [sections] with key=value lines; section and key
// names match without regard to case; blanks around names and values are
// dropped; a value wrapped in a pair of matching quotes loses them; a line
// whose first visible character is ";" is a comment, while a ";" later in a
// line belongs to the value; lines have no length limit; a key counts at its
// first occurrence, and a section that appears again adds nothing.
// Lines that say nothing to such a reader (no "=", before the first section,
// a broken section header, a repeated section or key) are written to the log
// with the file name and line number. A missing file reads as empty, so every
// lookup yields its default.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace rtl {

class IniFile {
 public:
  // `complain` receives each line that is not understood; the program log
  // by default.
  explicit IniFile(const std::string& fileName, std::function<void(const std::string&)> complain = {});

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  // A value that is not a decimal whole number gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  // Stored as an integer: 0 is false, any other whole number true.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

 private:
  void Parse(const std::string& text, const std::function<void(const std::string&)>& complain);
  std::optional<std::string> Find(const std::string& section, const std::string& key) const;

  std::string fileName_;
  std::map<std::string, std::string> values_;  // "section\nkey" in lower case -> value
};

// Strict decimal whole number with an optional sign, as the settings and
// cookies store them; nothing else (no blanks inside, no hex, no fraction).
std::optional<int> ParseWholeNumber(const std::string& text);

// A comma-separated list of such numbers, blanks allowed around each, in the
// form "1,2,3"; an empty or blank text is the empty list; anything else
// (an empty entry, a word, a fraction) gives nothing.
std::optional<std::string> ParseWholeNumberList(const std::string& text);

}  // namespace rtl
