// Printing end to end: a private cupsd with a PDF queue and a raw queue whose
// devices are sockets of this test, so the test sees the bytes the printer
// would get.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/report/MemoryDataSource.h"
#include "platform/report/Report.h"
#include "tests/reportsupport/ReportTestSupport.h"
#include "tools/printer-listener/PdfText.h"
#include "tools/printer-listener/PrinterListener.h"
#include "tools/printer-listener/PrivateCups.h"

using report::MemoryDataSource;
using report::Report;
using report::Value;
using reporttest::ExpectInOrder;
using namespace std::chrono_literals;

namespace {

// A kitchen ticket: title, table and seat, waiter, lines with quantity and amount.
const char* kTicket = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
  <TfrxReportPage Name="Page1" PaperWidth="80" LeftMargin="4" RightMargin="4" TopMargin="2" BottomMargin="4">
    <TfrxReportTitle Name="ReportTitle1" Top="10" Height="60" Width="272" Stretched="True">
      <TfrxMemoView Name="Title" Top="0" Width="272" Height="24" Font.Height="-19" Font.Style="1" HAlign="haCenter" Text="Замовлення"/>
      <TfrxMemoView Name="Table" Top="24" Width="272" Height="20" Font.Height="-15" Font.Style="1" HAlign="haCenter" Text="[Ticket.&quot;TABLENAME&quot;]"/>
      <TfrxMemoView Name="Waiter" Top="44" Width="272" Height="16" Font.Height="-13" Text="Офіціант: [Ticket.&quot;USERNAME&quot;]"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Top="90" Height="18" Width="272" DataSetName="Ticket" Stretched="True">
      <TfrxMemoView Name="Item" Top="0" Width="170" Height="18" Font.Height="-13" StretchMode="smActualHeight" Text="[Ticket.&quot;TEXT&quot;]"/>
      <TfrxMemoView Name="Qty" Left="170" Top="0" Width="40" Height="18" Font.Height="-13" HAlign="haRight" DisplayFormat.FormatStr="#,##0.###" DisplayFormat.Kind="fkNumeric" Text="[Ticket.&quot;QUANTITY&quot;]"/>
      <TfrxMemoView Name="Amount" Left="210" Top="0" Width="62" Height="18" Font.Height="-13" HAlign="haRight" DisplayFormat.FormatStr="#,##0.00" DisplayFormat.Kind="fkNumeric" Text="[Ticket.&quot;SALEAMOUNT&quot;]"/>
    </TfrxMasterData>
    <TfrxReportSummary Name="ReportSummary1" Top="130" Height="20" Width="272">
      <TfrxMemoView Name="Total" Top="0" Width="272" Height="20" Font.Height="-13" HAlign="haRight" Text="Разом: [SUM(&lt;Ticket.&quot;SALEAMOUNT&quot;&gt;,MasterData1)]"/>
    </TfrxReportSummary>
  </TfrxReportPage>
</TfrxReport>)";

// Both rows repeat the table and waiter because the title reads them from the same source as the
// lines. The quantities show the optional decimals of the format: 3.000 prints as "3" and 0.500 as
// "0.5". The amounts add up to 177.5, which the total prints without a second decimal since it has
// no display format.
MemoryDataSource ticketRows() {
  MemoryDataSource rows("Ticket", {"TABLENAME", "USERNAME", "TEXT", "QUANTITY", "SALEAMOUNT"});
  auto d = [](const char* t) { return Value::DecimalFromText(t); };
  rows.AddRow({Value("Стіл 5 Місце 2"), Value("Ганна Їжакевич"), Value("Вареники з вишнею"), d("3.000"), d("135.00")});
  rows.AddRow({Value("Стіл 5 Місце 2"), Value("Ганна Їжакевич"), Value("Gőzgombóc fűszeres"), d("0.500"), d("42.50")});
  return rows;
}

// Shares one spooler and two listening printers among the tests of the suite. Each test starts
// with empty listeners, prints through a queue and then inspects the bytes that arrived on the
// other end.
class Printing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cups = std::make_unique<printtest::PrivateCups>();
    // The listeners must exist before the queues are added, since each queue is given its
    // listener's port.
    pdfPrinter = std::make_unique<printtest::PrinterListener>();
    rawPrinter = std::make_unique<printtest::PrinterListener>();
    cups->addPdfQueue("bill_pdf", pdfPrinter->port());
    cups->addRawQueue("kitchen_raw", rawPrinter->port());
    // libcups finds the spooler through this, in every thread of the test.
    setenv("CUPS_SERVER", cups->server().c_str(), 1);
  }
  static void TearDownTestSuite() {
    // The spooler goes first, so it is gone before the printers its queues send to.
    cups.reset();
    pdfPrinter.reset();
    rawPrinter.reset();
  }
  void SetUp() override {
    // The tests count jobs and check that the other printer got none, so jobs of an earlier test
    // must not remain.
    pdfPrinter->clear();
    rawPrinter->clear();
  }

  // Prepares the ticket for `printer` and prints it; print errors propagate.
  static void printTicket(const std::string& printer) {
    // Declared before the report, so it is destroyed after the report that is bound to it.
    auto rows = ticketRows();
    Report r;
    r.BindDataSource(rows);
    r.LoadFromText(kTicket);
    r.Options().Printer = printer;
    r.Options().ShowDialog = false;
    r.Options().Copies = 1;
    // A failed assertion leaves only this function; the calling test goes on and then fails in its
    // own checks when no job arrives.
    ASSERT_TRUE(r.Prepare()) << r.LastError();
    EXPECT_TRUE(r.Print());
    EXPECT_GT(r.LastJobId(), 0);
  }

  // Waits up to 30 seconds for a job. Any count other than one is recorded as a failure together
  // with the spooler's log, and the empty string returned then makes the caller's first assertion
  // stop the test.
  static std::string oneJob(printtest::PrinterListener& printer) {
    auto jobs = printer.waitForJobs(1, 30s);
    if (jobs.size() != 1) {
      ADD_FAILURE() << jobs.size() << " jobs arrived; cupsd log:\n" << cups->errorLog();
      return {};
    }
    return jobs[0];
  }

  static inline std::unique_ptr<printtest::PrivateCups> cups;
  static inline std::unique_ptr<printtest::PrinterListener> pdfPrinter, rawPrinter;
};

TEST_F(Printing, AQueueWithADriverGetsThePdf) {
  printTicket("bill_pdf");
  std::string job = oneJob(*pdfPrinter);
  ASSERT_EQ(job.substr(0, 5), "%PDF-");
  ExpectInOrder(printtest::pdfToText(job),
                {"Замовлення", "Стіл 5 Місце 2", "Офіціант: Ганна Їжакевич", "Вареники з вишнею", "3", "135.00",
                 "Gőzgombóc fűszeres", "0.5", "42.50", "Разом: 177.5"});
  // The ticket must reach the chosen queue only.
  EXPECT_TRUE(rawPrinter->jobs().empty());
}

TEST_F(Printing, ARawQueueGetsEscPosRaster) {
  printTicket("kitchen_raw");
  std::string job = oneJob(*rawPrinter);
  // Stops here on a short or empty job, because the checks below read fixed offsets from both
  // ends.
  ASSERT_GT(job.size(), 100u);
  // ESC @ resets the printer before the image is sent.
  EXPECT_EQ(job.substr(0, 2), "\x1b@");
  // GS v 0 starts a raster image. The explicit length of 4 keeps the zero mode byte, which would
  // otherwise end the literal.
  EXPECT_EQ(job.substr(2, 4), std::string("\x1dv0\0", 4));
  // Byte 6 follows the two commands above and is the low byte of the row width in bytes: 72 * 8 =
  // 576 dots.
  EXPECT_EQ(static_cast<unsigned char>(job[6]), 72);  // 576 dots across an 80 mm head
  // The job ends with the paper cut command, whose last byte is zero and again needs the explicit
  // length.
  EXPECT_EQ(job.substr(job.size() - 4), std::string("\x1dV\x42\x00", 4));
  EXPECT_TRUE(pdfPrinter->jobs().empty());
}

// Sessions print at the same time, each on its own thread.
TEST_F(Printing, SessionsPrintAtTheSameTime) {
  std::vector<std::thread> sessions;
  // Even numbers go to the PDF queue and odd ones to the raw queue, so each gets two of the four
  // jobs.
  for (int i = 0; i < 4; ++i) sessions.emplace_back([i] { printTicket(i % 2 ? "kitchen_raw" : "bill_pdf"); });
  for (auto& s : sessions) s.join();
  auto pdfJobs = pdfPrinter->waitForJobs(2, 30s);
  auto rawJobs = rawPrinter->waitForJobs(2, 30s);
  ASSERT_EQ(pdfJobs.size(), 2u);
  ASSERT_EQ(rawJobs.size(), 2u);
  EXPECT_EQ(pdfJobs[0].substr(0, 5), "%PDF-");
  EXPECT_NE(printtest::pdfToText(pdfJobs[1]).find("Gőzgombóc fűszeres"), std::string::npos);
  // Both raw jobs print the same ticket, so a difference would mean that parallel sessions
  // disturbed each other's output.
  EXPECT_EQ(rawJobs[0], rawJobs[1]);
}

TEST_F(Printing, AQueueThatDoesNotExistIsReportedToTheCaller) {
  try {
    printTicket("no_such_printer");
    // Reached only if no exception was thrown; the handler below then checks that the message
    // names the queue.
    FAIL() << "printing on a missing queue succeeded";
  } catch (const report::Error& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_printer"), std::string::npos) << e.what();
  }
  // An empty printer name is an error as well, not a request for a default queue.
  EXPECT_THROW(printTicket(""), report::Error);
}

TEST_F(Printing, NothingPreparedIsNothingToPrint) {
  Report r;
  // The queue exists, so the exception comes from the missing Prepare call and not from the
  // printer.
  r.Options().Printer = "bill_pdf";
  EXPECT_THROW(r.Print(), report::Error);
}

// A spooler of its own, stopped, so that the other cases keep theirs.
TEST_F(Printing, AStoppedSpoolerIsReportedToTheCaller) {
  printtest::PrivateCups down;
  down.addPdfQueue("bill_pdf", pdfPrinter->port());
  // The queue is added while the spooler still runs; stopping it afterwards leaves an address
  // where nothing answers.
  down.stop();
  // Points this thread at the stopped spooler, while CUPS_SERVER keeps naming the shared one.
  // Declared after the spooler, so it is destroyed before it.
  printtest::ThreadSpooler useDown(down.server());
  try {
    printTicket("bill_pdf");
    FAIL() << "printing without a spooler succeeded";
  } catch (const report::Error& e) {
    // The text sets this failure apart from that of a missing queue, which names the printer.
    EXPECT_NE(std::string(e.what()).find("not reachable"), std::string::npos) << e.what();
  }
}

}  // namespace
