#include "platform/rtl/IniFile.h"

#include <ini.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace rtl {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Slot(const std::string& section, const std::string& key) {
  return Lower(section) + '\n' + Lower(key);
}

int CollectValue(void* user, const char* section, const char* name, const char* value) {
  auto& values = *static_cast<std::map<std::string, std::string>*>(user);
  values.emplace(Slot(section, name), value);  // emplace keeps the first occurrence
  return 1;  // garbage lines are skipped, never fatal
}

}  // namespace

IniFile::IniFile(const std::string& fileName) : fileName_(fileName) {
  ini_parse(fileName.c_str(), CollectValue, &values_);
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
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::optional<int> ParseWholeNumber(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return std::nullopt;
  }
  int value = 0;
  const auto [last, error] = std::from_chars(begin, end, value);
  if (begin == end || error != std::errc() || last != end) return std::nullopt;
  return value;
}

}  // namespace rtl
