/*
 * Builds terminal messages as JSON values and leaves the framing to Message; MethodLast instead
 * edits a finished message as text. Objects of this JSON type keep their members sorted by name,
 * so the order written in the code is not the order sent.
 */
#include "tools/terminal-sim/TerminalAnswers.h"

namespace termsim {

using nlohmann::json;

std::string Message(const json& body) { return body.dump() + std::string("\0\r\n", 3); }

std::string PingAnswer() {
  return Message({{"method", "PingDevice"}, {"step", 0}, {"error", false}, {"errorDescription", ""}});
}

std::string IdentifyAnswer(const std::string& vendor, const std::string& model) {
  return Message({{"method", "identify"},
                  {"step", 0},
                  {"error", false},
                  {"errorDescription", ""},
                  {"params", {{"vendor", vendor}, {"model", model}}}});
}

std::string ErrorAnswer(const std::string& method, const std::string& description) {
  return Message({{"method", method}, {"step", 0}, {"error", true}, {"errorDescription", description}});
}

std::string ServiceAnswer(const std::string& msgType, const json& params) {
  // Works on a copy, and msgType replaces a member of that name in params.
  json all = params;
  all["msgType"] = msgType;
  return Message({{"method", "ServiceMessage"}, {"step", 0}, {"error", false}, {"params", all}});
}

std::string StatusAnswer(const json& code) { return ServiceAnswer("getLastStatMsgCode", {{"LastStatMsgCode", code}}); }

std::string PurchaseApproved(const json& params) {
  return Message({{"method", "Purchase"}, {"step", 0}, {"error", false}, {"errorDescription", ""}, {"params", params}});
}

std::string MethodLast(const std::string& message) {
  // The parser must not see the framing, so the text is cut at the NUL.
  json body = json::parse(message.substr(0, message.find('\0')));
  const json method = body["method"];
  body.erase("method");
  std::string text = body.dump();
  // Goes in before the closing brace; the leading comma needs another member ahead of it.
  text.insert(text.size() - 1, ",\"method\":" + method.dump());
  return text + std::string("\0\r\n", 3);
}

}  // namespace termsim
