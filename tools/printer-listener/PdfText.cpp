/*
 * Reads a PDF held in memory by writing it to a temporary file and running a poppler command on
 * that file. Both public functions go through runOnPdf, which returns what the command printed.
 */
#include "tools/printer-listener/PdfText.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace printtest {
namespace {

std::string runOnPdf(const std::string& pdf, const std::string& command, bool toStdout) {
  // mkstemp writes the final name into this array, so it cannot be a constant.
  char path[] = "/tmp/velmora-pdf-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  close(fd);
  { std::ofstream(path, std::ios::binary) << pdf; }
  std::string out;
  // pdftotext needs "-" as its output name to write to the pipe; pdfinfo prints there by itself.
  FILE* pipe = popen((command + " '" + path + "'" + (toStdout ? " -" : "") + " 2>/dev/null").c_str(), "r");
  if (!pipe) {
    unlink(path);
    throw std::runtime_error("cannot run " + command);
  }
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  int status = pclose(pipe);
  unlink(path);
  // The file is already removed here, so a failed command leaves nothing behind.
  if (status != 0) throw std::runtime_error(command + " failed on the document");
  return out;
}

}  // namespace

std::string pdfToText(const std::string& pdf) { return runOnPdf(pdf, "pdftotext -enc UTF-8 -layout", true); }

std::string pdfInfo(const std::string& pdf) { return runOnPdf(pdf, "pdfinfo -l 100", false); }

}  // namespace printtest
