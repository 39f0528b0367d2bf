// Reading what a card terminal answers: an answer is complete as soon as the
// text gathered so far holds one JSON value; every member is read as text.
#pragma once

#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace cardterminal {

// The first JSON value in the received bytes: white space and control
// characters (NUL included) in front are skipped, anything behind it is
// ignored. Bytes that are not UTF-8 read as U+FFFD. Empty when incomplete.
// Every number comes back as a string holding the number's own text.
std::optional<nlohmann::json> ParsePosAnswer(const std::string& received);

// A member as text: a string unchanged, a number in decimal form, true and
// false as "True" and "False", a missing member or null as empty text.
std::string PosValueText(const nlohmann::json& object, const std::string& key);
// A member of the answer's "params", likewise.
std::string PosParamText(const nlohmann::json& answer, const std::string& key);
// The "error" member says true (the literal or the text, any case).
bool PosErrorFlag(const nlohmann::json& answer);

// The flag is set, or the text is not blank.
bool PosIsError(bool flag, const std::string& text);

// The display text of a status code; empty for unknown codes and for text
// that is not a whole number.
std::string PosStatusText(const std::string& code);

// The whole number in text, or nothing.
std::optional<long long> PosWholeNumber(const std::string& text);

// The one-line record of a successful purchase.
std::string PaymentResultText(const nlohmann::json& answer);

// Card numbers for the log: all digits but the last four become "*", in a
// bare number and in every "pan" member of an answer's text.
std::string MaskPan(const std::string& pan);
std::string MaskPanInText(const std::string& text);

// Tells, chunk by chunk, when the text gathered so far may hold a complete
// first JSON value, so that an answer is parsed once when it is whole rather
// than after every chunk. It follows only brackets and strings; whether the
// value is valid JSON is left to the parse.
class PosAnswerScanner {
 public:
  void Reset() { *this = PosAnswerScanner(); }
  // Takes the next chunk of the answer; true when a parse is due now: once,
  // with the chunk that closes the object or array, and after every chunk
  // of a text that starts with anything else.
  bool Feed(std::string_view chunk);

 private:
  bool started_ = false, container_ = false, inString_ = false, escaped_ = false, ready_ = false;
  std::size_t depth_ = 0;
};

// The whole seconds between start and now are more than limit.
bool SecondsExceeded(int limit, std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point start);

}  // namespace cardterminal
