/*
 * Copies the optional members of a browser message into typed fields, all or nothing. The readers
 * accept an absent or null member and leave their target untouched; ReadEventData stops at the
 * first wrong type and then checks what the named event requires.
 */
#include "platform/webui/EventData.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace webui {

namespace {

// Reads an optional member into `out`; false when it is there with another type.
bool ReadInt(const nlohmann::json& message, const char* key, std::optional<int>& out) {
  auto it = message.find(key);
  if (it == message.end() || it->is_null()) return true;
  // A number written with a fraction, even 3.0, is not an integer to the JSON library and is
  // refused.
  if (!it->is_number_integer()) return false;
  const auto v = it->get<std::int64_t>();
  // The check runs in 64 bits before narrowing: 2147483648 is refused instead of wrapping to a
  // negative int.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

bool ReadText(const nlohmann::json& message, const char* key, std::optional<std::string>& out) {
  auto it = message.find(key);
  if (it == message.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool ReadFlag(const nlohmann::json& message, const char* key, bool& out) {
  auto it = message.find(key);
  if (it == message.end() || it->is_null()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

}  // namespace

std::optional<EventData> ReadEventData(const std::string& event, const nlohmann::json& message) {
  EventData d;
  const bool typed = ReadInt(message, "index", d.index) && ReadInt(message, "row", d.row) &&
                     ReadInt(message, "version", d.version) && ReadInt(message, "node", d.node) &&
                     ReadText(message, "value", d.value) && ReadInt(message, "key", d.key) &&
                     ReadFlag(message, "shift", d.shift.shift) && ReadFlag(message, "ctrl", d.shift.ctrl) &&
                     ReadFlag(message, "alt", d.shift.alt);
  if (!typed) return std::nullopt;
  const bool gridTap = event == "rowclick" || event == "rowhold" || event == "disclose";
  // Only the row's presence is checked here; ListGrid::TakeRow compares it with the rows on
  // display.
  if (gridTap && !d.row) return std::nullopt;
  if (event == "keyup" && !d.key) return std::nullopt;
  return d;
}

}  // namespace webui
