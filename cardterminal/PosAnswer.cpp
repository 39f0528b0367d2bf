#include "cardterminal/PosAnswer.h"

#include <array>
#include <charconv>
#include <regex>
#include <sstream>
#include <strings.h>

namespace cardterminal {

namespace {

using nlohmann::json;

// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                     : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = length > 1 ? byte(i + 1) : 0x80;
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;  // overlong forms, surrogates, beyond U+10FFFF
  }
  return length;
}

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
  std::istringstream in(ValidUtf8(received.substr(start)));
  json value;
  try {
    in >> value;  // reads the first value and leaves the rest alone
  } catch (const json::exception&) {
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

bool PosErrorFlag(const json& answer) {
  return strcasecmp(PosValueText(answer, "error").c_str(), "true") == 0;
}

bool PosIsError(bool flag, const std::string& text) {
  return flag || text.find_first_not_of(" \t\r\n") != std::string::npos;
}

std::optional<long long> PosWholeNumber(const std::string& text) {
  long long number = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, number);
  if (ec != std::errc() || stop != end || text.empty()) return std::nullopt;
  return number;
}

std::string PosStatusText(const std::string& code) {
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

std::string PaymentResultText(const json& answer) {
  return "RRN " + PosParamText(answer, "rrn") + "| AID " + PosParamText(answer, "approvalCode") +
         "| TID " + PosParamText(answer, "invoiceNumber") + "| PAN " + PosParamText(answer, "pan") +
         "| IssuerName " + PosParamText(answer, "issuerName") + "| MerchantID " +
         PosParamText(answer, "merchant") + "| TerminalID " + PosParamText(answer, "terminalId");
}

std::string MaskPan(const std::string& pan) {
  std::size_t digits = 0;
  for (char c : pan) digits += (c >= '0' && c <= '9') ? 1 : 0;
  std::string masked = pan;
  for (char& c : masked) {
    if (c < '0' || c > '9') continue;
    if (digits-- > 4) c = '*';
  }
  return masked;
}

std::string MaskPanInText(const std::string& text) {
  static const std::regex kPan(R"(("pan"\s*:\s*"?)([^",}]*))", std::regex::icase);
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), kPan), end; it != end; ++it) {
    const std::smatch& match = *it;
    out.append(last, match[2].first);
    out += MaskPan(match[2].str());
    last = match[2].second;
  }
  out.append(last, text.cend());
  return out;
}

bool SecondsExceeded(int limit, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::seconds>(now - start).count() > limit;
}

}  // namespace cardterminal
