#pragma once
// The one exception type of the report layer: a template that cannot be read,
// a queue that does not exist, a spooler that does not answer.
#include <stdexcept>
#include <string>

namespace report {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace report
