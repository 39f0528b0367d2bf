// The shipped templates' own queries against the business database: the
// demo database in a temporary folder, a bill with lines from two
// departments, and the templates prepared the way the data module does it.
#include <gtest/gtest.h>
#include <strings.h>

#include <filesystem>
#include <random>

#include "DatabaseBuilder.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/report/DataSetSource.h"
#include "platform/report/Report.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/reportsupport/ReportTestSupport.h"

using report::Report;
using report::Value;

namespace {

using reporttest::ExpectInOrder;

// Each test run builds its own demo database in a new temporary folder, so rows added by one test
// are not seen by another. SetUp opens the database and adds one known bill line, print feeds a
// shipped template with that bill's keys, and the tests search the text that comes back. The
// transactions and the data set are declared after the database they point to, so they are
// destroyed before it.
class ShippedTemplatesOnTheDatabase : public reporttest::ShippedTemplateTest {
 protected:
  void SetUp() override {
    std::random_device rd;
    // Two random numbers in the name keep test processes that run side by side out of each other's
    // folders.
    dir = std::filesystem::temp_directory_path() / ("report_db_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    BuildDatabase((dir / "demo.fdb").string(), true);
    database.SetDatabaseName((dir / "demo.fdb").string());
    database.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
    read.UseReadCommittedPreset();
    write.UseReadCommittedPreset();
    // Queries of the data sets run in one transaction and updates in another, both with the read
    // committed preset.
    database.SetDefaultTransaction(&read);
    database.SetDefaultUpdateTransaction(&write);
    database.Open();
    // A Hungarian dish in the kitchen's salads, two of them for the second course.
    exec(
        "INSERT INTO COMMODITY (IDKEY, IDCOMMODITYTREE, IDCLASS, CODE1, TEXT, PROPERTYTEXT, IDMEASURE, SALEPRICES) "
        "VALUES (1901, 11, 1, '1901', 'Túrós csusza tepertővel, ű', '300 г', 'порц.', 120)");
    // The line sells item 1901, inserted just above. Factor 2 over box 1 gives quantity 2, and 120
    // less 10 percent gives the document price 108, so the line is worth 216. The 2 in
    // XF_ITEM_ARRAY is the course number the kitchen ticket is expected to print.
    exec(
        "INSERT INTO DEALERSHIP03 (IDKEY, IDINVOICE03, IDPARENT, IDCOMMODITY, IDSCHEME, SALEPRICE, IDCOLOR, "
        "QUANTITYFACTOR, QUANTITYBOX, QUANTITY, SALEPRICEEXPECT, SALEPRICEDISCOUNT, SALEPRICEDOC, QUANTITYBACK, ISGO, "
        "XF_PRINT, XF_ITEM_ARRAY, XF_DESCRIPTIOM) "
        "VALUES (5901, 5201, 5901, 1901, 0, 120, 0, 2, 1, 2, 120, 10, 108, 0, 0, 0, 2, 'гостріше')");
    // This set stays open for the whole test because print binds it to the report as "frxOptions".
    company.SetSelectSQL("select * from COMPANY");
    company.Open();
  }

  // The order matters: the data set closes before its database, and the database lets go of its
  // file before the folder is deleted. The error code overload keeps a failed removal from
  // throwing out of the teardown.
  void TearDown() override {
    company.Close();
    database.Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Each statement gets its own transaction, committed before the method returns, so the read
  // committed transaction used for printing can see the row.
  void exec(const std::string& sql) {
    db::Transaction tr(&database);
    db::Query q(&database, &tr);
    q.SetSQL(sql);
    q.ExecQuery();
    tr.Commit();
  }

  // Bill 5201 (table T-1, seat 1, Марія Шевченко), the kitchen department 10.
  std::string print(const char* file) {
    Report r;
    // The three signatures are declared before the template is loaded, and the one callback below
    // answers all of them by name.
    r.AddFunction("function GetRes(ResName:String):String");
    r.AddFunction("function GetQueryParamValue(ATable:String,AParamName:String):Variant");
    r.AddFunction("function GetTableFieldValue(ATable:String,AFieldName:String):Variant");
    // With two arguments the first is a table name, which is ignored, and the second is the
    // parameter or field wanted. With one argument, as in GetRes, that argument is the key itself.
    r.SetOnUserFunction([](const std::string& name, const std::vector<Value>& args, Value& v) {
      std::string what = args.size() > 1 ? args[1].AsText() : args.at(0).AsText();
      if (name == "GetRes") v = reporttest::ResourceText(what);
      if (name == "GetQueryParamValue")
        v = strcasecmp(what.c_str(), "idkey") == 0 ? 5201 : strcasecmp(what.c_str(), "iddepot") == 0 ? 10 : 1;
      // A field name not listed here leaves the result as the report passed it in.
      if (name == "GetTableFieldValue") {
        if (strcasecmp(what.c_str(), "IDKEY") == 0) v = 5201;
        if (strcasecmp(what.c_str(), "TABLENAME") == 0) v = "Т-1 Місце 1";
        if (strcasecmp(what.c_str(), "USERNAME") == 0) v = "Марія Шевченко";
      }
    });
    report::DataSetSource options("frxOptions", company);
    report::DatabaseConnector connector(database, &read);
    r.BindDataSource(options);
    r.SetConnector(&connector);
    return PrintedText(r, file);
  }

  std::filesystem::path dir;
  db::Database database;
  db::Transaction read{&database};
  db::Transaction write{&database};
  db::DataSet company{&database};
};

// The bill also has a line from the bar, which must stay off the ticket because the iddepot
// parameter is answered with 10, the kitchen.
TEST_P(ShippedTemplatesOnTheDatabase, KitchenTicketHoldsTheDepartmentsNewLines) {
  std::string text = print("POSService.fr3");
  ExpectInOrder(text, {"Замовлення", "Т-1 Місце 1", "Офіціант: Марія Шевченко", "Подача страв № 2", "Túrós csusza", "2",
                       "гостріше"});
  // The end of the dish name is looked for apart from the ordered pieces. The letters ő and ű are
  // outside Latin-1, so finding them shows that the text came through the database, the report and
  // the PDF intact.
  EXPECT_NE(text.find("tepertővel, ű"), std::string::npos) << text;
  EXPECT_EQ(text.find("Капучино"), std::string::npos) << "a bar line on the kitchen ticket";
}

// The sale sum counts list prices: 55 + 75 + 2 x 120 = 370. The discount is 2 x 12 = 24, which
// leaves 346 to pay, the same as 55 + 75 + 216.
TEST_P(ShippedTemplatesOnTheDatabase, PreBillHoldsEveryLineAndTheTotal) {
  // Капучино 55, the bill's dessert 75, the dish 2 x 108 after 10 % off.
  ExpectInOrder(print("POSSale.fr3"),
                {"Попередній рахунок", "Т-1 Місце 1", "Марія Шевченко", "Капучино", "1 x 55.00", "Túrós csusza",
                 "2 x 108.00", "216.00", "Сума продажу", "370.00", "Знижка", "24.00", "До сплати", "346.00"});
}

// "Master_print" over the routing rows: the template reads the department
// being printed and leaves the data set on that row; dates and decimals of
// the database keep their kinds.
TEST_P(ShippedTemplatesOnTheDatabase, DataSetsAreReadWhereTheyStand) {
  db::DataSet printers(&database);
  printers.SetSelectSQL("select IDDEPOT, TERMINALNAME, PRINTERNAME from XF_DEPOT_TERM order by IDDEPOT");
  printers.Open();
  // Moves to the second row by department, the one for department 20. The report must read this
  // row and not go back to the first.
  printers.Next();
  db::DataSet bill(&database);
  bill.SetSelectSQL("select IDDATE, SALEAMOUNT, USERNAME from INVOICE03 where IDKEY = 5001");
  bill.Open();
  report::DataSetSource master("Master_print", printers), header("Bill", bill);
  Report r;
  r.BindDataSource(master);
  r.BindDataSource(header);
  // The title band prints once and is tied to no data set, so each field is read from the row its
  // set stands on. The quotes and angle brackets of the expressions are escaped because they sit
  // inside an XML attribute.
  r.LoadFromText(
      "<TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"" + std::to_string(GetParam()) +
      "\">"
      "<TfrxReportTitle Name=\"ReportTitle1\" Top=\"10\" Height=\"20\" Width=\"200\">"
      "<TfrxMemoView Name=\"M\" Width=\"200\" Height=\"18\" Text=\"[Master_print.&quot;PRINTERNAME&quot;] "
      "[Master_print.&quot;IDDEPOT&quot;]|[FormatDateTime('yyyy-mm-dd', &lt;Bill.&quot;IDDATE&quot;&gt; + 1)]|"
      "[&lt;Bill.&quot;SALEAMOUNT&quot;&gt; / 4]|[Bill.&quot;SALEAMOUNT&quot;]\"/>"
      "</TfrxReportTitle></TfrxReportPage></TfrxReport>");
  ASSERT_TRUE(r.Prepare()) << r.LastError();
  // The bill is expected to be dated yesterday, so adding one day to its date gives today. The
  // amount 540 divided by 4 prints as 135, with no trailing zeros.
  EXPECT_EQ(r.PreparedPages().at(0).texts.at(0).text,
            "bar 20|" + rtl::FormatDateTime("yyyy-mm-dd", rtl::DateTime::Now()) + "|135|540");
  // Preparing the report must leave the set on the row where the test put it.
  EXPECT_EQ(printers.RecNo(), 2);
}

INSTANTIATE_TEST_SUITE_P(PaperWidths, ShippedTemplatesOnTheDatabase, reporttest::PaperWidths(),
                         reporttest::PaperWidthName);

}  // namespace
