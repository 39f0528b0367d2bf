// Ready-made terminal messages for scripts.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace termsim {

// A message as the terminal sends it: compact JSON, NUL, CR LF.
std::string Message(const nlohmann::json& body);

std::string PingAnswer();
std::string IdentifyAnswer(const std::string& vendor, const std::string& model);
// "error": true with the description, for any method.
std::string ErrorAnswer(const std::string& method, const std::string& description);
std::string StatusAnswer(const nlohmann::json& code);
std::string ServiceAnswer(const std::string& msgType, const nlohmann::json& params = nlohmann::json::object());
// A successful purchase with the given record members.
std::string PurchaseApproved(const nlohmann::json& params);
// The same message with its members in another order: "method" last, as
// some terminals write it.
std::string MethodLast(const std::string& message);

}  // namespace termsim
