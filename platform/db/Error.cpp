/*
 * Classifies database errors by the codes they carry. A test looks through the whole list, because
 * Firebird often puts a general code first and the precise one, such as an update conflict after a
 * deadlock, behind it.
 */
#include "platform/db/Error.h"

#include <algorithm>
#include <iterator>

namespace db {

bool Error::HasCode(std::intptr_t code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }

bool IsLockConflict(const Error& e) {
  return e.HasCode(isc_deadlock_code) || e.HasCode(isc_update_conflict_code) || e.HasCode(isc_lock_conflict_code) ||
         e.HasCode(isc_lock_timeout_code);
}

bool IsConnectionLost(const Error& e) {
  constexpr std::intptr_t kLost[] = {
      335544324,  // isc_bad_db_handle
      335544528,  // isc_shutdown: database shut down
      335544721,  // isc_network_error
      335544726,  // isc_net_read_err
      335544727,  // isc_net_write_err
      335544741,  // isc_lost_db_connection
      335544856,  // isc_att_shutdown: connection shut down or killed
  };
  return std::any_of(std::begin(kLost), std::end(kLost), [&e](std::intptr_t code) { return e.HasCode(code); });
}

// The cast gives null for an exception of another type, which therefore never counts as a lost
// connection.
bool IsConnectionLost(const std::exception& e) {
  const auto* error = dynamic_cast<const Error*>(&e);
  return error && IsConnectionLost(*error);
}

}  // namespace db
