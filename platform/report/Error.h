#pragma once
// The one exception type of the report layer: a template that cannot be read,
// a queue that does not exist, a spooler that does not answer. Its kind tells
// the program what failed, apart from the technical text.
#include <stdexcept>
#include <string>

namespace report {

enum class ErrorKind {
  Report,       // template, expression, rendering
  NoPrinter,    // no queue given, or the queue does not exist
  SpoolerDown,  // the printing system does not answer
  PrintJob,     // the queue refused or lost the job
};

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& text, ErrorKind kind = ErrorKind::Report) : std::runtime_error(text), kind_(kind) {}
  ErrorKind Kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

}  // namespace report
