/*
 * Judges a request by writing out the text it should have been and comparing the two byte for
 * byte. Body cuts the JSON out of its framing, RequestKind names the request, ExpectedText
 * rebuilds it from that kind and the few values it carries, and CheckRequest adds the framing and
 * reports the first difference. The parser merely fetches values, so an equivalent object with
 * other spacing or member order still fails. No state is kept between calls.
 */
#include "tools/terminal-sim/RequestCheck.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace termsim {

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

const std::string kBreak = "\r\n";
// The length is given because the literal starts with NUL; without it the string would come out
// empty.
const std::string kEnd("\0\r\n", 3);

const char* const kPlainMethods[] = {"PingDevice",   "GetTerminalInfo", "ReadCardDiscount",
                                     "ReadCardBank", "getMerchantList", "getMaskList"};
// RequestKind reports these by their "msgType", so they are looked up without the "ServiceMessage"
// around them.
const char* const kServiceTypes[] = {"identify", "getLastResult", "getLastStatMsgCode", "getLastStatMsgDescription",
                                     "interrupt"};

// "method" and "step" 0, then the string members of "params" when there are
// any; every line ends with CR LF, two blanks per level.
std::string Expected(const std::string& method, const Members& params) {
  // Values go in unescaped, which holds because callers pass fixed words or text that has passed
  // the number checks.
  std::string text = "{" + kBreak + "  \"method\":\"" + method + "\"," + kBreak + "  \"step\":0";
  if (!params.empty()) {
    text += "," + kBreak + "  \"params\":{" + kBreak;
    for (std::size_t i = 0; i < params.size(); ++i) {
      text +=
          "    \"" + params[i].first + "\":\"" + params[i].second + "\"" + (i + 1 < params.size() ? "," : "") + kBreak;
    }
    text += "  }";
  }
  return text + kBreak + "}";
}

bool Digits(const std::string& text, std::size_t from, std::size_t to) {
  // An empty range fails, which rejects both a missing value and "5." with nothing behind the
  // point.
  if (from >= to) return false;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// A whole number in decimal: no sign, no leading zero.
bool WholeNumber(const std::string& text) {
  // "0" passes and "007" fails; Digits has already refused an empty text when text[0] is read.
  return Digits(text, 0, text.size()) && (text.size() == 1 || text[0] != '0');
}

// A plain decimal: an optional minus, a whole number, and when there is a
// point, digits behind it that do not end in 0; never an exponent.
bool PlainDecimal(const std::string& text) {
  // For "-12.5" start is 1 and point 3, so whole is "12" and the digits checked behind the point
  // are "5". "12.50" fails on its last 0, ".5" on its empty whole part.
  const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(start, point == std::string::npos ? std::string::npos : point - start);
  if (!WholeNumber(whole)) return false;
  if (point == std::string::npos) return true;
  return Digits(text, point + 1, text.size()) && text.back() != '0';
}

// A missing or non-string value comes back empty and then fails the number checks, so an amount
// sent as a JSON number is reported too.
std::string Param(const nlohmann::json& body, const char* key) {
  const auto params = body.find("params");
  if (params == body.end() || !params->is_object()) return {};
  const auto value = params->find(key);
  return value != params->end() && value->is_string() ? value->get<std::string>() : std::string();
}

nlohmann::json Body(const std::string& request) {
  const auto start = request.find('{');
  const auto end = request.rfind('}');
  // Null here and the discarded value of a failed parse, which does not throw, both fail the
  // callers' is_object test.
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  return nlohmann::json::parse(request.substr(start, end - start + 1), nullptr, false);
}

// The expected text of the request, or an explanation starting with "!".
std::string ExpectedText(const std::string& kind, const nlohmann::json& body) {
  for (const char* plain : kPlainMethods) {
    if (kind == plain) return Expected(plain, {});
  }
  for (const char* type : kServiceTypes) {
    if (kind == type) return Expected("ServiceMessage", {{"msgType", type}});
  }
  if (kind == "Purchase") {
    const std::string amount = Param(body, "amount");
    const std::string discount = Param(body, "discount");
    const std::string merchant = Param(body, "merchantId");
    if (!PlainDecimal(amount)) return "!amount is not a plain decimal: \"" + amount + "\"";
    if (!PlainDecimal(discount)) return "!discount is not a plain decimal: \"" + discount + "\"";
    if (!WholeNumber(merchant)) return "!merchantId is not a whole number: \"" + merchant + "\"";
    // The request's own values are put back in, so their form is checked but not whether the
    // amount is the intended one.
    return Expected("Purchase",
                    {{"amount", amount}, {"discount", discount}, {"merchantId", merchant}, {"facepay", "false"}});
  }
  if (kind == "Audit" || kind == "Verify") {
    const std::string merchant = Param(body, "merchantId");
    if (!WholeNumber(merchant)) return "!merchantId is not a whole number: \"" + merchant + "\"";
    return Expected(kind, {{"merchantId", merchant}});
  }
  // The "!" cannot be mistaken for a request, since Expected starts its text with "{".
  return "!no request of the protocol: \"" + kind + "\"";
}

}  // namespace

std::string RequestKind(const std::string& request) {
  const nlohmann::json body = Body(request);
  if (!body.is_object()) return {};
  const auto text = [&](const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  const std::string method = text(body, "method");
  // A "ServiceMessage" without a "params" object keeps that name as its kind, which ExpectedText
  // then rejects.
  if (method == "ServiceMessage" && body.contains("params") && body["params"].is_object()) {
    return text(body["params"], "msgType");
  }
  return method;
}

std::string CheckRequest(const std::string& request) {
  const nlohmann::json body = Body(request);
  if (!body.is_object()) return "not a JSON object";
  const std::string kind = RequestKind(request);
  const std::string expected = ExpectedText(kind, body);
  if (expected.rfind('!', 0) == 0) return expected.substr(1);
  // Only the connection check carries a NUL in front as well.
  const std::string framed = (kind == "PingDevice" ? std::string(1, '\0') : std::string()) + expected + kEnd;
  if (request == framed) return {};
  // If one text is the beginning of the other, this stops at the shorter length. A "PingDevice"
  // lacking just its leading NUL gives byte 0 of 45, expected 46.
  std::size_t at = 0;
  while (at < request.size() && at < framed.size() && request[at] == framed[at]) ++at;
  return kind + ": differs from the protocol at byte " + std::to_string(at) + " of " + std::to_string(request.size()) +
         " (expected " + std::to_string(framed.size()) + " bytes)";
}

}  // namespace termsim
