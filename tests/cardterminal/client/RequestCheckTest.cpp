// The simulator's own check of the requests: it must catch every way in
// which a client could break the protocol.
#include <gtest/gtest.h>

#include "tests/cardterminal/client/ProtocolBytes.h"
#include "tools/terminal-sim/RequestCheck.h"

namespace {

using namespace std::string_literals;

using protocolbytes::kPing;
// The s suffix makes this a std::string that keeps the NUL and what follows it. The wrong requests
// below are mostly made from this one.
const std::string kPurchase =
    "{\r\n  \"method\":\"Purchase\",\r\n  \"step\":0,\r\n  \"params\":{\r\n    \"amount\":\"125.5\",\r\n"
    "    \"discount\":\"0\",\r\n    \"merchantId\":\"7\",\r\n    \"facepay\":\"false\"\r\n  }\r\n}\0\r\n"s;

// Changes the first match only. The text looked for must be there: otherwise find gives npos and
// replace throws std::out_of_range, so a mistyped row breaks the test rather than passing
// unnoticed.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST(RequestCheck, AcceptsTheProtocolsBytesOnly) {
  struct Case {
    const char* name;
    std::string request;
    bool good;
  };
  // Most wrong rows differ from a good request in one point only, so a failure names the rule that
  // was missed. The leading NUL is required for the ping and forbidden for the purchase.
  const Case cases[] = {
      {"ping", kPing, true},
      {"ping without its leading NUL", kPing.substr(1), false},
      {"purchase", kPurchase, true},
      {"status query",
       "{\r\n  \"method\":\"ServiceMessage\",\r\n  \"step\":0,\r\n  \"params\":{\r\n"
       "    \"msgType\":\"getLastStatMsgCode\"\r\n  }\r\n}\0\r\n"s,
       true},
      {"report",
       "{\r\n  \"method\":\"Verify\",\r\n  \"step\":0,\r\n  \"params\":{\r\n    \"merchantId\":\"12\"\r\n  }\r\n}\0\r\n"s,
       true},
      {"a NUL in front of another request", "\0"s + kPurchase, false},
      {"LF line breaks", Replaced(kPurchase, "\r\n  \"step\"", "\n  \"step\""), false},
      {"members in another order",
       Replaced(kPurchase, "\"amount\":\"125.5\",\r\n    \"discount\":\"0\"",
                "\"discount\":\"0\",\r\n    \"amount\":\"125.5\""),
       false},
      {"three blanks", Replaced(kPurchase, "\r\n    \"amount", "\r\n     \"amount"), false},
      {"a blank after the colon", Replaced(kPurchase, "\"step\":0", "\"step\": 0"), false},
      {"step as a string", Replaced(kPurchase, "\"step\":0", "\"step\":\"0\""), false},
      {"facepay as the literal", Replaced(kPurchase, "\"facepay\":\"false\"", "\"facepay\":false"), false},
      {"an amount in exponent form", Replaced(kPurchase, "125.5", "1e-05"), false},
      {"an amount with a trailing zero", Replaced(kPurchase, "125.5", "125.50"), false},
      {"a merchant that is no number", Replaced(kPurchase, "\"7\"", "\"x\""), false},
      {"an unknown method", Replaced(kPing.substr(1), "PingDevice", "Reboot"), false},
      {"no JSON", "}\0\r\n"s, false},
  };
  // CheckRequest answers with what is wrong, so an empty result means that the request is good.
  for (const Case& c : cases) EXPECT_EQ(termsim::CheckRequest(c.request).empty(), c.good) << c.name;
}

// For a ServiceMessage the kind is its msgType, otherwise the method. Reading the kind is more
// lenient than the check: JSON without line breaks or tail will do, and text that is no JSON gives
// an empty kind.
TEST(RequestCheck, KindIsTheMethodOrTheMessageType) {
  EXPECT_EQ(termsim::RequestKind(kPing), "PingDevice");
  EXPECT_EQ(termsim::RequestKind("{\"method\":\"ServiceMessage\",\"params\":{\"msgType\":\"interrupt\"}}"),
            "interrupt");
  EXPECT_EQ(termsim::RequestKind("nothing"), "");
}

}  // namespace
