#include <gtest/gtest.h>

#include "cardterminal/PosAnswer.h"

using namespace cardterminal;
using nlohmann::json;

TEST(PosAnswer, CompleteAsSoonAsOneValueParses) {
  struct Case {
    std::string received;
    bool complete;
  };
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
  EXPECT_EQ(PosValueText(*answer, "errorDescription").size(), 7u * 3);
}

TEST(PosAnswer, MembersReadAsText) {
  const json answer = json::parse(
      R"({"s":"x","n":2,"f":1.5,"t":true,"no":false,"nil":null,"params":{"LastResult":2,"model":"A930"}})");
  const std::pair<const char*, const char*> cases[] = {{"s", "x"},   {"n", "2"},     {"f", "1.5"},
                                                       {"t", "True"}, {"no", "False"}, {"nil", ""},
                                                       {"missing", ""}};
  for (const auto& [key, text] : cases) EXPECT_EQ(PosValueText(answer, key), text) << key;
  EXPECT_EQ(PosParamText(answer, "LastResult"), "2");
  EXPECT_EQ(PosParamText(answer, "vendor"), "");
  EXPECT_EQ(PosParamText(json::parse(R"({"method":"x"})"), "model"), "");
}

TEST(PosAnswer, ErrorFlagAndText) {
  EXPECT_TRUE(PosErrorFlag(json::parse(R"({"error":true})")));
  EXPECT_TRUE(PosErrorFlag(json::parse(R"({"error":"TRUE"})")));
  EXPECT_FALSE(PosErrorFlag(json::parse(R"({"error":false})")));
  EXPECT_FALSE(PosErrorFlag(json::parse(R"({})")));
  EXPECT_TRUE(PosIsError(true, ""));
  EXPECT_TRUE(PosIsError(false, "declined"));
  EXPECT_FALSE(PosIsError(false, "   "));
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
  for (const auto& [code, text] : cases) EXPECT_EQ(PosStatusText(code), text) << code;
}

TEST(PosAnswer, PaymentResultText) {
  const json answer = json::parse(
      R"({"params":{"rrn":"111","approvalCode":"222","invoiceNumber":"333","pan":"444","issuerName":"555","merchant":666,"terminalId":"777"}})");
  EXPECT_EQ(PaymentResultText(answer),
            "RRN 111| AID 222| TID 333| PAN 444| IssuerName 555| MerchantID 666| TerminalID 777");
  json withoutPan = answer;
  withoutPan["params"].erase("pan");
  EXPECT_NE(PaymentResultText(withoutPan).find("| PAN | IssuerName 555"), std::string::npos);
}

TEST(PosAnswer, CardNumbersAreMaskedForTheLog) {
  EXPECT_EQ(MaskPan("4111111111111111"), "************1111");
  EXPECT_EQ(MaskPan("411111******1111"), "************1111");
  EXPECT_EQ(MaskPan("444"), "444");
  EXPECT_EQ(MaskPanInText(R"({"params":{"rrn":"123456789012","pan":"4111111111111111","x":1}})"),
            R"({"params":{"rrn":"123456789012","pan":"************1111","x":1}})");
  EXPECT_EQ(MaskPanInText(R"({"pan" : 5168123412341234})"), R"({"pan" : ************1234})");
  EXPECT_EQ(MaskPanInText(R"({"pan":"41111111)"), R"({"pan":"****1111)");
}

TEST(PosAnswer, SecondsExceededCountsWholeSeconds) {
  using namespace std::chrono;
  const steady_clock::time_point start{};
  EXPECT_FALSE(SecondsExceeded(10, start + milliseconds(10999), start));
  EXPECT_TRUE(SecondsExceeded(10, start + seconds(11), start));
  EXPECT_FALSE(SecondsExceeded(4, start, start));
}
