/*
 * Takes the report engine from template to output. Small helpers build templates as XML text; a
 * report gets its data sources, functions, handlers and connector, loads the template, prepares
 * pages and exports them as PDF or as bytes for a thermal printer. The tests look at the prepared
 * pages, the text in the PDF, the raw bytes or the log. A template that cannot be read throws on
 * load, a fault found while preparing gives false with a message in LastError, and an error from
 * the database passes through to the caller.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/report/MemoryDataSource.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/Report.h"
#include "tests/reportsupport/ReportTestSupport.h"

using report::MemoryDataSource;
using report::Report;
using report::Value;
using reporttest::ExpectInOrder;

namespace {

// Builds one text object. Nothing is escaped here, so callers must write quotes and angle brackets
// inside the text as &quot; and &lt;, or the XML breaks.
std::string memo(const std::string& name, const std::string& text, double top, const std::string& extra = "") {
  return "<TfrxMemoView Name=\"" + name + "\" Left=\"0\" Top=\"" + std::to_string(top) +
         "\" Width=\"200\" Height=\"18\" Font.Height=\"-12\" Font.Name=\"Arial\" " + extra + " Text=\"" + text + "\"/>";
}

// Wraps the bands in a template with a single page, sized in millimetres. What is passed as head
// goes before the page, which is where the variables of a template are put.
std::string page(const std::string& bands, double widthMm = 80, const std::string& head = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>" + head +
         "<TfrxReportPage Name=\"Page1\" PaperWidth=\"" + std::to_string(widthMm) +
         "\" LeftMargin=\"2\" TopMargin=\"2\" BottomMargin=\"2\">" + bands + "</TfrxReportPage></TfrxReport>";
}

// Each band is 20 units high, which is 15 pt at 96 units to the inch. The tests on page height
// count on this.
std::string band(const std::string& kind, const std::string& name, double top, const std::string& body,
                 const std::string& extra = "") {
  return "<" + kind + " Name=\"" + name + "\" Top=\"" + std::to_string(top) + "\" Height=\"20\" Width=\"280\" " +
         extra + ">" + body + "</" + kind + ">";
}

// Bill lines of two courses, with the letters thermal printers used to get wrong.
MemoryDataSource billLines() {
  // The rows are sorted by course, so each course forms one group. The totals expected elsewhere
  // follow from them: 91.00 + 9.50 = 100.50 for course 1, 120.25 for course 2 and 220.75 for the
  // bill.
  MemoryDataSource lines("Lines", {"COURSE", "TEXT", "QUANTITY", "SALEAMOUNT"});
  auto d = [](const char* t) { return Value::DecimalFromText(t); };
  lines.AddRow({Value(1), Value("Борщ український"), d("2.000"), d("91.00")});
  lines.AddRow({Value(1), Value("Хліб житній"), d("1.000"), d("9.50")});
  lines.AddRow({Value(2), Value("Gulyásleves tűzdelt őzzel"), d("1.500"), d("120.25")});
  return lines;
}

// A bill with title, group header, rows, group footer and summary. The header's condition is the
// course, so a new group begins with each one. Footer and summary hold the same SUM over
// MasterData1, yet the footer must give the total of its group and the summary that of the whole
// bill. The formats come in both styles, a picture such as #,##0.## and a printf form such as
// %2.2f.
std::string groupedBillTemplate() {
  return page(band("TfrxReportTitle", "ReportTitle1", 10, memo("Title", "Замовлення: їжа, ґанок, є", 0)) +
              band("TfrxGroupHeader", "GroupHeader1", 40, memo("Course", "Подача № [Lines.&quot;COURSE&quot;]", 0),
                   "Condition=\"Lines.&quot;COURSE&quot;\"") +
              band("TfrxMasterData", "MasterData1", 70,
                   memo("Item", "[Line#]. [Lines.&quot;TEXT&quot;] x [Lines.&quot;QUANTITY&quot;]", 0,
                        "DisplayFormat.FormatStr=\"#,##0.###\" DisplayFormat.Kind=\"fkNumeric\""),
                   "DataSetName=\"Lines\"") +
              band("TfrxGroupFooter", "GroupFooter1", 100,
                   memo("CourseSum", "Разом подача: [SUM(&lt;Lines.&quot;SALEAMOUNT&quot;&gt;, MasterData1)]", 0,
                        "DisplayFormat.FormatStr=\"%2.2f\" DisplayFormat.Kind=\"fkNumeric\"")) +
              band("TfrxReportSummary", "ReportSummary1", 130,
                   memo("Total", "Összesen: [SUM(&lt;Lines.&quot;SALEAMOUNT&quot;&gt;,MasterData1)]", 0,
                        "DisplayFormat.FormatStr=\"#,##0.00\" DisplayFormat.Kind=\"fkNumeric\"") +
                       memo("Count", "Tételek: [COUNT(MasterData1)]", 20),
                   "Stretched=\"True\""));
}

TEST(ReportTest, PrintsGroupsRowsAndTotalsWithCyrillicAndHungarianLetters) {
  Report r;
  auto lines = billLines();
  // The report walks this very object, not a copy, as the check of Eof at the end shows. The
  // source therefore has to outlive the preparing.
  r.BindDataSource(lines);
  r.LoadFromText(groupedBillTemplate());
  ASSERT_TRUE(r.Prepare()) << r.LastError();
  // The line number runs on across the groups, so the first row of course 2 is number 3. The
  // pattern #,##0.### turns the quantity 2.000 into 2 and 1.500 into 1.5.
  ExpectInOrder(reporttest::PdfText(r),
                {"Замовлення: їжа, ґанок, є", "Подача № 1", "1. Борщ український x 2", "2. Хліб житній x 1",
                 "Разом подача: 100.50", "Подача № 2", "3. Gulyásleves tűzdelt őzzel x 1.5", "Разом подача: 120.25",
                 "Összesen: 220.75", "Tételek: 3"});
  EXPECT_TRUE(lines.Eof()) << "the band walked the bound source";
}

TEST(ReportTest, PageIsAsWideAsThePaperAndAsTallAsItsContent) {
  auto lines = billLines();
  // Lays out the three rows on paper of the given width and returns the page height in points. The
  // calls share one source, which the previous call left at its end, so preparing has to start
  // again from the first row.
  auto heightFor = [&](double widthMm) {
    Report r;
    r.BindDataSource(lines);
    r.LoadFromText(page(
        band("TfrxMasterData", "MasterData1", 10, memo("Item", "[Lines.&quot;TEXT&quot;]", 0), "DataSetName=\"Lines\""),
        widthMm));
    EXPECT_TRUE(r.Prepare()) << r.LastError();
    // Millimetres become points: 56 * 72 / 25.4 is about 158.74.
    EXPECT_NEAR(r.PreparedPages().at(0).width, widthMm * 72 / 25.4, 0.01);
    return r.PreparedPages().at(0).height;
  };
  // Three rows of 20 units (15 pt) and 2 mm margins above and below.
  EXPECT_NEAR(heightFor(56), 3 * 15 + 2 * 2 * 72 / 25.4, 0.01);
  // Paper width must not change the height: both come to 45 + 11.34 = 56.34 pt.
  EXPECT_NEAR(heightFor(80), heightFor(56), 0.01);
}

TEST(ReportTest, StretchedTextPushesTheRestDown) {
  MemoryDataSource note("Note", {"TEXT"});
  std::string longText;
  // Thirty sentences in one row, far more than a memo 200 units wide can show on a single line.
  for (int i = 0; i < 30; ++i) longText += "Без цибулі, без часнику. ";
  note.AddRow({Value(longText)});
  // The band may stretch in both runs and just the memo's StretchMode differs, so the gain in
  // height comes from the text alone.
  auto heightFor = [&](bool stretch) {
    Report r;
    r.BindDataSource(note);
    r.LoadFromText(
        page(band("TfrxReportTitle", "ReportTitle1", 10,
                  memo("Note", "[Note.&quot;TEXT&quot;]", 0, stretch ? "StretchMode=\"smActualHeight\"" : "") +
                      memo("After", "кінець", 18),
                  "Stretched=\"True\"")));
    EXPECT_TRUE(r.Prepare()) << r.LastError();
    const auto& p = r.PreparedPages().at(0);
    EXPECT_EQ(p.texts.back().text, "кінець");
    // The closing memo is placed right below the first one, at 18 units, and must stay below its
    // bottom edge however far that has grown. The 0.01 pt allows for rounding.
    EXPECT_GE(p.texts.back().y, p.texts.front().y + p.texts.front().height - 0.01);
    return p.height;
  };
  EXPECT_GT(heightFor(true), heightFor(false) + 50);
}

TEST(ReportTest, EventsAnswerVariablesAndDeclaredFunctions) {
  Report r;
  r.AddFunction("function GetRes(ResName:String):String", "", "");
  r.AddFunction("function GetTableFieldValue(ATable:String,AFieldName:String):Variant");
  r.AddFunction("function ColorFilter():String");
  std::vector<std::string> calls;
  // For other names the value is left as it came, so Header is worked out from the template. Its
  // expression asks for IDLANG in turn and gets the handler's 2.
  r.SetOnGetValue([](const std::string& name, Value& v) {
    if (name == "IDLANG") v = 2;
  });
  // Name and argument count are recorded, so the final comparison also proves that each function
  // was called once, in the order of the text. ColorFilter gets no value here.
  r.SetOnUserFunction([&](const std::string& name, const std::vector<Value>& args, Value& v) {
    calls.push_back(name + "/" + std::to_string(args.size()));
    if (name == "GetRes") v = "Офіціант";
    if (name == "GetTableFieldValue") v = args.at(0).AsText() + "." + args.at(1).AsText();
  });
  r.LoadFromText(page(band("TfrxReportTitle", "ReportTitle1", 10,
                           memo("A", "[GetRes('lmb_kas_place')]: [GetTableFieldValue('Doctitle','USERNAME')]", 0) +
                               memo("B", "[Header] [IDLANG] [ColorFilter]|", 20)),
                      80,
                      "<Variables><item Name=\" Group\"/><item Name=\"IDLANG\" Value=\"0\"/>"
                      "<item Name=\"Header\" Value=\"'Рахунок ' + IntToStr(IDLANG)\"/></Variables>"));
  ASSERT_TRUE(r.Prepare()) << r.LastError();
  const auto& texts = r.PreparedPages().at(0).texts;
  EXPECT_EQ(texts.at(0).text, "Офіціант: Doctitle.USERNAME");
  // The event wins over the template's own IDLANG; a declared function without a value is empty.
  EXPECT_EQ(texts.at(1).text, "Рахунок 2 2 |");
  EXPECT_EQ(calls, (std::vector<std::string>{"GetRes/1", "GetTableFieldValue/2", "ColorFilter/0"}));
}

TEST(ReportTest, WhatCannotBePreparedIsReportedNotThrown) {
  // The faults lie in different stages: parsing, looking up a name, checking arguments and
  // calculating. They must all end alike, with false from Prepare. The reason is just a part of
  // the expected message.
  const struct {
    const char* what;
    std::string memoText;
    const char* reason;
  } cases[] = {
      {"undeclared function", "[GetRes('x')]", "unknown function GetRes"},
      {"unknown variable", "[Nobody]", "unknown variable Nobody"},
      {"unknown data source", "[Nowhere.&quot;TEXT&quot;]", "unknown data source Nowhere"},
      {"unknown field", "[Lines.&quot;NOPE&quot;]", "no field NOPE"},
      {"broken expression", "[1 +]", "expression ends too early"},
      {"wrong number of arguments", "[ColorFilter(1)]", "takes 0 argument"},
      {"division by zero", "[1 / 0]", "division by zero"},
  };
  for (const auto& c : cases) {
    Report r;
    auto lines = billLines();
    r.BindDataSource(lines);
    r.AddFunction("function ColorFilter():String");
    std::vector<std::string> log;
    r.SetLog([&](const std::string& line) { log.push_back(line); });
    r.LoadFromText(page(band("TfrxReportTitle", "ReportTitle1", 10, memo("Bad", c.memoText, 0))));
    EXPECT_FALSE(r.Prepare()) << c.what;
    EXPECT_NE(r.LastError().find(c.reason), std::string::npos) << c.what << ": " << r.LastError();
    // One fault gives one log line, and that line names the memo, so the place in the template can
    // be found.
    ASSERT_EQ(log.size(), 1u) << c.what;
    EXPECT_NE(log[0].find("Bad"), std::string::npos) << log[0];
    // There are no finished pages after a failure, so the export must throw and not hand out an
    // empty document.
    EXPECT_THROW(r.ExportPdf(), report::Error) << c.what;
  }
}

TEST(ReportTest, UnknownObjectsAreSkippedWithALogLine) {
  Report r;
  std::vector<std::string> log;
  r.SetLog([&](const std::string& line) { log.push_back(line); });
  // Written out in full because the helpers cannot build it: it has a script, a dialog page, a
  // picture, a rich text, a column header band and a memo that lies directly on the page.
  r.LoadFromText(
      "<TfrxReport ScriptText.Text=\"begin ShowMessage('x'); end.\"><TfrxDialogPage Name=\"Dialog1\"/>"
      "<TfrxReportPage Name=\"Page1\" PaperWidth=\"56\">"
      "<TfrxReportTitle Name=\"ReportTitle1\" Top=\"10\" Height=\"40\" Width=\"200\">"
      "<TfrxPictureView Name=\"Logo\" Width=\"50\" Height=\"50\"/>"
      "<TfrxRichView Name=\"Rich1\" Text=\"123\"/>" +
      memo("Kept", "Kept", 0) +
      "</TfrxReportTitle><TfrxColumnHeader Name=\"Columns1\" Top=\"60\" Height=\"20\"/>"
      "<TfrxMemoView Name=\"Loose\" Text=\"x\"/></TfrxReportPage></TfrxReport>");
  ASSERT_TRUE(r.Prepare()) << r.LastError();
  // Just Kept is printed. Loose is an ordinary memo, but it belongs to no band and so has no place
  // in the flow.
  ASSERT_EQ(r.PreparedPages().at(0).texts.size(), 1u);
  std::string all;
  // The lines are joined so that the search depends neither on their order nor on their exact
  // wording.
  for (const auto& l : log) all += l + "\n";
  for (const char* name : {"TfrxPictureView Logo", "TfrxRichView Rich1", "TfrxDialogPage Dialog1",
                           "TfrxColumnHeader Columns1", "TfrxMemoView Loose", "script is not run"})
    EXPECT_NE(all.find(name), std::string::npos) << name << " not in\n" << all;
}

TEST(ReportTest, TemplatesThatCannotBeReadThrowOnLoad) {
  const std::string cases[] = {
      "<TfrxReport><TfrxReportPage Name=\"Page1\">",  // cut short
      "not xml at all",
      "<?xml version=\"1.0\"?><Workbook/>",  // some other document
      "<TfrxReport/>",                       // a report without a page
  };
  for (const auto& xml : cases) {
    Report r;
    EXPECT_THROW(r.LoadFromText(xml), report::Error) << xml;
    EXPECT_FALSE(r.Loaded());
    // With nothing loaded, Prepare answers false and does not throw a second time.
    EXPECT_FALSE(r.Prepare());
  }
  Report r;
  EXPECT_THROW(r.LoadFromFile("/nonexistent/POSSale.fr3"), report::Error);
}

TEST(ReportTest, ABoundSourceOutsideABandStaysOnItsCurrentRow) {
  MemoryDataSource printers("Master_print", {"IDDEPOT", "PRINTERNAME"});
  printers.AddRow({Value(1), Value("kitchen")});
  printers.AddRow({Value(2), Value("bar")});
  // Moves the source to its second row, which is position 1 counted from 0. No band names it as
  // its data set, so preparing must neither rewind nor advance it.
  printers.First();
  printers.Next();
  Report r;
  r.BindDataSource(printers);
  r.LoadFromText(page(band("TfrxReportTitle", "ReportTitle1", 10,
                           memo("P", "[Master_print.&quot;PRINTERNAME&quot;] [Master_print.&quot;IDDEPOT&quot;]", 0))));
  ASSERT_TRUE(r.Prepare()) << r.LastError();
  EXPECT_EQ(r.PreparedPages().at(0).texts.at(0).text, "bar 2");
  EXPECT_EQ(printers.Position(), 1u);
}

// Plays the database: it keeps the query text and parameters it was last given and answers with a
// single row. With fail set it throws a std::runtime_error, which the tests can tell from the
// report's own kind of failure.
class RecordingConnector : public report::QueryConnector {
 public:
  std::string sql;
  std::vector<report::QueryParameterValue> parameters;
  bool fail = false;
  std::unique_ptr<report::DataSource> OpenQuery(const std::string& name, const std::string& text,
                                                const std::vector<report::QueryParameterValue>& params) override {
    if (fail) throw std::runtime_error("lock conflict on no wait transaction");
    sql = text;
    parameters = params;
    auto rows = std::make_unique<MemoryDataSource>(name, std::vector<std::string>{"TEXT"});
    rows->AddRow({Value("Вареники")});
    return rows;
  }
};

// The query is named Q, but its UserName is Lines, and band and memo refer to it by the latter.
// Its parameter is an expression that calls a user function, so a test has to declare that
// function before preparing.
std::string queryTemplate() {
  return "<TfrxReport><TfrxDataPage Name=\"Data\">"
         "<TfrxFIBQuery Name=\"Q\" UserName=\"Lines\" SQL.Text=\"select TEXT from DEALERSHIP03 where IDINVOICE03 = "
         ":IDKEY\">"
         "<Parameters><item Name=\"IDKEY\" DataType=\"ftInteger\" "
         "Expression=\"GetTableFieldValue('Doctitle','IDKEY')\"/>"
         "</Parameters></TfrxFIBQuery></TfrxDataPage>"
         "<TfrxReportPage Name=\"Page1\" PaperWidth=\"56\">" +
         band("TfrxMasterData", "MasterData1", 10, memo("T", "[Lines.&quot;TEXT&quot;]", 0), "DataSetName=\"Lines\"") +
         "</TfrxReportPage></TfrxReport>";
}

TEST(ReportTest, TemplateQueriesRunThroughTheCallersConnector) {
  RecordingConnector connector;
  Report r;
  r.AddFunction("function GetTableFieldValue(ATable:String,AFieldName:String):Variant");
  // Answers any function with 4711, the number that must turn up as the query's parameter.
  r.SetOnUserFunction([](const std::string&, const std::vector<Value>&, Value& v) { v = 4711; });
  r.SetConnector(&connector);
  r.LoadFromText(queryTemplate());
  ASSERT_TRUE(r.Prepare()) << r.LastError();
  // The placeholder stays in the SQL and the value travels beside it, so binding the two is left
  // to the connector.
  EXPECT_EQ(connector.sql, "select TEXT from DEALERSHIP03 where IDINVOICE03 = :IDKEY");
  ASSERT_EQ(connector.parameters.size(), 1u);
  EXPECT_EQ(connector.parameters[0].name, "IDKEY");
  EXPECT_EQ(connector.parameters[0].value.AsInteger(), 4711);
  EXPECT_EQ(r.PreparedPages().at(0).texts.at(0).text, "Вареники");
}

TEST(ReportTest, ADatabaseErrorOfAQueryReachesTheCaller) {
  RecordingConnector connector;
  connector.fail = true;
  Report r;
  r.AddFunction("function GetTableFieldValue(ATable:String,AFieldName:String):Variant");
  r.SetConnector(&connector);
  r.LoadFromText(queryTemplate());
  EXPECT_THROW(r.Prepare(), std::runtime_error);

  // The same template without a connector: its query cannot be opened. This is a fault in the
  // report's setup, so it ends as false with a message and not as an exception.
  Report withoutConnector;
  withoutConnector.AddFunction("function GetTableFieldValue(ATable:String,AFieldName:String):Variant");
  withoutConnector.LoadFromText(queryTemplate());
  EXPECT_FALSE(withoutConnector.Prepare());
  EXPECT_NE(withoutConnector.LastError().find("connector"), std::string::npos);
}

TEST(ReportTest, RawQueuesGetAnEscPosRasterThatFitsThePrinterHead) {
  for (double widthMm : {56.0, 80.0}) {
    Report r;
    auto lines = billLines();
    r.BindDataSource(lines);
    r.LoadFromText(page(
        band("TfrxMasterData", "MasterData1", 10, memo("Item", "[Lines.&quot;TEXT&quot;]", 0), "DataSetName=\"Lines\""),
        widthMm));
    ASSERT_TRUE(r.Prepare());
    std::string bytes = r.ExportEscPos();
    // One bit is one dot, so 384 dots take 48 bytes a row and 576 take 72.
    int widthBytes = widthMm < 60 ? 48 : 72;  // 384 or 576 dots
    // The stream opens with ESC @, which resets the printer, followed by GS v 0 for a raster image
    // in normal size. Then come the width in bytes and the height in rows, each as two bytes with
    // the low one first: 576 dots give 72 and 0.
    ASSERT_EQ(bytes.substr(0, 2), "\x1b@");
    ASSERT_EQ(bytes.substr(2, 4), std::string("\x1dv0\0", 4));
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]) + 256 * static_cast<unsigned char>(bytes[7]), widthBytes);
    int rows = static_cast<unsigned char>(bytes[8]) + 256 * static_cast<unsigned char>(bytes[9]);
    EXPECT_GT(rows, 0);
    // The dots start after 2 + 4 + 2 + 2 = 10 bytes of commands and sizes. A set bit prints black,
    // so one byte other than zero proves that something was drawn.
    std::string image = bytes.substr(10, std::size_t(rows) * widthBytes);
    EXPECT_NE(image.find_first_not_of('\0'), std::string::npos) << "the text left no black dots";
    // GS V with mode 66 and a feed of 0 cuts the paper and must come last, or the cut would go
    // through the ticket. The length 4 is given so that the closing zero byte is compared too.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x1dV\x42\x00", 4));
  }
}

// Sessions print at the same time, each with its own report object.
TEST(ReportTest, ReportsInSeveralThreadsGiveTheSameTickets) {
  // Each call uses a report and a source of its own, so the threads can disturb each other just
  // through what the library shares inside. The length of the printer bytes is added to the text,
  // so a raster of another height is noticed as well.
  auto render = [] {
    Report r;
    auto lines = billLines();
    r.BindDataSource(lines);
    r.LoadFromText(groupedBillTemplate());
    if (!r.Prepare()) return std::string("not prepared: ") + r.LastError();
    return reporttest::PdfText(r) + std::to_string(r.ExportEscPos().size());
  };
  const std::string expected = render();
  // Sized once and not changed afterwards, so the references held by the threads stay valid. Each
  // thread writes its own element, and the results are read after the join.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back([&result, &render] {
      for (int i = 0; i < 5; ++i) result = render();
    });
  for (auto& t : threads) t.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

TEST(ReportTest, ChildBandsFollowTheirParentAndOlderTextFormsAreRead) {
  RecordingConnector connector;
  Report r;
  r.SetConnector(&connector);
  // Here the query's parameters come as an XML document escaped inside an attribute, and the first
  // memo has its text in Memo.UTF8W. The query has no UserName, so it is known by its Name. The
  // parameter's expression 40 + 2 has to be evaluated, giving 42.
  r.LoadFromText(
      "<TfrxReport><TfrxDataPage Name=\"Data\">"
      "<TfrxFIBQuery Name=\"Lines\" SQL.Text=\"select TEXT from COMMODITY where IDKEY = :ID\" "
      "Params.ParamData=\"&lt;TfrxParams&gt;&lt;item Name=&quot;ID&quot; DataType=&quot;ftInteger&quot; "
      "Expression=&quot;40 + 2&quot;/&gt;&lt;/TfrxParams&gt;\"/></TfrxDataPage>"
      "<TfrxReportPage Name=\"Page1\" PaperWidth=\"80\">"
      "<TfrxMasterData Name=\"MasterData1\" Top=\"40\" Height=\"20\" DataSetName=\"Lines\" Child=\"Child1\">"
      "<TfrxMemoView Name=\"Item\" Width=\"200\" Height=\"18\" Memo.UTF8W=\"[Lines.&quot;TEXT&quot;]\"/>"
      "</TfrxMasterData>"
      "<TfrxChild Name=\"Child1\" Top=\"80\" Height=\"20\">"
      "<TfrxMemoView Name=\"Note\" Width=\"200\" Height=\"18\" Text=\"[Format('%2.2f грн, %d шт', [12.5, 3])]\"/>"
      "</TfrxChild></TfrxReportPage></TfrxReport>");
  ASSERT_TRUE(r.Prepare()) << r.LastError();
  ASSERT_EQ(connector.parameters.size(), 1u);
  EXPECT_EQ(connector.parameters[0].value.AsInteger(), 42);
  const auto& texts = r.PreparedPages().at(0).texts;
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Вареники");
  // The list [12.5, 3] stands in brackets within the memo's own, and its closing bracket must not
  // end the expression early.
  EXPECT_EQ(texts[1].text, "12.50 грн, 3 шт");
  // The child starts where its parent ends, 20 units or 15 pt further down. The distance of 40
  // units between their Top values in the template does not count.
  EXPECT_NEAR(texts[1].y - texts[0].y, 15, 0.01);
}

TEST(ReportTest, ALongBillFitsOnTheThermalRaster) {
  MemoryDataSource lines("Lines", {"TEXT"});
  // 1500 rows of 15 pt make 22500 pt, almost 8 m of paper, so the raster cannot be drawn as one
  // image.
  for (int i = 0; i < 1500; ++i) lines.AddRow({Value("Еспресо подвійний № " + std::to_string(i + 1))});
  Report r;
  r.BindDataSource(lines);
  r.LoadFromText(page(
      band("TfrxMasterData", "MasterData1", 10, memo("Item", "[Lines.&quot;TEXT&quot;]", 0), "DataSetName=\"Lines\"")));
  ASSERT_TRUE(r.Prepare());
  auto bitmap = report::RenderRaster(r.PreparedPages(), 576);
  EXPECT_GT(bitmap.height, 32767);  // taller than one cairo image may be
  // The last line is drawn too: black dots near the bottom.
  bool black = false;
  // Sixty rows have to reach past the bottom margin into the last line of text. If drawing had
  // stopped at the first image's limit, they would be blank.
  for (int y = bitmap.height - 60; y < bitmap.height && !black; ++y)
    for (int x = 0; x < bitmap.width && !black; ++x) black = bitmap.Black(x, y);
  EXPECT_TRUE(black);
}

TEST(ReportTest, DeclarationsGiveNameAndArity) {
  // Parameters may be separated by commas or by semicolons, and empty brackets count as none, not
  // as one.
  const struct {
    const char* declaration;
    const char* name;
    std::size_t count;
  } cases[] = {
      {"function Interface_lang():Integer", "Interface_lang", 0},
      {"function GetQueryParamValue(ATable:String,AParamName:String):Variant", "GetQueryParamValue", 2},
      {"function GenBarCode(ID:integer;Prefix:String):String", "GenBarCode", 2},
      {"function GenQRCode(Button:String):String", "GenQRCode", 1},
  };
  for (const auto& c : cases) {
    auto f = report::ParseFunctionDeclaration(c.declaration);
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.parameterCount, c.count) << c.declaration;
    // The declaration is kept word for word beside the name and count taken from it.
    EXPECT_EQ(f.declaration, c.declaration);
  }
  EXPECT_THROW(report::ParseFunctionDeclaration("nonsense"), report::Error);
}

}  // namespace
