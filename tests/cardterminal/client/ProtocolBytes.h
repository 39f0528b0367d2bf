// Requests as the terminal protocol has them on the wire, written out by
// hand for the tests.
#pragma once

#include <string>

namespace protocolbytes {

using namespace std::string_literals;

inline const std::string kPing = "\0{\r\n  \"method\":\"PingDevice\",\r\n  \"step\":0\r\n}\0\r\n"s;
inline const std::string kIdentify =
    "{\r\n  \"method\":\"ServiceMessage\",\r\n  \"step\":0,\r\n  \"params\":{\r\n    \"msgType\":\"identify\"\r\n  "
    "}\r\n}"
    "\0\r\n"s;

}  // namespace protocolbytes
