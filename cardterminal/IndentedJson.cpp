/*
 * Builds the text by recursion: WriteValue hands objects to WriteObject, which comes back to
 * WriteValue for each member one level deeper.
 */
#include "cardterminal/IndentedJson.h"

namespace cardterminal {

namespace {

const char* const kLineBreak = "\r\n";

// Declared ahead because the two functions call each other.
void WriteValue(std::string& out, const nlohmann::ordered_json& value, int level);

void WriteObject(std::string& out, const nlohmann::ordered_json& object, int level) {
  const std::string inner(static_cast<std::size_t>(level + 1) * 2, ' ');
  out += '{';
  bool first = true;
  for (const auto& [key, member] : object.items()) {
    out += first ? "" : ",";
    // Dumping the key as a JSON string supplies its quotes and escapes.
    out += kLineBreak + inner + nlohmann::ordered_json(key).dump(-1, ' ', true) + ':';
    WriteValue(out, member, level + 1);
    first = false;
  }
  // An empty object still gets this break, so its braces stand on two lines.
  out += kLineBreak + std::string(static_cast<std::size_t>(level) * 2, ' ') + '}';
}

void WriteValue(std::string& out, const nlohmann::ordered_json& value, int level) {
  if (value.is_object()) {
    WriteObject(out, value, level);
  } else {
    out += value.dump(-1, ' ', true);  // scalars and arrays on one line
  }
}

}  // namespace

std::string WriteIndentedJson(const nlohmann::ordered_json& value) {
  std::string out;
  WriteValue(out, value, 0);
  return out;
}

}  // namespace cardterminal
