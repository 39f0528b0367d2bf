// The templates shipped in reports/POSReports, prepared the way the data
// module prints them: a report from CreateReport (its options and declared
// functions), the two events, the report data sources "frxOptions" and
// "Master_print", and a connector for the templates' own queries (rows from
// memory here).
#include <gtest/gtest.h>
#include <strings.h>

#include <fstream>
#include <iterator>

#include "appcore/ReportPrinting.h"
#include "platform/report/MemoryDataSource.h"
#include "platform/report/Report.h"
#include "tests/reportsupport/ReportTestSupport.h"

using report::MemoryDataSource;
using report::Report;
using report::Value;

namespace {

using reporttest::ExpectInOrder;

// Prints the shipped templates with fixed sample data and checks the text of the PDF. The
// fixture's print creates the report, binds the company and department sources, and lets answer
// stand in for the module's functions and MemoryConnector for the database. The keys that answer
// returns come back as query parameters, which shows that a template passes them on in the right
// order. A separate test damages the template files and checks that loading or preparing fails in
// an orderly way.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

Value dec(const char* t) { return Value::DecimalFromText(t); }

// Answers the template's queries: the sale lines or the kitchen lines.
class MemoryConnector : public report::QueryConnector {
 public:
  // Holds the parameters of the latest query only; a template with several queries would overwrite
  // them.
  std::vector<report::QueryParameterValue> lastParameters;
  std::unique_ptr<report::DataSource> OpenQuery(const std::string& name, const std::string& sql,
                                                const std::vector<report::QueryParameterValue>& params) override {
    lastParameters = params;
    // The query is recognised by one column name: a text with PAPERNAME gets the kitchen lines,
    // any other the sale lines. The SQL is not run, so conditions in it have no effect on the
    // rows.
    if (sql.find("PAPERNAME") != std::string::npos) return kitchenLines(name);
    auto rows =
        std::make_unique<MemoryDataSource>(name, std::vector<std::string>{"IDKEY", "TEXT", "PROPERTYTEXT", "QUANTITY",
                                                                          "SALEPRICEDOC", "SALEAMOUNT", "SALEAMOUNT1"});
    // The two amounts differ on this line only: 171.00 is 2 x 85.50, and 190.00 is the amount
    // before the discount. With 60.00 from the second line the sums are 250.00 and 231.00, and the
    // discount is 19.00.
    rows->AddRow(
        {Value(11), Value("Борщ з пампушками"), Value(""), dec("2.000"), dec("85.500"), dec("171.00"), dec("190.00")});
    rows->AddRow({Value(12), Value("Lángos fokhagymás, tejfölös"), Value("250 г"), dec("1.000"), dec("60.000"),
                  dec("60.00"), dec("60.00")});
    return rows;
  }

 private:
  static std::unique_ptr<report::DataSource> kitchenLines(const std::string& name) {
    auto rows = std::make_unique<MemoryDataSource>(
        name, std::vector<std::string>{"IDKEY", "ARRAYNAME", "XF_ITEM_ARRAY", "PAPERNAME", "USERNAME", "CODE1", "TEXT",
                                       "PROPERTYTEXT", "SALEPRICE", "QUANTITY", "SALEAMOUNT", "DESCRIPTION",
                                       "XF_DESCRIPTIOM", "TABLENAME", "XF_PRINT"});
    // The note goes into XF_DESCRIPTIOM while DESCRIPTION stays empty, so a note on the ticket
    // proves that the former column is read.
    auto row = [&](int key, int course, const char* courseName, const char* text, const char* qty, const char* note) {
      rows->AddRow({Value(key), Value(courseName), Value(course), Value("Замовлення"), Value("Ганна Їжакевич"),
                    Value("101"), Value(text), Value(""), dec("85.500"), dec(qty), dec("85.50"), Value(""), Value(note),
                    Value("Стіл 5 Місце 2"), Value(0)});
    };
    // Two lines of course 1 and then one of course 2, so a ticket must show the second course
    // heading after both dishes of the first.
    row(21, 1, "Подача страв № 1", "Салат «Єгипетський»", "1.000", "без цибулі");
    row(22, 1, "Подача страв № 1", "Töltött káposzta őrleménnyel", "2.000", "");
    row(23, 2, "Подача страв № 2", "Ґалушки", "0.500", "");
    return rows;
  }
};

// Runs with a paper width as its parameter. The base class supplies PrintedText, and the members
// are made anew for each test, so the log and the last parameters start empty.
class ShippedTemplates : public reporttest::ShippedTemplateTest {
 protected:
  ShippedTemplates()
      : company("frxOptions", {"IDKEY", "TEXT", "ADRES", "OP16"}),
        printers("Master_print", {"IDDEPOT", "TERMINALNAME", "PRINTERNAME"}),
        doctitle("Doctitle", {"IDKEY", "IDNO", "TABLENAME", "USERNAME", "PAYTEXT", "AMOUNTPAY", "AMOUNTBACK"}),
        slave("xf_prn_slave", {"IDKEY", "ARRAYNAME", "PAPERNAME", "USERNAME", "TEXT", "PROPERTYTEXT", "QUANTITY",
                               "DESCRIPTION", "TABLENAME"}) {
    company.AddRow({Value(1), Value("Кафе «Ґражда»"), Value("Берегове, вул. Ференца Ракоці 5"), Value(1)});
    printers.AddRow({Value(7), Value("kassa 1"), Value("kitchen")});
    // Puts the source on its first row, from which the template reads the current department.
    printers.First();
    doctitle.AddRow({Value(4711), Value("A-0042"), Value("Стіл 5 Місце 2"), Value("Ганна Їжакевич"), Value("Готівка"),
                     dec("300.00"), dec("69.00")});
    doctitle.First();
    // The heading here is "Скасування замовлення", unlike the kitchen lines, so the text shows
    // which of the two sources a ticket was filled from.
    slave.AddRow({Value(23), Value(""), Value("Скасування замовлення"), Value("Ганна Їжакевич"), Value("Ґалушки"),
                  Value(""), dec("1.000"), Value("помилка"), Value("Стіл 5 Місце 2")});
    slave.First();
  }

  // Prepares one shipped template and returns the text of its PDF.
  std::string print(const char* file) {
    std::unique_ptr<Report> report = CreateReport();
    Report& r = *report;
    r.SetOnGetValue([](const std::string& name, Value& v) {
      // Language 1 is Ukrainian; other names are left without a value.
      if (strcasecmp(name.c_str(), "IDLANG") == 0) v = 1;
    });
    // The function name is put in upper case first, so answer can compare it with one spelling.
    r.SetOnUserFunction(
        [this](const std::string& name, const std::vector<Value>& args, Value& v) { answer(upper(name), args, v); });
    r.SetLog([this](const std::string& line) { log.push_back(line); });
    // Only these two are bound as report sources. The templates reach doctitle and slave through
    // GetTableFieldValue, which answer serves.
    r.BindDataSource(company);
    r.BindDataSource(printers);
    r.SetConnector(&connector);
    return PrintedText(r, file);
  }

  void answer(const std::string& name, const std::vector<Value>& args, Value& v) {
    if (name == "GETRES") {
      v = reporttest::ResourceText(args.at(0).AsText());
    } else if (name == "GETTABLEFIELDVALUE") {
      std::string table = args.at(0).AsText();
      // Table names are compared exactly here, and an unknown one leaves the value null.
      if (table == "Doctitle") v = doctitle.FieldValue(args.at(1).AsText());
      if (table == "xf_prn_slave") v = slave.FieldValue(args.at(1).AsText());
    } else if (name == "GETQUERYPARAMVALUE") {
      std::string p = upper(args.at(1).AsText());
      // Three distinct values, 4711 for the bill, 7 for the department and 1 for anything else
      // such as the language, so that swapped parameters would be noticed.
      v = p == "IDKEY" ? Value(4711) : p == "IDDEPOT" ? Value(7) : Value(1);
    }
  }

  MemoryDataSource company, printers, doctitle, slave;
  MemoryConnector connector;
  std::vector<std::string> log;
};

TEST_P(ShippedTemplates, KitchenTicketShowsTableWaiterCoursesAndQuantities) {
  std::string text = print("POSService.fr3");
  ExpectInOrder(
      text, {"Замовлення", "Стіл 5 Місце 2", "Офіціант: Ганна Їжакевич", "Подача страв № 1", "Салат «Єгипетський»", "1",
             "без цибулі", "Töltött káposzta", "2", "Подача страв № 2", "Ґалушки", "0.5"});
  // Checked before the indexing below, which would otherwise read past the end.
  ASSERT_EQ(connector.lastParameters.size(), 3u);
  EXPECT_EQ(connector.lastParameters[0].value.AsInteger(), 1);     // IDLang
  EXPECT_EQ(connector.lastParameters[1].value.AsInteger(), 4711);  // idkey
  EXPECT_EQ(connector.lastParameters[2].value.AsInteger(), 7);     // iddepot
  // The test reads the department source after printing, because the caller walks through the
  // departments with it while tickets are printed.
  EXPECT_EQ(printers.Position(), 0u) << "the ticket must leave the department row where it was";
  // Nothing in the template may be reported by the engine. The message is built only on failure,
  // so front() is not called on an empty list.
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_P(ShippedTemplates, CancelledBillTicketListsTheLines) {
  ExpectInOrder(print("POSCancelBill.fr3"), {"Стіл 5 Місце 2", "Салат «Єгипетський»", "Ґалушки"});
}

TEST_P(ShippedTemplates, CancelledLineTicketShowsTheOneLine) {
  // The sample row holds the quantity 1.000, and the ticket is expected to show it as "-1". The
  // heading is given in two pieces because it may wrap on the paper.
  ExpectInOrder(print("POSCancel.fr3"),
                {"Скасування", "замовлення", "Стіл 5 Місце 2", "Офіціант: Ганна Їжакевич", "Ґалушки", "-1", "помилка"});
}

TEST_P(ShippedTemplates, PreBillShowsLinesAndTotals) {
  std::string text = print("POSSale.fr3");
  // The totals come from the two sale lines: 190.00 + 60.00 = 250.00, less 19.00 discount, leaves
  // 231.00 = 171.00 + 60.00 to pay.
  ExpectInOrder(text,
                {"Кафе «Ґражда»", "Ференца Ракоці", "Попередній рахунок", "Стіл 5 Місце 2", "Офіціант: Ганна Їжакевич",
                 "A-0042", "Борщ з пампушками", "2 x 85.50", "171.00", "Lángos fokhagymás, tejfölös 250 г", "1 x 60.00",
                 "60.00", "Сума продажу", "250.00", "Знижка", "19.00", "До сплати", "231.00", "Köszönjük"});
  ASSERT_EQ(connector.lastParameters.size(), 1u);
  EXPECT_EQ(connector.lastParameters[0].value.AsInteger(), 4711);
}

TEST_P(ShippedTemplates, ReceiptAddsThePayment) {
  // The payment and the change come from the doctitle row, where 300.00 - 231.00 = 69.00 agrees
  // with the sale lines.
  ExpectInOrder(print("Sale.fr3"), {"Чек", "Борщ з пампушками", "До сплати", "231.00", "Тип оплати: Готівка", "Оплата",
                                    "300.00", "Решта", "69.00"});
}

// Repeats the fixture's tests for each paper width, because the widths have template files of
// their own.
INSTANTIATE_TEST_SUITE_P(PaperWidths, ShippedTemplates, reporttest::PaperWidths(), reporttest::PaperWidthName);

}  // namespace

namespace {

// Cut short or with a byte changed, a template is refused or prepared, but
// nothing else happens (no other exception, no crash).
TEST(DamagedTemplates, AreRefusedOrPreparedNeverMore) {
  const std::vector<std::string> files = reporttest::ShippedTemplateFiles(56);
  // An empty list would let the loop below pass without testing anything.
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    std::ifstream in(reporttest::ShippedTemplatePath(56, file));
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(xml.empty()) << file;
    // Every 61st byte is tried to limit the run time: a file of 1000 bytes gives 17 places, from 0
    // to 976, and four variants at each. A place may fall inside a multi-byte letter, so broken
    // UTF-8 is tried as well.
    for (std::size_t at = 0; at < xml.size(); at += 61) {
      for (int variant = 0; variant < 4; ++variant) {
        // Variant 0 cuts the text before the place, which gives an empty text at 0. Variants 1 to
        // 3 keep the length and put "[", a double quote or "<" there, the characters that open an
        // expression, bound an attribute and open a tag.
        std::string damaged = variant == 0 ? xml.substr(0, at) : xml;
        if (variant > 0) damaged[at] = "[\"<"[variant - 1];
        Report r;
        r.AddFunction("function GetRes(ResName:String):String");
        try {
          // Only report::Error counts as a refusal; another exception type is not caught here and
          // fails the test.
          r.LoadFromText(damaged);
        } catch (const report::Error&) {
          continue;
        }
        // The result of Prepare is left out on purpose: both true and false are allowed, only an
        // exception is not.
        EXPECT_NO_THROW(r.Prepare()) << file << " at " << at << " variant " << variant;
      }
    }
  }
}

}  // namespace
