#include "appcore/UserErrors.h"

#include "appcore/LangText.h"
#include "platform/db/Error.h"
#include "platform/report/Error.h"
#include "platform/rtl/Log.h"
#include "platform/webui/Edits.h"

namespace {

constexpr std::intptr_t kArithmeticError = 335544321;    // isc_arith_except
constexpr std::intptr_t kNumericOutOfRange = 335544779;  // isc_numeric_out_of_range
constexpr std::intptr_t kDatabaseException = 335544517;  // isc_except: raised by a procedure

// The message a procedure of the database raised: the last line of the
// status text ("exception 3", "-LMB_ERROR", "-the message").
std::string RaisedMessage(const std::string& status) {
  const std::size_t end = status.find_last_of('\n');
  std::string line = end == std::string::npos ? status : status.substr(end + 1);
  if (!line.empty() && line.front() == '-') line.erase(0, 1);
  return line;
}

}  // namespace

std::string_view ErrorTextKey(const std::exception& e) {
  if (const auto* refusal = dynamic_cast<const UserError*>(&e)) return refusal->TextKey();
  if (const auto* typed = dynamic_cast<const webui::InputRefused*>(&e))
    return typed->Why() == webui::InputRefused::Reason::NotANumber ? "notanumber" : "valueoutofrange";
  if (const auto* printing = dynamic_cast<const report::Error*>(&e)) {
    switch (printing->Kind()) {
      case report::ErrorKind::SpoolerDown:
        return "printingnotreachable";
      case report::ErrorKind::NoPrinter:
        return "printernotfound";
      default:
        return "printingfailed";
    }
  }
  if (const auto* data = dynamic_cast<const db::Error*>(&e)) {
    if (data->HasCode(kArithmeticError) || data->HasCode(kNumericOutOfRange)) return "valueoutofrange";
    if (db::IsLockConflict(*data)) return "lockconflict";
  }
  return "operationfailed";
}

std::string UserErrorText(const std::exception& e) {
  rtl::WriteLog(std::string("Error: ") + e.what());
  // The back office's own messages reach the user as the database words them.
  if (const auto* data = dynamic_cast<const db::Error*>(&e); data && data->HasCode(kDatabaseException)) {
    std::string message = RaisedMessage(e.what());
    if (!message.empty()) return message;
  }
  return GetLangText(std::string(ErrorTextKey(e)));
}
