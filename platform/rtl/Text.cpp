/*
 * Trims, counts, cuts and escapes UTF-8 text. Characters are found by their byte patterns alone;
 * the input is not validated.
 */
#include "platform/rtl/Text.h"

#include <algorithm>

namespace rtl {

namespace {

// Continuation bytes have the form 10xxxxxx; "é" is C3 A9, and only C3 counts as a start.
bool StartsChar(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

// The result points into the caller's text and must not outlive it.
std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
  return text;
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

bool IsBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlankChar); }

std::size_t CharCount(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), StartsChar));
}

std::string_view FirstChars(std::string_view utf8, std::size_t count) {
  std::size_t chars = 0;
  // Cuts at the start of the character after the first count ones; shorter text comes back whole.
  for (std::size_t i = 0; i < utf8.size(); ++i)
    if (StartsChar(utf8[i]) && chars++ == count) return utf8.substr(0, i);
  return utf8;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace rtl
