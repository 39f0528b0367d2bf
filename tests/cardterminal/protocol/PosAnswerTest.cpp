/*
 * Checks how bytes from a terminal become answers and how the answers become text for the bill,
 * the screen and the log. The stream cuts what arrives into messages, the parser turns a message
 * into JSON with its numbers kept as written, and the readers take members out as text. On top of
 * these lie the error rules, the status titles, the payment line and the masking of card numbers.
 * The functions are called directly with fixed input, without a network or a real clock.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Text.h"
#include "cardterminal/PosAnswer.h"

using namespace cardterminal;
using nlohmann::json;

TEST(PosAnswer, CompleteAsSoonAsOneValueParses) {
  struct Case {
    std::string received;
    bool complete;
  };
  // Control characters around the value do not matter, and neither does the unfinished start of a
  // second one behind it. The lengths 10 and 11 are given so that the NULs stay in the strings.
  const Case cases[] = {
      {"{", false},
      {"{\"method\":\"Purchase\"", false},
      {"{\"method\":\"Purchase\"}", true},
      {std::string("{\"a\":1}\0\r\n", 10), true},
      {std::string("\0\r\n {\"a\":1}", 11), true},
      {"{\"a\":1}{\"b\":", true},
      {"", false},
      {std::string("\0\0", 2), false},
      {"not json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePosAnswer(c.received).has_value(), c.complete) << c.received;
}

TEST(PosAnswer, BytesThatAreNotUtf8DoNotBlockTheAnswer) {
  const auto answer = ParsePosAnswer("{\"errorDescription\":\"\xCF\xEE\xEC\xE8\xEB\xEA\xE0\"}");
  ASSERT_TRUE(answer.has_value());
  // None of the seven bytes is valid UTF-8 where it stands. Each is replaced by U+FFFD, which
  // takes three bytes, so the text is 21 bytes long.
  EXPECT_EQ(PosValueText(*answer, "errorDescription").size(), 7u * 3);
}

TEST(PosAnswer, MembersReadAsText) {
  const json answer =
      json::parse(R"({"s":"x","n":2,"f":1.5,"t":true,"no":false,"nil":null,"params":{"LastResult":2,"model":"A930"}})");
  // Booleans read as True and False with a capital. Null and a missing member both give empty
  // text, so a caller cannot tell them apart.
  const std::pair<const char*, const char*> cases[] = {{"s", "x"},      {"n", "2"},  {"f", "1.5"},   {"t", "True"},
                                                       {"no", "False"}, {"nil", ""}, {"missing", ""}};
  for (const auto& [key, text] : cases) EXPECT_EQ(PosValueText(answer, key), text) << key;
  EXPECT_EQ(PosParamText(answer, "LastResult"), "2");
  EXPECT_EQ(PosParamText(answer, "vendor"), "");
  // An answer without params is no error either; its parameters read as empty.
  EXPECT_EQ(PosParamText(json::parse(R"({"method":"x"})"), "model"), "");
}

TEST(PosAnswer, NumbersKeepTheTextTheyCameIn) {
  const std::pair<const char*, const char*> cases[] = {
      {"12345678901234567890123", "12345678901234567890123"},  // beyond a 64-bit whole number
      {"1.10", "1.10"},
      {"1e400", "1e400"},  // beyond a double
      {"-0", "-0"},
      {"2", "2"},
      {"1E+02", "1E+02"},
      {"-0.5e-3", "-0.5e-3"},
      {"\"1.10\"", "1.10"},
      {"\"a \\\" 1.10\"", "a \" 1.10"},  // a number inside a string, behind an escaped quote
      {"true", "True"},
  };
  for (const auto& [value, text] : cases) {
    // The array with 1.0 behind the tested value makes sure that a later number in the same answer
    // does not disturb the text kept for the first.
    const auto answer = ParsePosAnswer(std::string("{\"params\":{\"rrn\":") + value + ",\"n\":[1.0]}}");
    ASSERT_TRUE(answer.has_value()) << value;
    EXPECT_EQ(PosParamText(*answer, "rrn"), text) << value;
  }
  // What JSON does not write as a number is still no answer.
  for (const char* broken : {"01", "1.", ".5", "1e", "--1", "1.5.3", "+1", "0x10", "-"}) {
    EXPECT_FALSE(ParsePosAnswer(std::string("{\"rrn\":") + broken + "}").has_value()) << broken;
  }
}

TEST(PosAnswer, ErrorFlagAndText) {
  EXPECT_TRUE(PosErrorFlag(json::parse(R"({"error":true})")));
  // The flag may also come as a string, in capitals too.
  EXPECT_TRUE(PosErrorFlag(json::parse(R"({"error":"TRUE"})")));
  EXPECT_FALSE(PosErrorFlag(json::parse(R"({"error":false})")));
  EXPECT_FALSE(PosErrorFlag(json::parse(R"({})")));
  // Either sign is enough, the flag without a text or a text without the flag. A text of blanks or
  // control characters counts as none.
  EXPECT_TRUE(PosIsError(true, ""));
  EXPECT_TRUE(PosIsError(false, "declined"));
  EXPECT_FALSE(PosIsError(false, "   "));
  EXPECT_FALSE(PosIsError(false, std::string("\0\r\n\x1f", 4)));
}

TEST(PosAnswer, BlankMeansBlanksAndControlCharactersOnly) {
  // The last row starts with a byte above 0x7F. As a signed char it is negative and so less than a
  // blank; a plain comparison would take such a letter for a control character.
  const std::pair<std::string, bool> cases[] = {{"", true},
                                                {" \t\r\n", true},
                                                {std::string("\0", 1), true},
                                                {std::string("\0\r\n", 3), true},
                                                {"\x01\x1f", true},
                                                {" x ", false},
                                                {"\x7f", false},
                                                {"\xD0\x86", false}};
  for (const auto& [text, blank] : cases) EXPECT_EQ(rtl::IsBlank(text), blank) << testing::PrintToString(text);
}

// Reads, as they arrive, in; the pieces that came out after each read.
TEST(PosAnswer, TheStreamGivesEveryMessageInOrderAndKeepsWhatFollows) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::vector<std::string>> out;  // "?" in front: text that starts no message
  };
  const std::string end("\0\r\n", 3);
  // Brackets inside strings, even behind an escaped quote, must not end a message. Text that
  // starts no message comes out as a piece of its own, so that it can be logged; a bare 12 is such
  // text, although it is valid JSON.
  const Case cases[] = {
      {"whole", {"{\"a\":1}"}, {{"{\"a\":1}"}}},
      {"split", {"{\"a\":", "1}"}, {{}, {"{\"a\":1}"}}},
      {"brackets in strings", {"{\"a\":\"}]{\\\"\"", ",\"b\":[1,{}]", "}"}, {{}, {}, {"{\"a\":\"}]{\\\"\",\"b\":[1,{}]}"}}},
      {"control characters first", {end, "[1]"}, {{}, {"[1]"}}},
      {"two in one read", {"{\"a\":1}" + end + "{\"b\":2}" + end}, {{"{\"a\":1}", "{\"b\":2}"}}},
      {"one and the start of the next", {"{\"a\":1}" + end + "{\"b\"", ":2}"}, {{"{\"a\":1}"}, {"{\"b\":2}"}}},
      {"text in front of a message", {"garbage{}"}, {{"?garbage", "{}"}}},
      {"a bare value is no message", {"12 {\"a\":[]}"}, {{"?12 ", "{\"a\":[]}"}}},
  };
  for (const Case& c : cases) {
    cardterminal::PosAnswerStream stream;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      // The stream is emptied after every read, as one read may complete several messages or none.
      // An unfinished message gives no piece and waits for the next Add.
      stream.Add(c.reads[i]);
      std::vector<std::string> out;
      while (auto piece = stream.Next()) out.push_back((piece->message ? "" : "?") + piece->text);
      EXPECT_EQ(out, c.out[i]) << c.name << " read " << i;
    }
    // Trailing NUL and CR LF may not stay behind as pending bytes, or they would look like the
    // start of another answer.
    EXPECT_EQ(stream.Pending(), 0u) << c.name;
  }
}

TEST(PosAnswer, StatusTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "Статус невідомий"},
      {"3", "Авторизація...."},
      {"8", "EMV multi aid\u2019s"},
      {"9", "Очікую картку"},
      {"10", "Процессінг... Зачекайте будь ласка"},
      {"11", "correct transaction"},
      {"14", "Pin input key pressed"},
      {"15", ""},
      {"-1", ""},
      {"abc", ""},
      {"", ""},
      {"9.5", ""},
  };
  // A code outside the known ones, or one that is not a whole number such as 9.5, gives empty text
  // rather than an error.
  for (const auto& [code, text] : cases) EXPECT_EQ(PosStatusText(code), text) << code;
}

TEST(PosAnswer, PaymentResultText) {
  const json answer = json::parse(
      R"({"params":{"rrn":"111","approvalCode":"222","invoiceNumber":"333","pan":"444","issuerName":"555","merchant":666,"terminalId":"777"}})");
  // The merchant comes as a JSON number here and as a string elsewhere; the line looks the same
  // for both.
  EXPECT_EQ(PaymentResultText(answer),
            "RRN 111| AID 222| TID 333| PAN 444| IssuerName 555| MerchantID 666| TerminalID 777");
  json withoutPan = answer;
  withoutPan["params"].erase("pan");
  // A missing member leaves its label in place with nothing behind it, so the number and order of
  // the fields stay fixed.
  EXPECT_NE(PaymentResultText(withoutPan).find("| PAN | IssuerName 555"), std::string::npos);
}

TEST(PosAnswer, CardNumbersAreMaskedForTheLog) {
  EXPECT_EQ(MaskPan("4111111111111111"), "************1111");
  // Stars the terminal has put in itself count as characters: 16 in all, of which the last four
  // stay.
  EXPECT_EQ(MaskPan("411111******1111"), "************1111");
  // With no more than the last four characters to show, nothing is left to hide.
  EXPECT_EQ(MaskPan("444"), "444");
  EXPECT_EQ(MaskPanInText(R"({"params":{"rrn":"123456789012","pan":"4111111111111111","x":1}})"),
            R"({"params":{"rrn":"123456789012","pan":"************1111","x":1}})");
  // The text is masked without being parsed, so blanks around the colon, a number without quotes,
  // another case of the key and an answer cut off in the middle all have to be handled. A key with
  // no value behind it is left alone, and the search goes on to the next.
  EXPECT_EQ(MaskPanInText(R"({"pan" : 5168123412341234})"), R"({"pan" : ************1234})");
  EXPECT_EQ(MaskPanInText(R"({"pan":"41111111)"), R"({"pan":"****1111)");
  EXPECT_EQ(MaskPanInText(R"({"PAN":"4111111111111111","pan")"), R"({"PAN":"************1111","pan")");
  EXPECT_EQ(MaskPanInText(R"({"pan""pan":"12345"})"), R"({"pan""pan":"*2345"})");
  EXPECT_EQ(MaskPanInText("no card here"), "no card here");
}

TEST(PosAnswer, AVeryLongCardNumberIsMaskedInOnePass) {
  const std::string pan(300000, '5');
  const std::string masked = MaskPanInText("{\"pan\":\"" + pan + "\",\"rrn\":\"1\"}");
  // 299996 stars and the last four digits; the rrn behind the long number must come through
  // unchanged.
  EXPECT_EQ(masked, "{\"pan\":\"" + std::string(pan.size() - 4, '*') + "5555\",\"rrn\":\"1\"}");
}

TEST(PosAnswer, SecondsExceededCountsWholeSeconds) {
  using namespace std::chrono;
  // A fixed starting point stands in for the clock, so the test does not wait.
  const steady_clock::time_point start{};
  // 10.999 seconds count as 10 whole ones, which is not more than 10. With a limit of 10 the time
  // is up only from 11 seconds on.
  EXPECT_FALSE(SecondsExceeded(10, start + milliseconds(10999), start));
  EXPECT_TRUE(SecondsExceeded(10, start + seconds(11), start));
  EXPECT_FALSE(SecondsExceeded(4, start, start));
}
