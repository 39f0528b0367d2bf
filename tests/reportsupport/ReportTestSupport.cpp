/*
 * Finds the shipped templates in the source tree, prints them through a report and reads the
 * result back as text. PrintedText loads and prepares a template, checks the page width and hands
 * the report to PdfText, which exports a PDF and has it turned into text. ExpectInOrder then
 * searches that text.
 */
#include "tests/reportsupport/ReportTestSupport.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "tools/printer-listener/PdfText.h"

namespace reporttest {

// An empty file name gives the folder itself, which is how ShippedTemplateFiles lists it.
std::string ShippedTemplatePath(int paperWidthMm, const std::string& file) {
  return std::string(VELMORA_SOURCE_DIR) + "/reports/POSReports/" + std::to_string(paperWidthMm) + "/" + file;
}

std::vector<std::string> ShippedTemplateFiles(int paperWidthMm) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(ShippedTemplatePath(paperWidthMm, "")))
    if (entry.path().extension() == ".fr3") files.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so sorting keeps the list the same on every machine.
  std::sort(files.begin(), files.end());
  return files;
}

std::string PaperWidthName(const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "mm"; }

std::string ResourceText(const std::string& key) {
  static const std::pair<const char*, const char*> texts[] = {
      {"LMB_KAS_PLACE", "Офіціант"},   {"VEL_PAY_TYPE", "Тип оплати"}, {"LMB_D_AMOUNT_SALE", "Сума продажу"},
      {"LMB_CASH_S_PAY", "До сплати"}, {"LMB_CASH_S_BACK", "Решта"},   {"VRA_DOCLIST_2", "Оплата"},
      {"LMB_F_DISCOUNT", "Знижка"},
  };
  for (const auto& [name, text] : texts)
    if (strcasecmp(name, key.c_str()) == 0) return text;
  return {};
}

std::string PdfText(const report::Report& report) { return printtest::pdfToText(report.ExportPdf()); }

void ExpectInOrder(const std::string& text, std::initializer_list<const char*> pieces) {
  std::size_t at = 0;
  for (const char* p : pieces) {
    auto found = text.find(p, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << p << "\nin:\n" << text;
    // The search goes on one byte after the start of the last match, so a repeated piece needs a
    // second occurrence, though pieces may overlap.
    at = found + 1;
  }
}

std::string ShippedTemplateTest::PrintedText(report::Report& report, const std::string& file) const {
  report.LoadFromFile(TemplatePath(file));
  // ASSERT_TRUE needs a void function, so a failure is only recorded here and the empty page list
  // is handled below.
  EXPECT_TRUE(report.Prepare()) << file << ": " << report.LastError();
  if (report.PreparedPages().empty()) return {};
  // Page widths are in points, 72 to the inch: 80 mm is 80 x 72 / 25.4 = 226.77.
  EXPECT_NEAR(report.PreparedPages()[0].width, GetParam() * 72 / 25.4, 0.01) << file;
  return PdfText(report);
}

}  // namespace reporttest
