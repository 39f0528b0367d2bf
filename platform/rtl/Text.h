#pragma once
// Text helpers of the run-time library. Text is UTF-8 throughout.
//
// Blank means what the system's Trim takes away: a space or any control
// character (a byte up to and including the space, 0x00-0x20).
#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

constexpr bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The text without blanks at either end.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);

// Empty or nothing but blanks.
bool IsBlank(std::string_view text);

// The number of characters (code points) of UTF-8 text.
std::size_t CharCount(std::string_view utf8);

// The first `count` characters of UTF-8 text, never cut inside a character.
std::string_view FirstChars(std::string_view utf8, std::size_t count);

// Text made safe inside HTML, attribute values included: & < > " ' escaped.
std::string HtmlEscape(std::string_view text);

}  // namespace rtl
