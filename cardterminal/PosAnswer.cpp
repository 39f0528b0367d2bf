/*
 * Cuts a terminal's byte stream into messages, reads them as JSON and turns their values into
 * text. PosAnswerStream finds where a message ends by counting brackets, without parsing it;
 * ParsePosAnswer then repairs the encoding and quotes the numbers before the real parse. The
 * Pos... helpers read the result and return "" for whatever is absent, so callers need not check
 * the shape of an answer first. MaskPanInText works on raw text and therefore also copes with
 * answers that do not parse.
 */
#include "cardterminal/PosAnswer.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <sstream>
#include <strings.h>

namespace cardterminal {

namespace {

using nlohmann::json;

// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // The lead bytes C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF,
  // so they get length 0 like a stray continuation byte.
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  // Checked before the bytes behind the lead are read, so a sequence cut off at the end of the
  // text counts as invalid.
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = length > 1 ? byte(i + 1) : 0x80;
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F)) {
    return 0;  // overlong forms, surrogates, beyond U+10FFFF
  }
  return length;
}

// Puts U+FFFD in place of each byte that starts no valid sequence and moves on by that one byte,
// so good text right behind it is kept: C3 followed by "A" gives U+FFFD and "A". Without this the
// JSON parser would refuse the whole answer.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNumberChar(char c) { return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The end of the number JSON writes at text[start], or start when there is none.
std::size_t NumberEnd(const std::string& text, std::size_t start) {
  std::size_t at = start;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at > from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  // A leading zero stands alone in JSON, so for "007" the number ends after the first character.
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (!digits()) {
    return start;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digits()) return start;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return start;
  }
  return at;
}

// Every number outside a string becomes a string of the same characters, so
// that it keeps the text it came in: a terminal's numbers are record numbers
// and codes (an rrn of 23 digits, an approval code 1.10), which a double would
// round, shorten or, beyond its range, refuse. What is no number as JSON
// writes it stays as it is, for the parse to refuse.
std::string NumbersAsText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 32);
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (inString || (c != '-' && !IsDigit(c))) {
      // The character after a backslash is copied without being looked at, so \" does not end the
      // string.
      if (escaped) {
        escaped = false;
      } else if (inString && c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = !inString;
      }
      out += c;
      ++i;
      continue;
    }
    std::size_t end = NumberEnd(text, i);
    // A number counts only if no further number character follows. 1.10 becomes "1.10", while in
    // 007 the number ends at the first 0 and another digit follows, so it is not quoted.
    if (end > i && (end == text.size() || !IsNumberChar(text[end]))) {
      out.append(1, '"').append(text, i, end - i).append(1, '"');
    } else {
      // The whole run is copied at once. Otherwise the scan would resume inside it and quote the
      // tail of a malformed number.
      for (end = i; end < text.size() && IsNumberChar(text[end]);) ++end;
      out.append(text, i, end - i);
    }
    i = end;
  }
  return out;
}

// Objects and arrays come out as compact JSON. After ParsePosAnswer the numbers are strings
// already, so they lose nothing here.
std::string ScalarText(const json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::optional<json> ParsePosAnswer(const std::string& received) {
  std::size_t start = 0;
  while (start < received.size() && static_cast<unsigned char>(received[start]) <= 0x20) ++start;
  if (start == received.size()) return std::nullopt;
  // The order matters: the encoding is repaired and the numbers quoted before the parser sees the
  // text, as it would refuse the one and convert the other.
  std::istringstream in(NumbersAsText(ValidUtf8(received.substr(start))));
  json value;
  try {
    in >> value;  // reads the first value and leaves the rest alone
  } catch (const json::exception&) {
    // Malformed or cut-off JSON gives no value, just like blank input; a literal null does give
    // one.
    return std::nullopt;
  }
  return value;
}

std::string PosValueText(const json& object, const std::string& key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found == object.end() ? std::string() : ScalarText(*found);
}

std::string PosParamText(const json& answer, const std::string& key) {
  if (!answer.is_object()) return {};
  const auto params = answer.find("params");
  return params == answer.end() ? std::string() : PosValueText(*params, key);
}

// Accepts the JSON value true, which becomes "True", and the string "true" in any case. A 1 is not
// taken as an error.
bool PosErrorFlag(const json& answer) { return strcasecmp(PosValueText(answer, "error").c_str(), "true") == 0; }

bool PosIsError(bool flag, const std::string& text) { return flag || !rtl::IsBlank(text); }

std::optional<long long> PosWholeNumber(const std::string& text) {
  long long number = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, number);
  // The whole text must be used up: "12a", "1.0", " 5" and "+5" are refused, as is a number too
  // big for long long. "-5" and "007" pass.
  if (ec != std::errc() || stop != end || text.empty()) return std::nullopt;
  return number;
}

std::string PosStatusText(const std::string& code) {
  // The position in the table is the status code, so entries must not be reordered: "0" gives the
  // first text, "14" the last and "15" an empty string.
  static const std::array<const char*, 15> kTexts = {
      "Статус невідомий",
      "Картку прочитано",
      "Картка з чіпом",
      "Авторизація....",
      "Очікування дії касира",
      "Друк чеку",
      "Необхідно ввести PIN код",
      "Картка вийнята",
      "EMV multi aid\u2019s",
      "Очікую картку",
      "Процессінг... Зачекайте будь ласка",
      "correct transaction",
      "Pin input wait key",
      "Pin input backspace pressed",
      "Pin input key pressed",
  };
  const auto number = PosWholeNumber(code);
  if (!number || *number < 0 || *number >= static_cast<long long>(kTexts.size())) return {};
  return kTexts[static_cast<std::size_t>(*number)];
}

// A missing parameter leaves its label in place with nothing behind it.
std::string PaymentResultText(const json& answer) {
  return "RRN " + PosParamText(answer, "rrn") + "| AID " + PosParamText(answer, "approvalCode") + "| TID " +
         PosParamText(answer, "invoiceNumber") + "| PAN " + PosParamText(answer, "pan") + "| IssuerName " +
         PosParamText(answer, "issuerName") + "| MerchantID " + PosParamText(answer, "merchant") + "| TerminalID " +
         PosParamText(answer, "terminalId");
}

std::string MaskPan(const std::string& pan) {
  std::size_t digits = 0;
  // Digits are counted first, so that the second pass knows how many are still to come. "1234 5678
  // 9012" has 12, and the first eight become stars: "**** **** 9012". Separators stay, and so do
  // numbers of four digits or fewer.
  for (char c : pan) digits += (c >= '0' && c <= '9') ? 1 : 0;
  std::string masked = pan;
  for (char& c : masked) {
    if (c < '0' || c > '9') continue;
    if (digits-- > 4) c = '*';
  }
  return masked;
}

namespace {

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The next "pan" key (any case) at or after from, or npos.
std::size_t FindPanKey(const std::string& text, std::size_t from) {
  // Must be lower case, since only the searched text is lowered. The quotes belong to the pattern,
  // so "panel" and "maskedPan" do not match.
  static const std::string kKey = "\"pan\"";
  const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), kKey.begin(), kKey.end(),
                                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return found == text.end() ? std::string::npos : static_cast<std::size_t>(found - text.begin());
}

}  // namespace

// One pass over the text, never going back: an answer of any length costs
// time in proportion to its length.
std::string MaskPanInText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Everything before this offset has already been written to the output.
  std::size_t done = 0;
  for (std::size_t key = FindPanKey(text, 0); key != std::string::npos; key = FindPanKey(text, done)) {
    std::size_t at = key + 5;
    while (at < text.size() && IsJsonSpace(text[at])) ++at;
    // Without a colon this "pan" is no key. Only its opening quote is copied, which moves the
    // search past it.
    if (at == text.size() || text[at] != ':') {
      out.append(text, done, key + 1 - done);
      done = key + 1;
      continue;
    }
    ++at;
    while (at < text.size() && IsJsonSpace(text[at])) ++at;
    // The quote is optional, so a number written without quotes is masked too.
    if (at < text.size() && text[at] == '"') ++at;
    // The value runs to the next quote, comma or brace, or to the end of a cut-off text. {"PAN" :
    // "1234567890"} becomes {"PAN" : "******7890"}.
    std::size_t end = text.find_first_of("\",}", at);
    if (end == std::string::npos) end = text.size();
    out.append(text, done, at - done);
    out += MaskPan(text.substr(at, end - at));
    done = end;
  }
  out.append(text, done, std::string::npos);
  return out;
}

// A chunk may end anywhere, even inside a string or an escape.
void PosAnswerStream::Add(std::string_view bytes) { bytes_.append(bytes); }

void PosAnswerStream::SkipSpaceInFront() {
  // Erasing bytes now would shift the text under the saved scan position.
  if (scanned_ > 0) return;  // inside a message
  std::size_t start = 0;
  while (start < bytes_.size() && static_cast<unsigned char>(bytes_[start]) <= 0x20) ++start;
  bytes_.erase(0, start);
}

// One past the bracket that closes the message in front, once it has come.
std::optional<std::size_t> PosAnswerStream::MessageEnd() {
  // The opening bracket in front is counted here without being read, as Next has already checked
  // it.
  if (scanned_ == 0) {
    depth_ = 1;
    scanned_ = 1;
  }
  // Position, depth and string state are members, so the scan resumes where the bytes ran out and
  // does not reread a long message with each chunk. Brackets inside strings are not counted.
  for (; scanned_ < bytes_.size(); ++scanned_) {
    const char c = bytes_[scanned_];
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
      }
    } else if (c == '"') {
      inString_ = true;
    } else if (c == '{' || c == '[') {
      ++depth_;
    } else if ((c == '}' || c == ']') && --depth_ == 0) {
      return scanned_ + 1;
    }
  }
  return std::nullopt;
}

// Call it until it returns nothing, then add more bytes. With OK{"a":1}{ buffered it yields OK
// marked false, then {"a":1} marked true, then nothing while the last bracket waits for its end.
std::optional<PosAnswerStream::Piece> PosAnswerStream::Next() {
  SkipSpaceInFront();
  if (bytes_.empty()) return std::nullopt;
  Piece piece;
  if (bytes_[0] != '{' && bytes_[0] != '[') {
    // No message starts here: everything up to the next one that may.
    const std::size_t next = std::min(bytes_.find_first_of("{["), bytes_.size());
    piece = Piece{bytes_.substr(0, next), false};
    bytes_.erase(0, next);
    return piece;
  }
  const auto end = MessageEnd();
  if (!end) return std::nullopt;
  piece = Piece{bytes_.substr(0, *end), true};
  bytes_.erase(0, *end);
  // The next message starts at offset 0 again; MessageEnd sets the depth anew when it sees a scan
  // position of 0.
  scanned_ = 0;
  inString_ = escaped_ = false;
  return piece;
}

bool SecondsExceeded(int limit, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::time_point start) {
  // The cast drops fractions and the comparison is strict: with a limit of 5, 5.9 seconds is not
  // exceeded but 6.0 is.
  return std::chrono::duration_cast<std::chrono::seconds>(now - start).count() > limit;
}

}  // namespace cardterminal
