// Reading what a card terminal answers: an answer is complete as soon as the
// text gathered so far holds one JSON value; every member is read as text.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace cardterminal {

// The first JSON value in the received bytes: white space and control
// characters (NUL included) in front are skipped, anything behind it is
// ignored. Bytes that are not UTF-8 read as U+FFFD. Empty when incomplete.
std::optional<nlohmann::json> ParsePosAnswer(const std::string& received);

// A member as text: a string unchanged, a number in decimal form, true and
// false as "True" and "False", a missing member or null as empty text.
std::string PosValueText(const nlohmann::json& object, const std::string& key);
// A member of the answer's "params", likewise.
std::string PosParamText(const nlohmann::json& answer, const std::string& key);
// The "error" member says true (the literal or the text, any case).
bool PosErrorFlag(const nlohmann::json& answer);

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

// The whole seconds between start and now are more than limit.
bool SecondsExceeded(int limit, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::time_point start);

}  // namespace cardterminal
