// Writes a JSON value as the card terminals expect their requests: one
// member per line, two blanks of indentation per level, no blank around the
// colon, a nested object opened on its member's line, CR LF line breaks and
// ASCII only (other characters are escaped).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace cardterminal {

std::string WriteIndentedJson(const nlohmann::ordered_json& value);

}  // namespace cardterminal
