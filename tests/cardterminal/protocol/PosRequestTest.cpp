/*
 * Checks the request texts meant for the card terminal: their lines, key order and quoting, the
 * number format, the padding that frames a request, and the JSON writer. Whole strings are
 * compared, so a changed blank, key order or line break fails a test. A small helper joins the
 * expected lines with CRLF.
 */
#include <gtest/gtest.h>

#include "cardterminal/IndentedJson.h"
#include "cardterminal/PosRequest.h"

using namespace cardterminal;

namespace {

// The separator goes in front of a line once text holds something, so the result has no CRLF at
// its end.
std::string Crlf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

}  // namespace

TEST(PosRequest, PingDeviceFramedIsTheKnownBytes) {
  const unsigned char expected[] = {0x00, 0x7b, 0x0d, 0x0a, 0x20, 0x20, 0x22, 0x6d, 0x65, 0x74, 0x68, 0x6f,
                                    0x64, 0x22, 0x3a, 0x22, 0x50, 0x69, 0x6e, 0x67, 0x44, 0x65, 0x76, 0x69,
                                    0x63, 0x65, 0x22, 0x2c, 0x0d, 0x0a, 0x20, 0x20, 0x22, 0x73, 0x74, 0x65,
                                    0x70, 0x22, 0x3a, 0x30, 0x0d, 0x0a, 0x7d, 0x00, 0x0d, 0x0a};
  const std::string ping = BuildPosRequest("PingDevice");
  // The widths are totals: the 42 characters of ping grow to 43 with the leading zero byte and to
  // 44 with the trailing one, and CRLF makes 46.
  const std::string framed = PadRightChar('\0', PadLeftChar('\0', ping, ping.size() + 1), ping.size() + 2) + "\r\n";
  // The length is passed because the array starts with a zero byte, at which a plain C-string
  // constructor would stop.
  EXPECT_EQ(framed, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(PosRequest, StatusQueryIsSevenLinesOf105BytesFramed) {
  const std::string text = BuildPosRequest("getLastStatMsgCode");
  EXPECT_EQ(text, Crlf({"{", "  \"method\":\"ServiceMessage\",", "  \"step\":0,", "  \"params\":{",
                        "    \"msgType\":\"getLastStatMsgCode\"", "  }", "}"}));
  // The text is 102 characters long, 12 of them in its six line breaks.
  EXPECT_EQ(text.size() + 3, 105u);
}

TEST(PosRequest, PurchaseCarriesItsValuesAsStrings) {
  EXPECT_EQ(BuildPurchaseRequest(125.5, 0, 7),
            Crlf({"{", "  \"method\":\"Purchase\",", "  \"step\":0,", "  \"params\":{", "    \"amount\":\"125.5\",",
                  "    \"discount\":\"0\",", "    \"merchantId\":\"7\",", "    \"facepay\":\"false\"", "  }", "}"}));
}

TEST(PosRequest, ReportsCarryTheMerchant) {
  EXPECT_EQ(BuildMerchantRequest("Verify", 12), Crlf({"{", "  \"method\":\"Verify\",", "  \"step\":0,",
                                                      "  \"params\":{", "    \"merchantId\":\"12\"", "  }", "}"}));
}

TEST(PosRequest, NamesAreKnownWithoutRegardToCase) {
  struct Case {
    const char* name;
    std::string expected;
  };
  // INTERRUPT becomes a ServiceMessage with a msgType, not a method of its own. Purchase gives an
  // empty text here, since its values come in through BuildPurchaseRequest.
  const Case cases[] = {
      {"getmerchantlist", Crlf({"{", "  \"method\":\"getMerchantList\",", "  \"step\":0", "}"})},
      {"INTERRUPT", Crlf({"{", "  \"method\":\"ServiceMessage\",", "  \"step\":0,", "  \"params\":{",
                          "    \"msgType\":\"interrupt\"", "  }", "}"})},
      {"Purchase", ""},
      {"", ""},
      {"nonsense", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildPosRequest(c.name), c.expected) << c.name;
}

TEST(PosRequest, AmountTextIsShortest) {
  // No exponent appears and 15 significant digits are kept: 123456789012345678 becomes
  // 123456789012346 and three zeros, and 0.1 + 0.2, stored as 0.30000000000000004, becomes 0.3.
  const std::pair<double, const char*> cases[] = {{125.5, "125.5"},
                                                  {100, "100"},
                                                  {99.99, "99.99"},
                                                  {0, "0"},
                                                  {0.1 + 0.2, "0.3"},
                                                  {1234567.89, "1234567.89"},
                                                  {0.00001, "0.00001"},
                                                  {1.5e-7, "0.00000015"},
                                                  {-0.0, "0"},
                                                  {-2.5, "-2.5"},
                                                  {1e20, "100000000000000000000"},
                                                  {123456789012345678.0, "123456789012346000"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(PosAmountText(value), text) << value;
}

TEST(PosRequest, PaddingAddsOnlyWhatIsMissing) {
  EXPECT_EQ(PadLeftChar('*', "ab", 4), "**ab");
  EXPECT_EQ(PadRightChar('*', "ab", 3), "ab*");
  // The width is a minimum, so a longer text is not cut.
  EXPECT_EQ(PadLeftChar('*', "abcd", 2), "abcd");
  EXPECT_EQ(PadRightChar('*', "", 0), "");
}

TEST(IndentedJson, NonAsciiIsEscapedSoTheWireStaysAscii) {
  nlohmann::ordered_json value;
  value["a"] = "Ї";
  EXPECT_EQ(WriteIndentedJson(value), "{\r\n  \"a\":\"\\u0407\"\r\n}");
}
