#pragma once
// Hands finished documents to a named CUPS queue without any dialog. The
// spooler is the one libcups talks to (CUPS_SERVER, client.conf, or the
// local default).
#include <string>

namespace report {

struct QueueInfo {
  std::string name;
  bool raw = false;  // no driver: the printer gets our bytes as they are
};

// Throws report::Error when the queue does not exist or the spooler does not
// answer.
QueueInfo FindQueue(const std::string& queue);

// Returns the job id. Throws report::Error when the job is refused.
int SubmitJob(const std::string& queue, const std::string& title, const std::string& format, const std::string& data,
              int copies);

inline constexpr const char* kFormatPdf = "application/pdf";
inline constexpr const char* kFormatRaw = "application/vnd.cups-raw";

}  // namespace report
