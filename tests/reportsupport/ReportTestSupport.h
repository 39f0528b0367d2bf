// What the tests that print report templates share: the shipped templates
// where the source tree keeps them, the texts their GetRes calls ask for,
// and the printed text read back in order.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/report/Report.h"

namespace reporttest {

// reports/POSReports/<paper width>/<file> of the source tree.
std::string ShippedTemplatePath(int paperWidthMm, const std::string& file);
// Every template shipped for one paper width, by file name.
std::vector<std::string> ShippedTemplateFiles(int paperWidthMm);

// The paper widths templates ship for, as test parameters named "56mm" and "80mm".
inline auto PaperWidths() { return ::testing::Values(56, 80); }
std::string PaperWidthName(const ::testing::TestParamInfo<int>& info);

// The Ukrainian text of a resource key the shipped templates ask for
// (matched without regard to case); empty for any other key.
std::string ResourceText(const std::string& key);

// The text of the prepared pages, read back from the report's PDF.
std::string PdfText(const report::Report& report);

// Fails unless every piece occurs in the text, each after the one before.
void ExpectInOrder(const std::string& text, std::initializer_list<const char*> pieces);

// The shipped templates of one paper width, the test's parameter (see
// PaperWidths()).
class ShippedTemplateTest : public ::testing::TestWithParam<int> {
 protected:
  std::string TemplatePath(const std::string& file) const { return ShippedTemplatePath(GetParam(), file); }
  // Loads the template into a report set up by the caller, prepares it on
  // paper of the test's width and returns the text printed; a template that
  // does not prepare fails the test and gives "".
  std::string PrintedText(report::Report& report, const std::string& file) const;
};

}  // namespace reporttest
