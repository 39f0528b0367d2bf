/*
 * Looks up a CUPS queue and sends it a document held in memory, over the default libcups
 * connection. FindQueue tells a missing queue from a silent spooler and notes whether the queue is
 * raw; SubmitJob creates a job, streams one document into it and closes it. Failures become Error
 * with a kind the caller can branch on.
 */
#include "platform/report/CupsSpooler.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <strings.h>

#include <memory>

#include "platform/report/Error.h"

namespace report {
namespace {

// libcups allocates the destination as an array, here of one element, so it must go back through
// cupsFreeDests and not delete.
struct DestDeleter {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};

std::string LastError() {
  const char* text = cupsLastErrorString();
  return text ? text : "unknown printing error";
}

// A missing destination can also mean that no spooler answered (libcups
// reports both alike); a connection attempt tells them apart.
bool SpoolerUnreachable() {
  // The attempt blocks for at most 5000 ms, and only after a lookup has already failed.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) return true;
  httpClose(http);
  return false;
}

}  // namespace

QueueInfo FindQueue(const std::string& queue) {
  if (queue.empty()) throw Error("no printer given", ErrorKind::NoPrinter);
  std::unique_ptr<cups_dest_t, DestDeleter> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr));
  if (!dest) {
    if (SpoolerUnreachable()) throw Error("printing system not reachable: " + LastError(), ErrorKind::SpoolerDown);
    throw Error("printer " + queue + " does not exist", ErrorKind::NoPrinter);
  }
  QueueInfo info;
  info.name = queue;
  // A queue without a driver reports itself as a raw printer.
  const char* model = cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
  // A queue that reports no model counts as not raw.
  info.raw = model && strcasecmp(model, "Local Raw Printer") == 0;
  return info;
}

int SubmitJob(const std::string& queue, const std::string& title, const std::string& format, const std::string& data,
              int copies) {
  cups_option_t* options = nullptr;
  int count = 0;
  // Counts below 1 are sent as 1.
  count = cupsAddOption("copies", std::to_string(copies < 1 ? 1 : copies).c_str(), count, &options);
  int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (job <= 0) throw Error("printer " + queue + " refused the job: " + LastError(), ErrorKind::PrintJob);

  http_status_t started = cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), format.c_str(), 1);
  bool written = started == HTTP_STATUS_CONTINUE &&
                 cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.data(), data.size()) == HTTP_STATUS_CONTINUE;
  // The document is finished even when starting or writing failed, so that the request is closed
  // before the connection is used again.
  ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
  // IPP success codes end at this value; anything above it is an error.
  if (!written || finished > IPP_STATUS_OK_CONFLICTING) {
    // The text is copied before cancelling, because the cancel request replaces the last error.
    std::string why = LastError();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    throw Error("printer " + queue + " did not take the job: " + why, ErrorKind::PrintJob);
  }
  return job;
}

}  // namespace report
