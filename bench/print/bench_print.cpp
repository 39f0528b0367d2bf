// bench_print [tickets]: how long a kitchen ticket takes from template to
// spooler. Prints 200 (or the given number of) tickets of the shipped 80 mm
// "POSService.fr3" with five lines each, in three ways, all in this run:
//   baseline: load + prepare + render (ESC/POS raster), nothing printed;
//   raw:      the same, then spooled to a raw queue of a private cupsd;
//   pdf:      load + prepare + render PDF, spooled to a queue with a driver.
// Goal: render and spool together at most 50 ms per ticket.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/report/MemoryDataSource.h"
#include "platform/report/Report.h"
#include "tools/printer-listener/PrinterListener.h"
#include "tools/printer-listener/PrivateCups.h"

using report::MemoryDataSource;
using report::Value;
using Clock = std::chrono::steady_clock;

namespace {

class TicketLines : public report::QueryConnector {
 public:
  std::unique_ptr<report::DataSource> OpenQuery(const std::string& name, const std::string&,
                                                const std::vector<report::QueryParameterValue>&) override {
    auto rows = std::make_unique<MemoryDataSource>(
        name, std::vector<std::string>{"PAPERNAME", "TABLENAME", "USERNAME", "ARRAYNAME", "XF_ITEM_ARRAY", "TEXT",
                                       "PROPERTYTEXT", "QUANTITY", "XF_DESCRIPTIOM", "DESCRIPTION"});
    const char* items[] = {"Борщ український з пампушками", "Töltött káposzta őrleménnyel", "Вареники з вишнею",
                           "Котлета по-київськи", "Gőzgombóc fűszeres"};
    for (int i = 0; i < 5; ++i)
      rows->AddRow({Value("Замовлення"), Value("Стіл 5 Місце 2"), Value("Ганна Їжакевич"),
                    Value(i < 3 ? "Подача страв № 1" : "Подача страв № 2"), Value(i < 3 ? 1 : 2), Value(items[i]),
                    Value("350 г"), Value::DecimalFromText(i == 2 ? "0.5" : "2"), Value(i == 0 ? "без цибулі" : ""),
                    Value("")});
    return rows;
  }
};

std::string templatePath() { return std::string(VELMORA_SOURCE_DIR) + "/reports/POSReports/80/POSService.fr3"; }

// One ticket as the data module prints it: a fresh report object per job.
void ticket(TicketLines& lines, const std::function<void(report::Report&)>& finish) {
  report::Report r;
  r.AddFunction("function GetRes(ResName:String):String");
  r.AddFunction("function GetQueryParamValue(ATable:String,AParamName:String):Variant");
  r.SetOnUserFunction([](const std::string& name, const std::vector<Value>&, Value& v) {
    v = name == "GetRes" ? Value("Офіціант") : Value(1);
  });
  r.SetConnector(&lines);
  r.LoadFromFile(templatePath());
  r.Options().Printer = "";
  if (!r.Prepare()) throw report::Error(r.LastError());
  finish(r);
}

double runMs(int count, const std::function<void()>& one) {
  auto start = Clock::now();
  for (int i = 0; i < count; ++i) one();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 200;
  printtest::PrivateCups cups;
  printtest::PrinterListener rawPrinter, pdfPrinter;
  cups.addRawQueue("kitchen_raw", rawPrinter.port());
  cups.addPdfQueue("kitchen_pdf", pdfPrinter.port());
  setenv("CUPS_SERVER", cups.server().c_str(), 1);
  TicketLines lines;

  std::size_t rawBytes = 0, pdfBytes = 0;
  ticket(lines, [&](report::Report& r) { rawBytes = r.ExportEscPos().size(), pdfBytes = r.ExportPdf().size(); });

  double baseline = runMs(count, [&] { ticket(lines, [](report::Report& r) { r.ExportEscPos(); }); });
  double raw = runMs(count, [&] {
    ticket(lines, [](report::Report& r) {
      r.Options().Printer = "kitchen_raw";
      r.Print();
    });
  });
  auto rawStart = Clock::now();
  auto delivered = rawPrinter.waitForJobs(count, std::chrono::seconds(120)).size();
  double drain = std::chrono::duration<double, std::milli>(Clock::now() - rawStart).count();
  double pdf = runMs(count, [&] {
    ticket(lines, [](report::Report& r) {
      r.Options().Printer = "kitchen_pdf";
      r.Print();
    });
  });

  std::printf(
      "bench_print: %d kitchen tickets (shipped 80 mm POSService.fr3, 5 lines, %zu bytes ESC/POS, %zu bytes PDF)\n",
      count, rawBytes, pdfBytes);
  std::printf("  baseline render only (raster)   %8.2f ms/ticket\n", baseline / count);
  std::printf("  render + spool, raw queue       %8.2f ms/ticket  ratio %.2f x baseline  goal <= 50 ms: %s\n",
              raw / count, raw / baseline, raw / count <= 50 ? "met" : "MISSED");
  std::printf("  render + spool, PDF queue       %8.2f ms/ticket  ratio %.2f x baseline  goal <= 50 ms: %s\n",
              pdf / count, pdf / baseline, pdf / count <= 50 ? "met" : "MISSED");
  std::printf("  raw jobs at the printer: %zu of %d (%.0f ms after the last spool)\n", delivered, count, drain);
  return 0;
}
