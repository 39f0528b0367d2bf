// The printing the waiter screens ask for: kitchen tickets and the guest
// pre-bill, through the data module's PrintReport and ServiceBillPrn. Where a
// build of the data module has no printing yet, nothing is printed and the
// answer is false, as for a print that failed.
#pragma once

#include "appcore/MainModule.h"

namespace billprint {

template <class Module>
bool ServiceTickets(Module& module, int kind, int lineKey) {
  if constexpr (requires { module.ServiceBillPrn(kind, lineKey); }) {
    return module.ServiceBillPrn(kind, lineKey);
  } else {
    return false;
  }
}

template <class Module>
bool Report(Module& module, int kind, int value) {
  if constexpr (requires { module.PrintReport(kind, value); }) {
    return module.PrintReport(kind, value);
  } else {
    return false;
  }
}

// The kinds, as the data module numbers them.
inline constexpr int sbpNewLines = 0;
inline constexpr int sbpCancelledLine = 1;
inline constexpr int sbpCancelledBill = 3;
inline constexpr int prGuestBill = 1;

}  // namespace billprint
