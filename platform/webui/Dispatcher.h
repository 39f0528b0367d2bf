// Turns the browser's messages into events of its session: checks their
// shape, finds the control, and queues the handler on the session thread.
// Anything it cannot accept gets a refusal message; the session goes on.
#pragma once

#include <string>

#include "platform/webui/Session.h"

namespace webui {

void Dispatch(Session& session, const std::string& text);

// The refusal sent for a message that was not accepted.
nlohmann::json Refusal(const std::string& reason);

}  // namespace webui
