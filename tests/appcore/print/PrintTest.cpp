// Kitchen tickets and pre-bills of a session on the demo terminal "kassa 1":
// a demo database of its own, a private cupsd whose queues "kitchen", "bar",
// "dessert" and "bill" hand the PDF to listeners of the test, and the
// templates beside the program. The demo routing sends the kitchen and the
// desserts to "kitchen" and the bar to "bar".
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/appcore/billcore/BillTestSupport.h"
#include "appcore/MainModule.h"
#include "platform/report/Error.h"
#include "platform/rtl/Paths.h"
#include "tools/printer-listener/PdfText.h"
#include "tools/printer-listener/PrinterListener.h"
#include "tools/printer-listener/PrivateCups.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the data module's print calls against a real spooler and compares what reaches the
// printers, the log and the database. One cupsd and its listeners serve the whole suite, while
// SetUp gives a case its own database, a signed-in session and a mark of the log's length. A case
// builds a bill with NewBill, calls ServiceBillPrn for the departments or PrintReport for the bill
// printer, and reads the result through OnlyTicket or OnlyJob. Error cases then look at the log,
// the printed marks and the bill lock. UseWorkFolder must come after StartSession, because it sets
// the paper width of the current module.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search resumes one byte after the start of a hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// Each search starts one byte after the start of the previous hit, so a piece listed twice must
// occur twice in the text. The ASSERT leaves only this helper: the calling test is marked as
// failed but runs on.
void ExpectInOrder(const std::string& text, std::initializer_list<const char*> pieces) {
  std::size_t at = 0;
  for (const char* p : pieces) {
    const auto found = text.find(p, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << p << "\nin:\n" << text;
    at = found + 1;
  }
}

class Printing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Started once for the suite and shared by its cases; SetUp empties the listeners instead of
    // restarting them.
    cups = std::make_unique<printtest::PrivateCups>();
    for (const char* queue : {"kitchen", "bar", "dessert", "bill"}) {
      // The listener comes first because the queue is created with its port number.
      printers[queue] = std::make_unique<printtest::PrinterListener>();
      cups->addPdfQueue(queue, printers[queue]->port());
    }
    // libcups takes its server from CUPS_SERVER, so print calls in this process go to the private
    // cupsd and not to the spooler of the machine.
    setenv("CUPS_SERVER", cups->server().c_str(), 1);
  }
  static void TearDownTestSuite() {
    // The spooler goes before the listeners, so it never has a queue whose port is already closed.
    cups.reset();
    printers.clear();
  }

  void SetUp() override {
    // The listeners outlive a case; without this a job of the previous case would be counted by
    // OnlyJob.
    for (auto& [name, printer] : printers) printer->clear();
    // Taken before the session starts, so NewLog also holds what the sign-in writes. The log is
    // only measured here, not emptied, and the length is in bytes because ReadFile reads in binary
    // mode.
    logStart_ = ReadFile(rtl::LogFileName()).size();
    home_ = fs::current_path();
    database_ = std::make_unique<billtest::DemoDatabase>();
    StartSession(1);
  }
  void TearDown() override {
    // The session works on the database file, so it is released before the database that owns the
    // file.
    m_.reset();
    database_.reset();
    // The process leaves the work folder before the folder is deleted. An empty workDir_ means
    // that UseWorkFolder was not called and there is nothing to remove.
    fs::current_path(home_);
    if (!workDir_.empty()) fs::remove_all(workDir_);
  }

  // A session of the demo waiter Андрій Мельник in `lang`, signed in, the
  // shift checked and the company row open as the bill lock leaves it.
  void StartSession(int lang) {
    // The language is fixed when the module is made: 0 gives Russian tickets, 1 Ukrainian and 2
    // Hungarian. A second call in the same case replaces the session that SetUp opened, on the
    // same database.
    m_ = billtest::NewModule(database_->File(), lang);
    // The name that the routing rows are matched with; it decides which departments and printers
    // ServiceBillPrn goes through.
    m_->POSSetting->CurrentNetID = "kassa 1";
    billtest::SignInAndCheckShift(*m_, "2222");
    m_->Company.Open();
  }

  // A new bill of table "Стіл 3", seat 1, holding the given items.
  void NewBill(std::initializer_list<std::pair<int, const char*>> items) {
    billtest::OpenTableSeat(*m_, 103, 1);
    for (const auto& [item, quantity] : items) billtest::AddLine(*m_, item, quantity);
    // Guards against a bill without lines, for which the later print checks would mean little. It
    // ends only this helper, not the test.
    ASSERT_FALSE(m_->DocInside.IsEmpty());
  }
  // Key of the bill that the session has open now, so it is to be called after NewBill.
  int BillKey() { return m_->Doctitle.FieldByName("IDKEY").AsInteger(); }
  int LineKey(int item) {
    // Meant for bills that hold the item on one line, since a single key is read back.
    return static_cast<int>(database_->Int("select idkey from dealership03 where idinvoice03 = " +
                                           std::to_string(BillKey()) + " and idcommodity = " + std::to_string(item)));
  }

  // Templates of the test's own, read by their bare name (PaperWidth 2)
  // from a working folder of this test.
  void UseWorkFolder() {
    // The process number and the test name keep parallel runs and other cases out of this folder.
    workDir_ = fs::temp_directory_path() / ("print-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(workDir_);
    // The working folder belongs to the whole process, hence the way back in TearDown.
    fs::current_path(workDir_);
    // With width 2 the module puts no folder before the template name, so the name is looked up in
    // the working folder set above.
    m_->PaperWidth = 2;
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next print call. A second call with the same name replaces the old content.
  void WriteTemplate(const std::string& name, const std::string& xml) { std::ofstream(workDir_ / name) << xml; }

  // Reads the log again on each call, so the result grows while the case runs; compare counts
  // before and after a call when the same line may already be there.
  std::string NewLog() const { return ReadFile(rtl::LogFileName()).substr(logStart_); }

  static std::string OnlyJob(const std::string& queue) {
    // Delivery runs through cupsd and takes its own time, so the job is waited for, up to 30
    // seconds, rather than looked up at once.
    auto jobs = printers.at(queue)->waitForJobs(1, 30s);
    if (jobs.size() != 1) {
      // ADD_FAILURE is used because the ASSERT macros cannot stand in a function that returns a
      // value. The empty result tells the caller that the failure is already recorded.
      ADD_FAILURE() << jobs.size() << " jobs on " << queue << "; cupsd log:\n" << cups->errorLog();
      return {};
    }
    return jobs[0];
  }
  static std::string OnlyTicket(const std::string& queue) {
    const std::string job = OnlyJob(queue);
    // An empty job is passed on as empty text, so the PDF reader is not started on nothing.
    return job.empty() ? "" : printtest::pdfToText(job);
  }

  static inline std::unique_ptr<printtest::PrivateCups> cups;
  static inline std::map<std::string, std::unique_ptr<printtest::PrinterListener>> printers;
  std::unique_ptr<billtest::DemoDatabase> database_;
  std::unique_ptr<TUniMainModule> m_;
  // Length of the log in bytes when the case began; NewLog cuts the text there.
  std::size_t logStart_ = 0;
  // home_ is the working folder found by SetUp; workDir_ stays empty unless UseWorkFolder is
  // called.
  fs::path home_, workDir_;
};

TEST_F(Printing, LinesOfOneDepartmentGiveOneTicket) {
  // Both items belong to department 10, so they share one ticket although they are two lines of
  // the bill.
  NewBill({{1004, "2"}, {1007, "1"}});
  m_->ServiceBillPrn(TUniMainModule::sbpNewLines, -1);
  // Long names wrap in their column and the quantity stands beside the first line of the name,
  // which is why "2" is expected before "пампушками".
  ExpectInOrder(OnlyTicket("kitchen"), {"Замовлення", "Стіл 3 Місце 1", "Офіціант: Андрій Мельник",
                                        "Борщ український з", "2", "пампушками", "Вареники з", "1", "картоплею"});
  const std::string log = NewLog();
  // The terminal has three routing rows: department 10 prints, and 20 and 30 have nothing on this
  // bill, which makes two entries. Department 30 shares the queue "kitchen" with 10 but is still
  // handled and logged on its own.
  EXPECT_EQ(Occurrences(log, "No data for printing  "), 2) << log;
  EXPECT_EQ(Occurrences(log, "No data for printing  20 Printer bar\r\n"), 1) << log;
  EXPECT_EQ(Occurrences(log, "No data for printing  30 Printer kitchen\r\n"), 1) << log;
  EXPECT_TRUE(printers["bar"]->jobs().empty());
  // Sending is the caller's business: the lines are still unsent.
  EXPECT_EQ(database_->Int("select count(*) from dealership03 where xf_print = 0 and idinvoice03 = " +
                           std::to_string(BillKey())),
            2);
  // ServiceBillPrn closes the routing list and the ticket lines behind it.
  EXPECT_FALSE(m_->xf_prn_master.Active());
  EXPECT_FALSE(m_->xf_prn_slave.Active());
}

// Two sessions print at the same time; each ticket holds its own session's bill.
TEST_F(Printing, SessionsPrintTheirOwnBills) {
  NewBill({{1004, "1"}});
  // A second module on the same database file, with another waiter, table and seat, so that a
  // mix-up of the sessions would be visible in the ticket texts.
  auto other = billtest::NewModule(database_->File(), 1);
  other->POSSetting->CurrentNetID = "kassa 1";
  billtest::SignInAndCheckShift(*other, "5555");
  other->Company.Open();
  billtest::OpenTableSeat(*other, 104, 2);
  billtest::AddLine(*other, 1007, "3");

  std::thread first([this] { m_->ServiceBillPrn(TUniMainModule::sbpNewLines, -1); });
  std::thread second([&other] { other->ServiceBillPrn(TUniMainModule::sbpNewLines, -1); });
  // Both calls must be over before the captured modules are used again or destroyed.
  first.join();
  second.join();
  auto jobs = printers["kitchen"]->waitForJobs(2, 30s);
  ASSERT_EQ(jobs.size(), 2u);
  std::vector<std::string> tickets = {printtest::pdfToText(jobs[0]), printtest::pdfToText(jobs[1])};
  // The jobs may arrive in either order, so the ticket of table 3 is put first. Two tickets of the
  // same table would still fail, because the checks below want one of each.
  if (tickets[0].find("Стіл 3") == std::string::npos) std::swap(tickets[0], tickets[1]);
  ExpectInOrder(tickets[0], {"Стіл 3 Місце 1", "Андрій Мельник", "Борщ"});
  EXPECT_EQ(tickets[0].find("Вареники"), std::string::npos);
  ExpectInOrder(tickets[1], {"Стіл 4 Місце 2", "Марія Шевченко", "Вареники з", "3"});
  EXPECT_EQ(tickets[1].find("Борщ"), std::string::npos);
}

TEST_F(Printing, RoutingRowsOfThisServerOnly) {
  // Row 91 differs from the terminal's name only in letter case and counts. Row 92 has a blank
  // printer, row 93 another terminal and row 94 department 1011; these three are expected to stay
  // out of the list.
  database_->Exec(
      "insert into xf_depot_term (idkey, iddepot, terminalname, printername) values (91, 10, 'KASSA 1', 'dessert')");
  database_->Exec(
      "insert into xf_depot_term (idkey, iddepot, terminalname, printername) values (92, 10, 'kassa 1', '   ')");
  database_->Exec(
      "insert into xf_depot_term (idkey, iddepot, terminalname, printername) values (93, 10, 'kassa 2', 'bar')");
  database_->Exec(
      "insert into xf_depot_term (idkey, iddepot, terminalname, printername) values (94, 1011, 'kassa 1', 'bar')");
  NewBill({{1001, "1"}});
  m_->ServiceBillPrn(TUniMainModule::sbpNewLines, -1);
  // Department 10 now has two printers, and its ticket goes to both of them.
  EXPECT_NE(OnlyTicket("kitchen").find("Салат \"Олів'є\""), std::string::npos);
  EXPECT_NE(OnlyTicket("dessert").find("Салат \"Олів'є\""), std::string::npos);
  EXPECT_TRUE(printers["bar"]->jobs().empty());
  const std::string log = NewLog();
  // Departments 20 and 30, one entry each; the rows left out of the list add none.
  EXPECT_EQ(Occurrences(log, "No data for printing  "), 2) << log;

  // The routing list of this server: blank printers and other servers are not there.
  m_->xf_prn_master.ParamByName("terminalname").SetAsString("Kassa 1");
  m_->xf_prn_master.Open();
  std::vector<std::string> rows;
  for (m_->xf_prn_master.First(); !m_->xf_prn_master.Eof(); m_->xf_prn_master.Next())
    rows.push_back(m_->xf_prn_master.FieldByName("IDDEPOT").AsString() + " " +
                   m_->xf_prn_master.FieldByName("PRINTERNAME").AsString());
  // Sorted so that the check does not depend on the order in which the query returns the rows.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"10 dessert", "10 kitchen", "20 bar", "30 kitchen"}));
}

// A session in Russian: the cancelled line's ticket goes only to the
// department whose groups hold the item.
TEST_F(Printing, CancelledLineInRussian) {
  // Replaces the Ukrainian session from SetUp before the bill is made, since the bill belongs to
  // the session that opens it.
  StartSession(0);
  NewBill({{1004, "1"}, {1013, "1"}});
  const int line = LineKey(1004);
  // First both lines are set as already sent, then one is set to isgo = 2, the state in which a
  // cancelled line is printed. The bar item stays an ordinary sent line, so the bar has no ticket
  // to print.
  database_->Exec("update dealership03 set xf_print = 1 where idinvoice03 = " + std::to_string(BillKey()));
  database_->Exec("update dealership03 set isgo = 2 where idkey = " + std::to_string(line));
  // Here the second argument is the key of the one line; the calls for new lines and for a whole
  // bill pass -1.
  m_->ServiceBillPrn(TUniMainModule::sbpCancelledLine, line);
  // Only the fixed words follow the session's language; the table name comes from the data and
  // stays "Стіл 3".
  ExpectInOrder(OnlyTicket("kitchen"), {"Отказ заказа", "Стіл 3 Место 1", "Андрій Мельник", "Борщ український"});
  EXPECT_EQ(Occurrences(NewLog(), "No data for printing  20 Printer bar"), 1);
  EXPECT_TRUE(printers["bar"]->jobs().empty());
}

TEST_F(Printing, CancelledBillInUkrainian) {
  NewBill({{1012, "1"}, {1013, "2"}, {1004, "1"}});
  // The two bar items become sent and cancelled while the kitchen item 1004 is left as it was. The
  // ticket must therefore list both bar lines, and the kitchen must get none.
  database_->Exec("update dealership03 set xf_print = 1, isgo = 2 where idinvoice03 = " + std::to_string(BillKey()) +
                  " and idcommodity <> 1004");
  m_->ServiceBillPrn(TUniMainModule::sbpCancelledBill, -1);
  ExpectInOrder(OnlyTicket("bar"), {"Скасування", "замовлення", "Стіл 3 Місце 1", "Кава американо", "Капучино", "2"});
  // Departments 10 and 30 have no cancelled line.
  EXPECT_EQ(Occurrences(NewLog(), "No data for printing  "), 2);
}

TEST_F(Printing, TicketInHungarian) {
  StartSession(2);
  // An item of the test's own, with letters outside Latin-1 such as "ű" and a name too long for
  // one line. It must be in the database before NewBill adds it to the bill.
  database_->Exec(
      "insert into commodity (idkey, idcommoditytree, idclass, code1, text, propertytext, idmeasure,"
      " saleprices, idcolor, lockdiscount, ccol7, quantityfactor) values (1901, 11, 1, '1901',"
      " 'Túrós csusza tepertővel, ű', '300 г', 'порц.', 120, 0, 0, '0', 1)");
  NewBill({{1901, "2"}});
  m_->ServiceBillPrn(TUniMainModule::sbpNewLines, -1);
  // The name wraps after "csusza", so the quantity is found between its two parts.
  ExpectInOrder(OnlyTicket("kitchen"), {"Rendelés", "Стіл 3 Szék 1", "Túrós csusza", "2", "tepertővel, ű"});
}

TEST_F(Printing, PreBillPrintsAndMarksTheBill) {
  m_->POSSetting->Printer1 = "bill";
  NewBill({{1004, "2"}, {1020, "1"}});
  m_->PrintReport(TUniMainModule::prGuestBill, 0);
  // The sums follow from the lines: 2 x 85.00 = 170.00, plus 1 x 75.00 gives 245.00. That amount
  // is listed twice and must be found twice, once as the sale total and once as the amount to pay.
  ExpectInOrder(OnlyTicket("bill"), {"Попередній рахунок", "Стіл 3 Місце 1", "Офіціант: Андрій Мельник",
                                     "Борщ український з пампушками", "2 x 85.00", "170.00", "Торт \"Медовик\"",
                                     "1 x 75.00", "Сума продажу", "245.00", "До сплати", "245.00"});
  // The mark is checked in the table and then in the session's open Doctitle, which has to show it
  // without being reopened by the test.
  EXPECT_EQ(database_->Int("select xf_print1 from invoice03 where idkey = " + std::to_string(BillKey())), 1);
  EXPECT_EQ(m_->Doctitle.FieldByName("XF_PRINT1").AsInteger(), 1);
  EXPECT_TRUE(m_->LockTransaction.Active()) << "the bill lock is taken again";
}

TEST_F(Printing, PreBillWithoutItsTemplateStillMarksTheBill) {
  m_->POSSetting->Printer1 = "bill";
  NewBill({{1004, "1"}});
  // The new folder is empty, so POSSale.fr3 cannot be found there. It is entered only after the
  // bill is made.
  UseWorkFolder();
  m_->PrintReport(TUniMainModule::prGuestBill, 0);
  // An absent template is a log entry and not an exception: PrintReport returns normally, sends no
  // job and still sets the mark.
  EXPECT_EQ(Occurrences(NewLog(), "\tFile does not exists POSSale.fr3\r\n"), 1) << NewLog();
  EXPECT_EQ(m_->Doctitle.FieldByName("XF_PRINT1").AsInteger(), 1);
  EXPECT_TRUE(m_->LockTransaction.Active());
  EXPECT_TRUE(printers["bill"]->jobs().empty());
}

// A pre-bill that cannot be marked: the waiter is told, the bill keeps its
// lock, and nothing that was pending in the write transaction is committed.
TEST_F(Printing, PreBillThatCannotBeMarkedCommitsNothing) {
  m_->POSSetting->Printer1 = "bill";
  NewBill({{1004, "1"}});
  // The trigger refuses only the update that sets xf_print1 to 1, so other changes of the bill
  // still work.
  database_->Exec(
      "create trigger no_mark for invoice03 before update as begin"
      " if (new.xf_print1 = 1) then exception lmb_error; end");
  // Leaves an uncommitted change in TrWrite, the transaction whose fate this case is about.
  db::Query pending(&m_->webdatabase, &m_->TrWrite);
  pending.SetSQL("update depot set text = 'pending' where idkey = 1");
  pending.ExecQuery();
  EXPECT_THROW(m_->PrintReport(TUniMainModule::prGuestBill, 0), db::Error);
  // The ticket is sent before the bill is marked, so the paper exists although the call ends with
  // an error.
  EXPECT_FALSE(OnlyJob("bill").empty());
  // The failed marking ends the write transaction by rolling it back: it is no longer active and
  // the text of the department is not 'pending'.
  EXPECT_FALSE(m_->TrWrite.Active());
  EXPECT_NE(db::ToString(database_->Value("select text from depot where idkey = 1")), "pending");
  EXPECT_EQ(database_->Int("select xf_print1 from invoice03 where idkey = " + std::to_string(BillKey())), 0);
  EXPECT_TRUE(m_->LockTransaction.Active());
}

TEST_F(Printing, PaperWidthPicksTheTemplateFolder) {
  m_->POSSetting->Printer1 = "bill";
  NewBill({{1004, "1"}});
  m_->PaperWidth = 1;
  m_->PrintReport(TUniMainModule::prGuestBill, 0);
  const std::string wide = printtest::pdfInfo(OnlyJob("bill"));
  // PDF sizes are in points, 72 to the inch: 80 / 25.4 * 72 = 226.77, and for the narrow paper 56
  // / 25.4 * 72 = 158.74.
  EXPECT_NE(wide.find("226.77"), std::string::npos) << wide;  // 80 mm
  // Without this the first job would still be in the listener and OnlyJob would count two.
  printers["bill"]->clear();
  m_->PaperWidth = 0;
  m_->PrintReport(TUniMainModule::prGuestBill, 0);
  const std::string narrow = printtest::pdfInfo(OnlyJob("bill"));
  EXPECT_NE(narrow.find("158.74"), std::string::npos) << narrow;  // 56 mm
}

TEST_F(Printing, NoPrinterNoPrint) {
  NewBill({{1004, "1"}});
  // This case sets no Printer1, unlike its neighbours. Both print calls return quietly, and the
  // bill stays unmarked, whereas a template that is not found leaves it marked.
  EXPECT_NO_THROW(m_->PrintReport(TUniMainModule::prGuestBill, 0));
  EXPECT_NO_THROW(m_->PrintReport(TUniMainModule::prReceipt, 0));
  EXPECT_EQ(m_->Doctitle.FieldByName("XF_PRINT1").AsInteger(), 0);
  EXPECT_EQ(NewLog().find("File does not exists"), std::string::npos);
}

// A queue that does not exist: the screen is told, the log keeps it, the
// bill is neither marked nor left without its lock, and the session prints
// again once the printer is right.
TEST_F(Printing, PreBillOnAQueueThatDoesNotExist) {
  m_->POSSetting->Printer1 = "no_such_queue";
  NewBill({{1004, "1"}});
  // The failure to send comes before the marking, so xf_print1 stays 0 and a repeated call starts
  // from the same state.
  EXPECT_THROW(m_->PrintReport(TUniMainModule::prGuestBill, 0), report::Error);
  EXPECT_NE(NewLog().find("no_such_queue"), std::string::npos) << NewLog();
  EXPECT_TRUE(m_->LockTransaction.Active());
  EXPECT_EQ(database_->Int("select xf_print1 from invoice03 where idkey = " + std::to_string(BillKey())), 0);

  // The same module goes on without a new sign-in; only the name of the queue changes.
  m_->POSSetting->Printer1 = "bill";
  m_->PrintReport(TUniMainModule::prGuestBill, 0);
  EXPECT_FALSE(OnlyJob("bill").empty());
  EXPECT_EQ(m_->Doctitle.FieldByName("XF_PRINT1").AsInteger(), 1);
}

TEST_F(Printing, KitchenTicketOnAQueueThatDoesNotExist) {
  // Changed while the session is already running: ServiceBillPrn reads the routing again on each
  // call, so neither this nor the repair below needs a new session.
  database_->Exec("update xf_depot_term set printername = 'gone' where iddepot = 10");
  NewBill({{1004, "1"}});
  EXPECT_THROW(m_->ServiceBillPrn(TUniMainModule::sbpNewLines, -1), report::Error);
  EXPECT_NE(NewLog().find("gone"), std::string::npos);
  // Nothing is lost: the line waits unsent for the next kitchen send.
  EXPECT_EQ(database_->Int("select xf_print from dealership03 where idkey = " + std::to_string(LineKey(1004))), 0);
  database_->Exec("update xf_depot_term set printername = 'kitchen' where iddepot = 10");
  // The line was never marked as sent, so the second call finds it again and prints it.
  m_->ServiceBillPrn(TUniMainModule::sbpNewLines, -1);
  EXPECT_FALSE(OnlyJob("kitchen").empty());
}

TEST_F(Printing, TemplatesOfTheInstallation) {
  NewBill({{1004, "1"}});
  UseWorkFolder();
  // The cases below share this frame and differ only in the objects put between head and tail.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"80\">"
      "<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"40\" Width=\"272\">";
  const std::string tail = "</TfrxReportTitle></TfrxReportPage></TfrxReport>";

  // Objects this engine does not know are left out; the rest prints.
  WriteTemplate("POSService.fr3", head +
                                      "<TfrxPictureView Name=\"Logo\" Width=\"50\" Height=\"20\"/>"
                                      "<TfrxMemoView Name=\"M\" Top=\"20\" Width=\"272\" Height=\"18\" "
                                      "Text=\"Відділ [Master_print.&quot;IDDEPOT&quot;]\"/>" +
                                      tail);
  // ServiceBillPrn does not mark the line, so the calls in this test keep finding the same unsent
  // line and read the newly written template each time.
  m_->ServiceBillPrn(TUniMainModule::sbpNewLines, -1);
  // Master_print stands on the routing row being printed, hence department 10.
  EXPECT_NE(OnlyTicket("kitchen").find("Відділ 10"), std::string::npos);
  EXPECT_NE(NewLog().find("TfrxPictureView"), std::string::npos) << NewLog();

  // A template that cannot be prepared is logged and prints nothing.
  printers["kitchen"]->clear();
  WriteTemplate("POSService.fr3", head +
                                      "<TfrxMemoView Name=\"M\" Width=\"272\" Height=\"18\" "
                                      "Text=\"[NoSuchSource.&quot;X&quot;]\"/>" +
                                      tail);
  m_->ServiceBillPrn(TUniMainModule::sbpNewLines, -1);
  // One entry only: departments 20 and 30 have no lines and do not get as far as the template. The
  // call returns without an exception, unlike the one for the damaged file below.
  EXPECT_EQ(Occurrences(NewLog(), "\tCan not prepare POSService.fr3\r\n"), 1) << NewLog();

  // A damaged file reaches the screen as an error and the log keeps it.
  WriteTemplate("POSService.fr3", "<TfrxReport><TfrxReportPage Name=\"Page1\"");
  EXPECT_THROW(m_->ServiceBillPrn(TUniMainModule::sbpNewLines, -1), report::Error);
  EXPECT_NE(NewLog().find("POSService.fr3 kitchen"), std::string::npos) << NewLog();
  EXPECT_TRUE(printers["kitchen"]->jobs().empty());
  EXPECT_EQ(database_->Int("select xf_print from dealership03 where idkey = " + std::to_string(LineKey(1004))), 0);

  // So does a query of the template that the database refuses.
  WriteTemplate(
      "POSService.fr3",
      "<TfrxReport><TfrxDataPage Name=\"Data\"><TfrxFIBQuery Name=\"Q\" UserName=\"Q\" "
      "SQL.Text=\"select NO_SUCH_COLUMN from RDB$DATABASE\"/></TfrxDataPage>"
      "<TfrxReportPage Name=\"Page1\" PaperWidth=\"80\"><TfrxMasterData Name=\"D\" Top=\"0\" "
      "Height=\"20\" Width=\"272\" DataSetName=\"Q\"><TfrxMemoView Name=\"M\" Width=\"272\" "
      "Height=\"18\" Text=\"[Q.&quot;NO_SUCH_COLUMN&quot;]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>");
  // The damaged file above has already logged the same words, so the count is taken before the
  // call and must grow by exactly one.
  const int logged = Occurrences(NewLog(), "POSService.fr3 kitchen");
  // Only the fact of an exception is fixed here, not its type, since the refusal comes from the
  // database.
  EXPECT_ANY_THROW(m_->ServiceBillPrn(TUniMainModule::sbpNewLines, -1));
  EXPECT_EQ(Occurrences(NewLog(), "POSService.fr3 kitchen"), logged + 1) << NewLog();
  EXPECT_TRUE(printers["kitchen"]->jobs().empty());
}

// A spooler of its own, stopped, so that the other cases keep theirs.
TEST_F(Printing, AStoppedSpooler) {
  printtest::PrivateCups down;
  // The queue is added before the stop, so the failure comes from the silent server and not from
  // an unknown queue name.
  down.addPdfQueue("bill", printers["bill"]->port());
  down.stop();
  // Declared after down, so it is destroyed first and this case stops using the server before the
  // server object goes.
  printtest::ThreadSpooler useDown(down.server());
  m_->POSSetting->Printer1 = "bill";
  NewBill({{1004, "1"}});
  EXPECT_THROW(m_->PrintReport(TUniMainModule::prGuestBill, 0), report::Error);
  // The entry names the template and the queue, which tells this failure from that of another
  // report or printer.
  EXPECT_NE(NewLog().find("POSSale.fr3 bill"), std::string::npos) << NewLog();
  EXPECT_TRUE(m_->LockTransaction.Active());
  EXPECT_EQ(database_->Int("select xf_print1 from invoice03 where idkey = " + std::to_string(BillKey())), 0);
}

}  // namespace
