#pragma once
// The one exception type of the data-access layer. Errors that come from the
// database carry Firebird's status: the error codes in order and the text the
// client library formats for them.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace db {

class Error : public std::runtime_error {
 public:
  // An error of the layer itself (no database status).
  explicit Error(const std::string& text) : std::runtime_error(text) {}
  Error(const std::string& text, std::vector<std::intptr_t> codes)
      : std::runtime_error(text), codes_(std::move(codes)) {}

  // The error codes (isc_arg_gds entries) of the status vector, in order.
  const std::vector<std::intptr_t>& Codes() const { return codes_; }
  // The first code, or 0 for an error of the layer itself.
  std::intptr_t Code() const { return codes_.empty() ? 0 : codes_.front(); }
  bool HasCode(std::intptr_t code) const;

 private:
  std::vector<std::intptr_t> codes_;
};

inline constexpr std::intptr_t isc_deadlock_code = 335544336;
inline constexpr std::intptr_t isc_lock_conflict_code = 335544345;
inline constexpr std::intptr_t isc_lock_timeout_code = 335544510;  // a waiting transaction gave up
inline constexpr std::intptr_t isc_update_conflict_code = 335544451;

// True when a statement met a row held by another transaction: at once
// without waiting, or after the lock time-out of a waiting transaction.
bool IsLockConflict(const Error& e);

// True when the connection itself is gone: the server shut down or restarted,
// the attachment was killed, or the network broke. Nothing more can be done
// on that connection; it has to be made again.
bool IsConnectionLost(const Error& e);
bool IsConnectionLost(const std::exception& e);

// Whether this thread has met a lost connection since it last asked, also
// where the caller handled the error itself. Asking clears the mark.
bool TakeConnectionLostMark();

}  // namespace db
