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

// Splits what a terminal sends into its messages. Bytes are added as they
// arrive; complete pieces come out in order, and what follows a complete
// piece stays for the next one, so two messages in one read are both seen
// and a message in any number of reads is joined. It follows only brackets
// and strings; whether a piece is valid JSON is left to the parse. Every byte
// is looked at once, however many reads a message takes.
class PosAnswerStream {
 public:
  struct Piece {
    std::string text;
    bool message;  // an object or array whose brackets closed; else text that can start none
  };
  void Add(std::string_view bytes);
  // The next complete piece; nothing while the next message is still
  // arriving. Blanks and control characters between messages are skipped.
  std::optional<Piece> Next();
  // Bytes held of a message still arriving.
  std::size_t Pending() const { return bytes_.size(); }
  void Clear() { *this = PosAnswerStream(); }

 private:
  std::string bytes_;
  std::size_t scanned_ = 0;  // bytes_ up to here are followed by the state below
  bool inString_ = false, escaped_ = false;
  std::size_t depth_ = 0;

  void SkipSpaceInFront();
  std::optional<std::size_t> MessageEnd();
};

// The whole seconds between start and now are more than limit.
bool SecondsExceeded(int limit, std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point start);

}  // namespace cardterminal
