/*
 * Checks each browser message in Dispatch and posts the work to the session, so controls and boxes
 * are touched only when the queued event runs. Shape and size are checked before queueing; whether
 * the control exists, can be reached and is enabled is checked when its turn comes, because
 * earlier events may have changed that. A message that fails either stage is answered with a
 * refusal.
 */
#include "platform/webui/Dispatcher.h"

namespace webui {

namespace {

constexpr std::size_t kMaxName = 64;
// A browser cannot pile up more events than this behind a busy handler.
constexpr std::size_t kMaxPending = 1000;

bool IsShortText(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  // The limit counts bytes, not characters: 64 pass, 65 do not.
  return it != j.end() && it->is_string() && it->get_ref<const std::string&>().size() <= kMaxName;
}

// The event's data is read here, before the handler: what the handler itself
// throws, JSON errors included, is a handler's error the session shows and logs.
void QueueControlEvent(Session& session, const nlohmann::json& msg) {
  // Dispatch has already checked that ev and id are present strings; reading a missing key of a
  // constant JSON object this way is undefined.
  std::string ev = msg["ev"].get<std::string>();
  std::optional<EventData> data = ReadEventData(ev, msg);
  if (!data) return session.SendNow(Refusal("malformed event data"));
  // The id, name and data are moved into the event, since the message itself is gone by the time
  // it runs. The control is found by id then, not held by pointer, as it may have been removed
  // meanwhile.
  session.Post([&session, id = msg["id"].get<std::string>(), ev = std::move(ev), data = std::move(*data)] {
    Control* c = session.FindControl(id);
    if (!c) return session.SendNow(Refusal("unknown control " + id));
    if (!session.Reachable(*c)) {
      // A control out of reach with no box open is simply not on the screen; with one open, the
      // boxes are shown again before the refusal.
      if (!session.BoxOpen()) return session.SendNow(Refusal("control not on the screen " + id));
      session.ShowOpenBoxes();
      return session.SendNow(Refusal("a message box is open " + id));
    }
    if (!c->Operable()) return session.SendNow(Refusal("control disabled " + id));
    if (c->BrowserChangedBy(ev)) c->ForgetSentProps();
    if (!session.HandleControlEvent(*c, ev, data)) session.SendNow(Refusal("unknown event " + ev));
  });
}

void QueueAnswer(Session& session, int box, int result, std::string value) {
  session.Post([&session, box, result, value = std::move(value)] {
    if (!session.AnswerBox(box, result, value)) session.SendNow(Refusal("no such message box " + std::to_string(box)));
  });
}

}  // namespace

nlohmann::json Refusal(const std::string& reason) { return {{"t", "refused"}, {"reason", reason}}; }

// Only what the user does counts as contact: an open page that nobody
// touches lets its session time out.
void Dispatch(Session& session, const std::string& text) {
  // With exceptions switched off, text that is not JSON gives a discarded value, which the next
  // test refuses.
  nlohmann::json msg = nlohmann::json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object() || !IsShortText(msg, "t"))
    return session.SendNow(Refusal("malformed message"));
  const std::string& type = msg["t"].get_ref<const std::string&>();
  if (type == "ping") return;
  session.Touch();
  // The limit holds for events, resizes and box answers alike; pings have returned before it.
  if (session.Pending() >= kMaxPending) return session.SendNow(Refusal("too many events"));
  if (type == "ev") {
    if (!IsShortText(msg, "id") || !IsShortText(msg, "ev")) return session.SendNow(Refusal("malformed event"));
    return QueueControlEvent(session, msg);
  }
  if (type == "resize") {
    auto wi = msg.find("w"), hi = msg.find("h");
    if (wi == msg.end() || hi == msg.end() || !wi->is_number_integer() || !hi->is_number_integer())
      return session.SendNow(Refusal("malformed screen size"));
    int w = wi->get<int>(), h = hi->get<int>();
    if (w <= 0 || h <= 0 || w > 100000 || h > 100000) return session.SendNow(Refusal("malformed screen size"));
    session.Post([&session, w, h] { session.SetScreenSize(w, h); });
    return;
  }
  if (type == "msg") {
    auto id = msg.find("id"), result = msg.find("result");
    if (id == msg.end() || !id->is_number_integer() || result == msg.end() || !result->is_number_integer())
      return session.SendNow(Refusal("malformed answer"));
    std::string value;
    // A missing value, or one that is not a string, is taken as an empty text and does not refuse
    // the answer.
    if (auto v = msg.find("value"); v != msg.end() && v->is_string()) value = v->get<std::string>();
    return QueueAnswer(session, id->get<int>(), result->get<int>(), std::move(value));
  }
  session.SendNow(Refusal("unknown message " + type));
}

}  // namespace webui
