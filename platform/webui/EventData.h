// What a browser event carries besides its name and control, read and checked
// before any handler runs: a handler never meets the browser's JSON, so an
// error of the JSON library inside a handler is a handler's error like any other.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/webui/Types.h"

namespace webui {

struct EventData {
  std::optional<int> index;          // a menu item, tab, carousel page, title button or choice
  std::optional<int> row;            // a grid row
  std::optional<int> version;        // the version of the grid's rows the row was tapped in
  std::optional<int> node;           // a nested list's node
  std::optional<std::string> value;  // a field's text as the browser has it
  std::optional<int> key;            // a key-up's key code
  ShiftState shift;
};

// The data of an event message, or nothing when a part of it has the wrong
// type or an event lacks what it cannot do without (a grid tap its row, a
// key-up its key).
std::optional<EventData> ReadEventData(const std::string& event, const nlohmann::json& message);

}  // namespace webui
