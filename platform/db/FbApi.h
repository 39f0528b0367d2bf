#pragma once
// Internal: access to the Firebird OO API. A status wrapper that throws
// db::Error, and owning pointers that release interfaces.
#include <firebird/Interface.h>

#include <memory>

#include "platform/db/Error.h"

namespace db::fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();
Firebird::IProvider* Provider();

// Throws db::Error with the status's codes and formatted text on error.
class Status : public Firebird::BaseStatusWrapper<Status> {
 public:
  Status();
  ~Status();
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  static void checkException(Status* status);
};

[[noreturn]] void Throw(Firebird::IStatus* status);

struct Releaser {
  template <typename T>
  void operator()(T* p) const {
    if constexpr (requires { p->release(); })
      p->release();
    else
      p->dispose();
  }
};
template <typename T>
using Ref = std::unique_ptr<T, Releaser>;

}  // namespace db::fb
