#include "appcore/SearchCondition.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kExtra =
    "exists(select p.idcommodity from COMMODITY_BARCODE p where p.idcommodity=a.idkey and p.barcode ";

// The code, main barcode and extra barcode alternatives of a digit text.
std::string ByNumber(const std::string& quoted) {
  return " and ( a.Code1=" + quoted + " or  A.Barcode=" + quoted + " or  " + kExtra + "=" + quoted + "))";
}

struct Case {
  const char* text;
  std::string condition;
};

class MakeSearchConditionCases : public testing::TestWithParam<Case> {};

TEST_P(MakeSearchConditionCases, GivesTheConditionForTheShapeOfTheText) {
  EXPECT_EQ(MakeSearchCondition(GetParam().text), GetParam().condition);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MakeSearchConditionCases,
    testing::Values(
        // weight barcodes: the item code only
        Case{"2900042012345", " and A.Code1='42'"}, Case{"2912345678901", " and A.Code1='12345'"},
        Case{"2900000000000", " and A.Code1='0'"},
        // 13 characters after "29" that are not all digits: still a weight barcode, empty code
        Case{"29abcdefghijk", " and A.Code1=''"}, Case{"29ааааааааааа", " and A.Code1=''"},
        // 14 characters, or 13 digits without the leading "29": code and barcodes
        Case{"29000420123456", ByNumber("'29000420123456'")}, Case{"4820000000011", ByNumber("'4820000000011'")},
        Case{"123", ByNumber("'123'")},
        // no digit: the name only
        Case{"cola", " and ( a.Text containing 'cola')"}, Case{"Кефір", " and ( a.Text containing 'Кефір')"},
        Case{"O'Brien", " and ( a.Text containing 'O''Brien')"},
        // digits mixed with other characters: the name with the whole text
        Case{"cola 05", " and ( a.Text containing 'cola 05')"}, Case{"2,5%", " and ( a.Text containing '2,5%')"},
        // user text stays inside its literal, whatever it holds
        Case{"x'); delete from commodity; --", " and ( a.Text containing 'x''); delete from commodity; --')"},
        Case{"1' or '1'='1", " and ( a.Text containing '1'' or ''1''=''1')"},
        Case{"@@SearchMacro@ :IDDEPOT", " and ( a.Text containing '@@SearchMacro@ :IDDEPOT')"},
        Case{"''", " and ( a.Text containing '''''')"},
        // the callers never pass it; every digit rule holds for the empty text
        Case{"", " and ( a.Code1='' or  a.Text containing '' or  A.Barcode='' or  " + kExtra + "=''))"}));

TEST(SearchCondition, WeightBarcodeIsTwentyNineAndThirteenCharacters) {
  EXPECT_TRUE(IsWeightBarcode("2900042012345"));
  EXPECT_TRUE(IsWeightBarcode("29-----------"));
  EXPECT_FALSE(IsWeightBarcode("290004201234"));
  EXPECT_FALSE(IsWeightBarcode("29000420123456"));
  EXPECT_FALSE(IsWeightBarcode("2800042012345"));
}

TEST(SearchCondition, ItemCodeOfAWeightBarcode) {
  EXPECT_EQ(WeightBarcodeItemCode("2900042012345"), "42");
  EXPECT_EQ(WeightBarcodeItemCode("29000420"), "42");  // an 8-digit barcode is read the same way
  EXPECT_EQ(WeightBarcodeItemCode("29abcdefghijk"), "");
  EXPECT_EQ(WeightBarcodeItemCode("290004201234"), "");
}

TEST(SearchCondition, EanBarcodeIsEightOrThirteenDigits) {
  EXPECT_TRUE(IsEanBarcode("48200001"));
  EXPECT_TRUE(IsEanBarcode("4820000000011"));
  EXPECT_FALSE(IsEanBarcode("482000001"));
  EXPECT_FALSE(IsEanBarcode("4820000o"));
}

TEST(SearchCondition, DigitTestsHoldForTheEmptyText) {
  EXPECT_TRUE(IsDigitsOnly(""));
  EXPECT_TRUE(HasNoDigit(""));
  EXPECT_FALSE(IsDigitsOnly("12a"));
  EXPECT_FALSE(HasNoDigit("a1"));
  EXPECT_FALSE(IsDigitsOnly("١٢"));  // other scripts' digits are no digits here
  EXPECT_TRUE(HasNoDigit("١٢"));
}

TEST(SearchCondition, QuoteTextDoublesTheQuoteCharacter) {
  EXPECT_EQ(QuoteText("", '\''), "''");
  EXPECT_EQ(QuoteText("'", '\''), "''''");
  EXPECT_EQ(QuoteText("a\"b'c", '"'), "\"a\"\"b'c\"");
}

TEST(SearchCondition, FieldConditionKindsAndRules) {
  EXPECT_EQ(FieldCondition("", " a.Text", "молоко őz", true, KindStartsWith, RuleAny),
            " Upper( a.Text) like 'МОЛОКО ŐZ%'");
  EXPECT_EQ(FieldCondition("x", " a.Text", "it's", true, KindContains, RuleAny), " or  a.Text containing 'it''s'");
  EXPECT_EQ(FieldCondition(" \t ", " a.Code1", "7", true, KindEquals, RuleDigitsOnly), " a.Code1='7'");
  EXPECT_EQ(FieldCondition("", " a.Code1", "7", false, KindEquals, RuleAny), "");
  EXPECT_EQ(FieldCondition("", " a.Code1", "7a", true, KindEquals, RuleDigitsOnly), "");
  EXPECT_EQ(FieldCondition("", " a.Text", "7a", true, KindContains, RuleNoDigit), "");
  EXPECT_EQ(FieldCondition("", " a.Text", "a", true, 3, RuleAny), "");
}

TEST(SearchCondition, BarcodeTableConditionKinds) {
  EXPECT_EQ(BarcodeTableCondition("", "48", true, KindEquals, RuleDigitsOnly), " " + kExtra + "='48')");
  EXPECT_EQ(BarcodeTableCondition("c", "ab", true, KindStartsWith, RuleAny), " or  " + kExtra + " like 'ab%')");
  EXPECT_EQ(BarcodeTableCondition("", "4'8", true, KindContains, RuleAny), " " + kExtra + " containing '4''8')");
  EXPECT_EQ(BarcodeTableCondition("", "ab", true, KindEquals, RuleDigitsOnly), "");
  EXPECT_EQ(BarcodeTableCondition("", "48", false, KindEquals, RuleAny), "");
}

}  // namespace
