// What the data module answers templates: variables, declared functions and
// the template folder, seen through a report prepared the way PrintTemplate
// prepares one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/appcore/billcore/BillTestSupport.h"
#include "appcore/MainModule.h"
#include "appcore/ReportPrinting.h"
#include "platform/rtl/Paths.h"

namespace {

// Checks what the module hands to templates by letting a real report evaluate expressions.
// Evaluate writes one memo per expression into a small template, connects the module's two events
// and returns the prepared texts in order, so a test compares expressions with results by
// position. Most tests use a module with only its settings and no database; the last one opens the
// demo database because it reads data sets by name. Where an empty text could hide the difference
// between null and a value, the events are called directly.
std::unique_ptr<TUniMainModule> BareModule() {
  auto m = std::make_unique<TUniMainModule>();
  m->POSSetting = std::make_unique<TPOSSetting>();
  return m;
}

// Prepares one memo per expression and returns their texts in order.
std::vector<std::string> Evaluate(TUniMainModule& m, const std::vector<std::string>& expressions) {
  std::string memos;
  int top = 0;
  for (const std::string& e : expressions) {
    // The expression goes into an XML attribute as it is, so it must not contain a double quote,
    // "&" or "<"; string arguments use single quotes. Memos stand 20 apart, so three expressions
    // give tops 0, 20 and 40 and a title of height 60.
    memos += "<TfrxMemoView Name=\"M" + std::to_string(top) + "\" Top=\"" + std::to_string(top * 20) +
             "\" Width=\"200\" Height=\"18\" Text=\"" + e + "\"/>";
    ++top;
  }
  auto report = CreateReport();
  // The events hold the module by reference, which is enough because the report does not outlive
  // this function.
  report->SetOnGetValue([&m](const std::string& n, report::Value& v) { m.ReportGetValue(n, v); });
  report->SetOnUserFunction([&m](const std::string& n, const std::vector<report::Value>& a, report::Value& v) {
    m.ReportUserFunction(n, a, v);
  });
  report->LoadFromText(
      "<TfrxReport><TfrxReportPage Name=\"P\" PaperWidth=\"80\"><TfrxReportTitle Name=\"T\" "
      "Top=\"0\" Height=\"" +
      std::to_string(top * 20) + "\" Width=\"200\">" + memos + "</TfrxReportTitle></TfrxReportPage></TfrxReport>");
  // EXPECT and not ASSERT, since the function returns a value; a failed preparation then shows up
  // as a list that is too short.
  EXPECT_TRUE(report->Prepare()) << report->LastError();
  std::vector<std::string> texts;
  if (report->PreparedPages().empty()) return texts;
  for (const auto& t : report->PreparedPages()[0].texts) texts.push_back(t.text);
  return texts;
}

TEST(ReportFunctions, ResourcesColoursAndUnansweredFunctions) {
  auto m = BareModule();
  // The two settings differ, so a result shows which one was used: "0,2" is the first and "1" the
  // second.
  m->POSTerminalColor1 = "0,2";
  m->POSTerminalColor2 = "1";
  // GetRes accepts either letter case, and an unknown name gives no text. ColorFilterEx answers
  // with the second setting for 7 as for 1, while ColorFilterBank chooses by number and has no
  // answer for 3. The x on both sides makes an empty result visible as "xx".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[GetRes('LMB_KAS_PLACE')]", "Офіціант"},
      {"[GetRes('lmb_gift_caption')]", "Подарунковий сертифікат"},
      {"[GetRes('vra_doclist_2')]", "Оплата"},
      {"x[GetRes('lmb_unknown')]x", "xx"},
      {"[ColorFilter()]", "0,2"},
      {"[ColorFilterEx(1)]", "1"},
      {"[ColorFilterEx(7)]", "1"},
      {"[ColorFilterBank(1)]", "0,2"},
      {"[ColorFilterBank(2)]", "1"},
      {"x[ColorFilterBank(3)]x", "xx"},
      {"x[GetMonthNameUkr(3)][GenQRCode('a')][ReportFileName()][Interface_lang()]x", "xx"},
  };
  std::vector<std::string> expressions;
  for (const auto& c : cases) expressions.push_back(c.first);
  const auto texts = Evaluate(*m, expressions);
  // Stops here when a text is lacking, because the loop reads texts by the index of the case.
  ASSERT_EQ(texts.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(texts[i], cases[i].second) << cases[i].first;
}

TEST(ReportFunctions, NoValueIsNotAnEmptyText) {
  auto m = BareModule();
  report::Value v;
  m->ReportUserFunction("ColorFilterBank", {report::Value(3)}, v);
  EXPECT_TRUE(v.IsNull());
  m->ReportUserFunction("GetTableFieldValue", {report::Value("NoSuchSet"), report::Value("IDKEY")}, v);
  EXPECT_TRUE(v.IsNull());
  m->ReportUserFunction("GetQueryParamValue", {report::Value("NoSuchSet"), report::Value("idkey")}, v);
  // For an unknown data set a parameter gives the number 0, while a field gives null. Both lines
  // are needed to show that the 0 is a real value.
  EXPECT_EQ(v.AsInteger(), 0);
  EXPECT_FALSE(v.IsNull());
}

TEST(ReportFunctions, ReportLanguageVariables) {
  auto m = BareModule();
  // Only IDLANG follows ReportLang, in any letter case; the Russian-named variable gives 1
  // although the setting is 2.
  m->POSSetting->ReportLang = 2;
  const auto texts = Evaluate(*m, {"[IDLANG]", "[idlang]", "[Язык_отчета]"});
  EXPECT_EQ(texts, (std::vector<std::string>{"2", "2", "1"}));
  report::Value other;
  // An unknown name must leave the value as it was, here null.
  m->ReportGetValue("SomethingElse", other);
  EXPECT_TRUE(other.IsNull());
}

TEST(ReportFunctions, TemplateFolderByPaperWidth) {
  auto m = BareModule();
  const std::vector<std::pair<int, std::string>> cases = {
      {0, rtl::AppDir() + "POSReports/56/"}, {1, rtl::AppDir() + "POSReports/80/"}, {2, ""}, {-1, ""}};
  for (const auto& [width, folder] : cases) {
    // Only 0 and 1 have a folder beside the program; other widths give an empty prefix, and the
    // template is opened by its bare name.
    m->PaperWidth = width;
    EXPECT_EQ(m->ReportFolder(), folder) << width;
  }
}

// The data module's data sets by component name, any letter case.
TEST(ReportFunctions, DataSetValuesAndParametersByName) {
  billtest::DemoDatabase database;
  auto m = billtest::NewModule(database.File());
  m->Company.Open();
  // The data set is not opened: its parameter can be read without running the query. The value
  // takes part as a number, 20 + 1 = 21.
  m->xf_prn_slave.ParamByName("iddepot").SetAsInteger(20);
  const auto texts =
      Evaluate(*m, {"[GetTableFieldValue('company','TEXT')]", "[GetQueryParamValue('XF_PRN_SLAVE','IDDEPOT') + 1]"});
  ASSERT_EQ(texts.size(), 2u);
  // Makes sure that the comparison below is not between two empty texts.
  EXPECT_FALSE(texts[0].empty());
  EXPECT_EQ(texts[0], m->Company.FieldByName("TEXT").AsString());
  EXPECT_EQ(texts[1], "21");
}

}  // namespace
