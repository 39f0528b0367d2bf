#include "cardterminal/PosRequest.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <strings.h>

#include "cardterminal/IndentedJson.h"

namespace cardterminal {

namespace {

using Json = nlohmann::ordered_json;

const std::array<const char*, 6> kPlainRequests = {
    "PingDevice", "GetTerminalInfo", "ReadCardDiscount", "ReadCardBank", "getMerchantList", "getMaskList"};
const std::array<const char*, 5> kServiceMessages = {
    "identify", "getLastResult", "getLastStatMsgCode", "getLastStatMsgDescription", "interrupt"};

Json Request(const std::string& method) {
  Json request;
  request["method"] = method;
  request["step"] = 0;
  return request;
}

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

std::string PosAmountText(double value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  std::string result(text, end);
  return result == "-0" ? "0" : result;
}

std::string PadLeftChar(char c, const std::string& text, std::size_t length) {
  if (text.size() >= length) return text;
  return std::string(length - text.size(), c) + text;
}

std::string PadRightChar(char c, const std::string& text, std::size_t length) {
  if (text.size() >= length) return text;
  return text + std::string(length - text.size(), c);
}

}  // namespace cardterminal
