#pragma once
// The text of a PDF as poppler's pdftotext reads it (UTF-8, layout kept).
#include <string>

namespace printtest {

// Throws std::runtime_error when pdftotext fails (not a PDF).
std::string pdfToText(const std::string& pdf);
// Page sizes as "W x H pts" lines from pdfinfo.
std::string pdfInfo(const std::string& pdf);

}  // namespace printtest
