/*
 * Turns a request name or a purchase's figures into indented JSON text. Each request starts as the
 * same object of method and step, gains a params object where it has arguments, and is then
 * serialised. Amounts first pass through a conversion from double to plain decimal text. Callers
 * add the framing NULs afterwards with the padding helpers, and no state is kept between calls.
 */
#include "cardterminal/PosRequest.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <nlohmann/json.hpp>
#include <strings.h>

#include "cardterminal/IndentedJson.h"

namespace cardterminal {

namespace {

using Json = nlohmann::ordered_json;

const std::array<const char*, 6> kPlainRequests = {"PingDevice",   "GetTerminalInfo", "ReadCardDiscount",
                                                   "ReadCardBank", "getMerchantList", "getMaskList"};
const std::array<const char*, 5> kServiceMessages = {"identify", "getLastResult", "getLastStatMsgCode",
                                                     "getLastStatMsgDescription", "interrupt"};

// The ordered JSON type keeps members in insertion order, so method and step come before any
// params added later.
Json Request(const std::string& method) {
  Json request;
  request["method"] = method;
  request["step"] = 0;
  return request;
}

// Returns the table's own spelling, so "pingdevice" goes out as "PingDevice"; nullptr when no
// entry matches.
template <std::size_t N>
const char* Find(const std::array<const char*, N>& names, const std::string& name) {
  for (const char* known : names) {
    if (strcasecmp(known, name.c_str()) == 0) return known;
  }
  return nullptr;
}

}  // namespace

std::string BuildPosRequest(const std::string& name) {
  if (const char* plain = Find(kPlainRequests, name)) return WriteIndentedJson(Request(plain));
  const char* service = Find(kServiceMessages, name);
  if (!service) return {};
  Json request = Request("ServiceMessage");
  request["params"]["msgType"] = service;
  return WriteIndentedJson(request);
}

std::string BuildPurchaseRequest(double amount, double discount, int merchant) {
  Json request = Request("Purchase");
  // The reference points into request's member storage, so add no further member to request while
  // params is in use.
  Json& params = request["params"];
  params["amount"] = PosAmountText(amount);
  params["discount"] = PosAmountText(discount);
  params["merchantId"] = std::to_string(merchant);
  params["facepay"] = "false";  // the terminal wants the text, not the literal
  return WriteIndentedJson(request);
}

std::string BuildMerchantRequest(const std::string& method, int merchant) {
  Json request = Request(method);
  request["params"]["merchantId"] = std::to_string(merchant);
  return WriteIndentedJson(request);
}

// Rounded to 15 significant digits in scientific form, then written out in
// full: a terminal reads plain decimals only, so 0.00001 must not go out as
// "1e-05".
std::string PosAmountText(double value) {
  if (!std::isfinite(value)) return "0";
  char text[64];
  // Precision 14 counts the digits behind the point; with the one in front that makes 15.
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14);
  if (ec != std::errc()) return "0";
  std::string_view scientific(text, static_cast<std::size_t>(end - text));
  const bool negative = scientific.front() == '-';
  if (negative) scientific.remove_prefix(1);
  const std::size_t e = scientific.find('e');
  std::string digits(1, scientific[0]);
  digits.append(scientific.substr(2, e - 2));  // behind the point of "d.ddd"
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Negative zero also ends here, before the sign is put back.
  if (digits == "0") return "0";
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a plus is stepped over.
  std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0), scientific.data() + scientific.size(),
                  exponent);
  const long point = exponent + 1L;  // digits in front of the decimal point
  const long count = static_cast<long>(digits.size());
  std::string plain;
  if (point <= 0) {
    // 0.05 has digits "5" and exponent -2, so point is -1 and one zero goes in between.
    plain = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= count) {
    // 1500 has digits "15" and point 4, so two zeros follow.
    plain = digits + std::string(static_cast<std::size_t>(point - count), '0');
  } else {
    // 1234.5 has digits "12345" and point 4, giving "1234" and "5".
    plain = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return negative ? "-" + plain : plain;
}

// The early return also keeps the unsigned subtraction from wrapping. c may be NUL, as the string
// carries its own length.
std::string PadLeftChar(char c, const std::string& text, std::size_t length) {
  if (text.size() >= length) return text;
  return std::string(length - text.size(), c) + text;
}

std::string PadRightChar(char c, const std::string& text, std::size_t length) {
  if (text.size() >= length) return text;
  return text + std::string(length - text.size(), c);
}

}  // namespace cardterminal
