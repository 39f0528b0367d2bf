#include "platform/db/Error.h"

#include <algorithm>

namespace db {

bool Error::HasCode(std::intptr_t code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool IsLockConflict(const Error& e) {
    return e.HasCode(isc_deadlock_code) || e.HasCode(isc_update_conflict_code) ||
           e.HasCode(isc_lock_conflict_code);
}

}  // namespace db
