// Bar codes drawn by the report read back by a scanner program (zbarimg).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/report/Report.h"

namespace {

// Renders the PDF at 300 dpi and lets zbarimg read every code on it.
std::string scan(const std::string& pdf) {
  // The process id keeps test programs that run side by side apart. Calls within one process share
  // the directory, so they must follow one another.
  auto dir = std::filesystem::temp_directory_path() / ("barcode_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before pdftoppm opens it.
  std::ofstream(dir / "codes.pdf", std::ios::binary) << pdf;
  // pdftoppm appends the page number, hence "codes-1.png"; only that first page is scanned. If
  // rendering fails, zbarimg does not run and the result is empty.
  std::string command = "pdftoppm -r 300 -gray -png '" + (dir / "codes.pdf").string() + "' '" +
                        (dir / "codes").string() + "' && zbarimg --quiet '" + (dir / "codes-1.png").string() +
                        "' 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    // Waits for the command to end, so the directory is no longer in use when it is removed.
    pclose(pipe);
  }
  std::filesystem::remove_all(dir);
  return out;
}

TEST(Barcodes, AScannerReadsWhatTheTemplateAsks) {
  report::Report r;
  r.LoadFromText(
      "<TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"80\" LeftMargin=\"4\">"
      "<TfrxReportTitle Name=\"ReportTitle1\" Top=\"10\" Height=\"330\" Width=\"272\">"
      "<TfrxBarCodeView Name=\"Bill\" Left=\"0\" Top=\"0\" Width=\"272\" Height=\"90\" BarType=\"bcCode128\" "
      "Expression=\"'BILL-' + IntToStr(4711)\" Font.Height=\"-12\"/>"
      "<TfrxBarCodeView Name=\"Digits\" Left=\"0\" Top=\"110\" Width=\"272\" Height=\"90\" BarType=\"bcCode128C\" "
      "Text=\"[4711 * 10000 + 42]\" ShowText=\"False\"/>"
      "<TfrxBarCodeView Name=\"Item\" Left=\"0\" Top=\"220\" Width=\"272\" Height=\"100\" BarType=\"bcCodeEAN13\" "
      "Text=\"400638133393\" Font.Height=\"-12\"/>"
      "</TfrxReportTitle></TfrxReportPage></TfrxReport>");
  ASSERT_TRUE(r.Prepare()) << r.LastError();
  std::string codes = scan(r.ExportPdf());
  EXPECT_NE(codes.find("CODE-128:BILL-4711"), std::string::npos) << codes;
  // The expression gives 47110000 + 42 = 47110042, an even number of digits, as set C needs
  // because it encodes them in pairs.
  EXPECT_NE(codes.find("CODE-128:47110042"), std::string::npos) << codes;
  // The template gives twelve digits and the report adds the check digit: 20 + 3 * 23 = 89, and 1
  // more reaches 90.
  EXPECT_NE(codes.find("EAN-13:4006381333931"), std::string::npos) << codes;
}

TEST(Barcodes, TextACodeCannotCarryFailsThePreparation) {
  report::Report r;
  r.LoadFromText(
      "<TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"56\">"
      "<TfrxReportTitle Name=\"ReportTitle1\" Top=\"10\" Height=\"60\" Width=\"200\">"
      "<TfrxBarCodeView Name=\"Item\" Width=\"200\" Height=\"60\" BarType=\"bcCodeEAN13\" Text=\"Борщ\"/>"
      "</TfrxReportTitle></TfrxReportPage></TfrxReport>");
  // EAN-13 carries digits only, so the Cyrillic text makes Prepare return false instead of
  // throwing, and the error names the view at fault.
  EXPECT_FALSE(r.Prepare());
  EXPECT_NE(r.LastError().find("Item"), std::string::npos) << r.LastError();
}

}  // namespace
