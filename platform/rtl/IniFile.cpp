/*
 * Loads a settings file once, in the constructor, into a map keyed by lower-case section and key,
 * and answers later lookups from that map. Parse decides which lines count and passes the ignored
 * ones to the callback. The typed readers build on Find and fall back to the caller's default when
 * a value is missing or cannot be read as a number. The two free functions check number texts
 * strictly and also serve callers without a file.
 */
#include "platform/rtl/IniFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/rtl/Log.h"

namespace rtl {

namespace {

std::string Lower(std::string text) {
  // The character is taken as unsigned because tolower is undefined for negative values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Lines are split at '\n', so no name from the file contains it, and section "a" with key "bc"
// cannot collide with "ab" and "c".
std::string Slot(const std::string& section, const std::string& key) { return Lower(section) + '\n' + Lower(key); }

// Counting '\r' as blank makes files with CR LF line ends read like those with plain LF.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string Trimmed(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && Blank(text[b])) ++b;
  while (e > b && Blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// The Windows reader drops one pair of matching quotes around a value.
std::string Unquoted(const std::string& value) {
  // The size test keeps a lone quote character from being taken as both ends of a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

IniFile::IniFile(const std::string& fileName, std::function<void(const std::string&)> complain) : fileName_(fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  Parse(
      text.str(), complain ? complain : [](const std::string& line) { WriteLog(line); });
}

void IniFile::Parse(const std::string& text, const std::function<void(const std::string&)>& complain) {
  // A UTF-8 byte order mark is removed first; otherwise it would stand before the "[" of a header
  // on the first line and hide it.
  std::istringstream lines(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
  const auto ignored = [&](int number, const std::string& line, const char* why) {
    complain("Settings file " + fileName_ + " line " + std::to_string(number) + " ignored (" + why + "): " + line);
  };
  std::set<std::string> sections;
  std::string section;
  bool inSection = false, repeated = false;
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    const std::string line = Trimmed(raw);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // The last bracket ends the name, so "[a]b]" names the section "a]b", and text after that
      // bracket is dropped.
      const auto close = line.rfind(']');
      if (close != std::string::npos) {
        section = Trimmed(line.substr(1, close - 1));
        inSection = true;
        // The insert fails for a name already seen, compared in lower case, and that marks the
        // whole section as repeated.
        repeated = !sections.insert(Lower(section)).second;
        if (repeated) ignored(number, line, "the section appeared before; only its first occurrence is read");
        continue;
      }
      // Without "]" the Windows reader takes the line as a key line.
    }
    // The first "=" divides the line, so "a=b=c" stores "b=c" under "a".
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      ignored(number, line, "no \"=\"");
      continue;
    }
    if (!inSection) {
      ignored(number, line, "before the first section");
      continue;
    }
    if (repeated) continue;  // reported with its section header
    const std::string key = Trimmed(line.substr(0, equals));
    // Trimming comes before the quotes are removed, so blanks inside the quotes survive: " x " in
    // quotes keeps both.
    const std::string value = Unquoted(Trimmed(line.substr(equals + 1)));
    // emplace leaves an existing entry untouched, which makes the first value win.
    if (!values_.emplace(Slot(section, key), value).second)
      ignored(number, line, "the key appeared before in its section; the first value is read");
  }
}

std::optional<std::string> IniFile::Find(const std::string& section, const std::string& key) const {
  const auto found = values_.find(Slot(section, key));
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  return Find(section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
  const auto text = Find(section, key);
  if (!text) return defaultValue;
  return ParseWholeNumber(*text).value_or(defaultValue);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
  // The default travels as 1 or 0, so a word such as "true" in the file yields the default, not
  // true.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::optional<int> ParseWholeNumber(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars accepts a minus but no plus, so the plus is skipped by hand; the check after it
  // refuses "+-5".
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return std::nullopt;
  }
  int value = 0;
  const auto [last, error] = std::from_chars(begin, end, value);
  // The number must use up the whole text: "12a" gives nothing, and neither does a value beyond
  // the range of int.
  if (begin == end || error != std::errc() || last != end) return std::nullopt;
  return value;
}

std::optional<std::string> ParseWholeNumberList(const std::string& text) {
  // A blank text returns an empty string, which callers can tell apart from the nullopt of a
  // malformed list.
  if (Trimmed(text).empty()) return std::string();
  std::string list;
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = text.find(',', begin);
    // Without a further comma the length reaches past the end and substr takes the rest. After a
    // trailing comma, as in "1,", that rest is empty and the list is refused.
    const auto number = ParseWholeNumber(Trimmed(text.substr(begin, comma - begin)));
    if (!number) return std::nullopt;
    // Numbers are written anew, so " +1, 02" comes out as "1,2".
    list += (list.empty() ? "" : ",") + std::to_string(*number);
    if (comma == std::string::npos) return list;
    begin = comma + 1;
  }
}

}  // namespace rtl
