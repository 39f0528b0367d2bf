#pragma once
// Translation of every caption, label and message: a key in, the text in the
// session's language out. The texts are a fixed table built into the program.

#include <optional>
#include <span>
#include <string>
#include <string_view>

// One row of a language section: the key and the text it stands for.
struct LangEntry {
  std::string_view key;
  std::string_view text;
};

// What a translation needs to know of the session it runs for.
struct LangSession {
  int lang = 1;            // CurrentLang: 0/1 Ukrainian, 2 Hungarian, 3 English
  std::string edition;     // POSLumboVelmora: "velmora", "lumbo" or as configured
  std::string clientInfo;  // "Browser <name> IP:<address>"
};

// The section chosen by a language index, in table order; empty when the
// index names no language.
std::span<const LangEntry> LangSection(int lang);

// The text of the first entry whose key equals `key` when ASCII letters are
// upper-cased on both sides; nothing when there is none.
std::optional<std::string_view> FindLangText(std::span<const LangEntry> section, std::string_view key);

// The login screen's version line for an edition.
std::string VersionLine(std::string_view edition);

// The answer for a key: a special answer, the section's text, or the key itself.
std::string LangText(const LangSession& session, std::string_view key);

// The same for the current browser session (defined in LangTextSession.cpp).
std::string GetLangText(const std::string& key);
