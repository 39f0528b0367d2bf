// Every key the program asks the translation table for has a text in every
// language, so that no user reads a bare key. The keys are found in the
// sources as they stand when the test runs, so a key added anywhere is
// covered without a list to keep: a literal passed to a look-up, the key of
// a refusal, and any literal elsewhere (a table of captions, a function that
// picks a key) written exactly as some language already lists a key. (Exactly:
// a form or parameter name that only folds to a key, such as "BillDiscount"
// or "reason", is no key.)
#include "appcore/LangText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kLanguages[] = {1, 2, 3};

// Keys that stay untranslated on purpose, with the reason.
const std::map<std::string, std::string> kDeliberateGaps = {
    {"%", "the bill discount's field label reads \"%\" in every language"},
};

// Answered from the session in every language, never from the table.
const std::set<std::string> kSpecialKeys = {"APPTYPE", "VELMORABIZ", "GETDEVICEINFO"};

std::string Folded(std::string_view key) {
  std::string out(key);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A source file's code with every comment dropped and every string literal
// replaced by a marker, and the literals in order.
struct Source {
  std::string code;
  std::vector<std::string> literals;
};

Source Tokenized(const std::string& text) {
  Source out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 2;
    } else if (text.compare(i, 3, "R\"(") == 0) {  // statement text, never a key
      const std::size_t end = text.find(")\"", i + 3);
      out.code += "\"\"";
      i = end == std::string::npos ? text.size() : end + 2;
    } else if (text[i] == '\'') {
      const std::size_t end = text.find('\'', i + (text[i + 1] == '\\' ? 3 : 2));
      out.code += "' '";
      i = end == std::string::npos ? text.size() : end + 1;
    } else if (text[i] == '"') {
      std::string literal;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
        literal += text[i];
      }
      ++i;
      out.code += "\"" + std::to_string(out.literals.size()) + "\"";
      out.literals.push_back(literal);
    } else {
      out.code += text[i++];
    }
  }
  return out;
}

// The literals inside the parentheses that follow each call of `name`.
std::vector<std::string> LiteralsOfCalls(const Source& source, const std::string& name, bool firstOnly) {
  std::vector<std::string> found;
  for (std::size_t at = source.code.find(name + "("); at != std::string::npos;
       at = source.code.find(name + "(", at + 1)) {
    const bool partOfLongerName = at > 0 && (std::isalnum(static_cast<unsigned char>(source.code[at - 1])) ||
                                             source.code[at - 1] == '_');
    if (partOfLongerName) continue;
    int depth = 0;
    for (std::size_t i = at + name.size(); i < source.code.size(); ++i) {
      if (source.code[i] == '(') ++depth;
      if (source.code[i] == ')' && --depth == 0) break;
      if (source.code[i] != '"') continue;
      const std::size_t end = source.code.find('"', i + 1);
      found.push_back(source.literals[std::stoul(source.code.substr(i + 1, end - i - 1))]);
      i = end;
      if (firstOnly) break;
    }
  }
  return found;
}

std::set<std::string_view> TableKeys() {
  std::set<std::string_view> keys;
  for (int lang : kLanguages)
    for (const LangEntry& e : LangSection(lang)) keys.insert(e.key);
  return keys;
}

// Each asked key with the first file that asks it.
std::map<std::string, std::string> AskedKeys() {
  const std::set<std::string_view> known = TableKeys();
  std::map<std::string, std::string> asked;
  for (const char* folder : {"appcore", "restaurant", "stockdocs", "cardterminal", "launchagent", "platform"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VELMORA_SOURCE_DIR) / folder)) {
      const fs::path& path = entry.path();
      if (path.extension() != ".cpp" && path.extension() != ".h") continue;
      if (path.filename() == "LangText.cpp") continue;  // the table itself
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      const Source source = Tokenized(text.str());
      const std::string file = fs::relative(path, VELMORA_SOURCE_DIR).string();
      std::vector<std::string> keys;
      for (const char* lookUp : {"GetLangText", "LangText"})
        for (std::string& key : LiteralsOfCalls(source, lookUp, false)) keys.push_back(std::move(key));
      for (const char* refusal : {"UserError", "FieldRefusal"})
        for (std::string& key : LiteralsOfCalls(source, refusal, true)) keys.push_back(std::move(key));
      for (const std::string& literal : source.literals)
        if (known.contains(literal)) keys.push_back(literal);
      for (const std::string& key : keys)
        if (!key.empty() && !kSpecialKeys.contains(Folded(key))) asked.emplace(key, file);
    }
  }
  return asked;
}

}  // namespace

TEST(LangText, EveryKeyTheProgramAsksHasATextInEveryLanguage) {
  const std::map<std::string, std::string> asked = AskedKeys();
  ASSERT_TRUE(asked.contains("linenoquantity")) << "the sources were not read from " << VELMORA_SOURCE_DIR;
  const char* const names[] = {"", "Ukrainian", "Hungarian", "English"};
  for (const auto& [key, file] : asked) {
    if (kDeliberateGaps.contains(key)) continue;
    for (int lang : kLanguages)
      EXPECT_TRUE(FindLangText(LangSection(lang), key).has_value())
          << names[lang] << " has no text for \"" << key << "\", asked in " << file;
  }
}

TEST(LangText, DeliberateGapsAreStillAsked) {
  const std::map<std::string, std::string> asked = AskedKeys();
  for (const auto& [key, reason] : kDeliberateGaps) EXPECT_TRUE(asked.contains(key)) << key << ": " << reason;
}
