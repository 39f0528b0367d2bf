// A browser tab on the sign-in screen of the real server, over the
// WebSocket the browser runtime speaks: it types a password and presses
// Enter, and reads the answer. Used by the sign-in tests and bench_signin.
#pragma once

#include <string>

#include "tests/platform/webui/TestClient.h"

namespace servertest {

// The id of the control named `name` in a batch ("" when it is not there).
inline std::string IdOf(const nlohmann::json& batch, const std::string& name) {
  const std::string text = batch.dump();
  const auto at = text.find("\"name\":\"" + name + "\"");
  if (at == std::string::npos) return {};
  const auto id = text.rfind("\"id\":\"c", at);
  return text.substr(id + 6, text.find('"', id + 6) - id - 6);
}

// A browser tab on the sign-in screen, from one address.
class SignInPage {
 public:
  SignInPage(int port, const std::string& from, int tab, const std::string& cookie = {},
             std::chrono::milliseconds wait = std::chrono::seconds(5))
      : ws_(port, webuitest::JoinQuery(webuitest::TabId(tab)), from, cookie) {
    auto form = ws_.WaitFor([](const nlohmann::json& m) { return !IdOf(m, "mPassword").empty(); }, wait);
    if (form) field_ = IdOf(*form, "mPassword");
  }
  bool Ready() const { return !field_.empty(); }

  // Types the password and presses Enter: the text of the message box that
  // answers (which is then closed), or "signed in". The answer to a wrong
  // password may be held back for half a minute.
  std::string Try(const std::string& password) {
    ws_.Send(nlohmann::json{{"t", "ev"}, {"id", field_}, {"ev", "change"}, {"value", password}});
    ws_.Send(nlohmann::json{{"t", "ev"}, {"id", field_}, {"ev", "keyup"}, {"key", 13}, {"value", password}});
    auto answer = ws_.WaitFor([](const nlohmann::json& m) {
      const std::string text = m.dump();
      return text.find("\"op\":\"msg\"") != std::string::npos || text.find("\"MainmForm\"") != std::string::npos;
    }, std::chrono::seconds(60));
    if (!answer) return "no answer";
    for (const auto& op : (*answer)["ops"]) {
      if (op.value("op", "") != "msg") continue;
      ws_.Send(nlohmann::json{{"t", "msg"}, {"id", op["id"]}, {"result", 1}, {"value", ""}});
      ws_.WaitFor([](const nlohmann::json& m) { return m.dump().find("\"msgclose\"") != std::string::npos; });
      return op.value("text", "");
    }
    return "signed in";
  }

 private:
  webuitest::WsClient ws_;
  std::string field_;
};

}  // namespace servertest
