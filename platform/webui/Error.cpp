/*
 * Formats three colour channels as "#RRGGBB" text, keeping the low eight bits of each.
 */
#include "platform/webui/Error.h"
#include "platform/webui/Types.h"

#include <cstdio>

namespace webui {

std::string RgbColor(int red, int green, int blue) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", red & 0xFF, green & 0xFF, blue & 0xFF);
  return buf;
}

}  // namespace webui
