/*
 * Keeps one record per address key and a queue of recent wrong passwords for the whole server, all
 * guarded by one mutex. A caller asks Refused before checking a password and reports a wrong one
 * to Failed, which sets the time of the next permitted try. The public methods take the lock; the
 * private helpers expect it to be held already, and locking again in them would deadlock.
 */
#include "appcore/SignInThrottle.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace {

// Records kept before the ones lived down are swept out.
constexpr std::size_t kRecordsBeforeSweep = 4096;

}  // namespace

SignInThrottle::SignInThrottle(SignInRules rules, std::function<Clock::time_point()> now)
    : rules_(rules), now_(std::move(now)) {}

void SignInThrottle::SetRules(const SignInRules& rules) {
  std::lock_guard lock(mutex_);
  rules_ = rules;
}

std::string SignInThrottle::AddressKey(const std::string& address) {
  std::array<unsigned char, 16> bytes{};
  // Text that does not parse as IPv6, such as a plain IPv4 address, is its own key.
  if (inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1) return address;
  const bool mappedV4 = std::all_of(bytes.begin(), bytes.begin() + 10, [](unsigned char b) { return b == 0; }) &&
                        bytes[10] == 0xff && bytes[11] == 0xff;
  char text[INET6_ADDRSTRLEN] = {};
  // An IPv4 address wrapped in IPv6 gets the same key as its plain form, so a client cannot count
  // as two.
  if (mappedV4) return inet_ntop(AF_INET, bytes.data() + 12, text, sizeof text);
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return std::string(inet_ntop(AF_INET6, bytes.data(), text, sizeof text)) + "/64";
}

SignInThrottle::Record& SignInThrottle::RecordOf(const std::string& address, Clock::time_point now) {
  // Sweeping comes before the look-up, because it could otherwise erase the record whose reference
  // is about to be returned.
  if (records_.size() >= kRecordsBeforeSweep) ForgetOld(now);
  Record& record = records_[AddressKey(address)];
  if (record.failures > 0 && now - record.lastFailure > rules_.forgetAfter) record = Record{};
  return record;
}

void SignInThrottle::ForgetOld(Clock::time_point now) {
  std::erase_if(records_, [&](const auto& entry) {
    const Record& r = entry.second;
    // A record whose refusal still runs is kept, whatever its age.
    return now - r.lastFailure > rules_.forgetAfter && now >= r.nextTry;
  });
}

bool SignInThrottle::ServerFlooded(Clock::time_point now) {
  while (!serverFailures_.empty() && now - serverFailures_.front() > rules_.serverWindow) serverFailures_.pop_front();
  return static_cast<int>(serverFailures_.size()) >= rules_.serverFlood;
}

std::optional<SignInThrottle::Refusal> SignInThrottle::Refused(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  Record& record = RecordOf(address, now);
  if (now < record.nextTry) return Refusal{record.nextTry - now, record.locked};
  // Past the free mistakes one password at a time: the address's other
  // pages wait while this one is checked, or all of them would be checked
  // the moment a pause ends.
  if (record.failures >= rules_.freeFailures) {
    // The slot is reserved before the password is checked. With three failures and the default
    // rules, PauseAfter(4) holds the other pages back for 1 s; Failed then sets the time anew.
    record.nextTry = now + std::max(rules_.firstPause, PauseAfter(record.failures + 1));
    record.locked = false;
  }
  return std::nullopt;
}

SignInThrottle::Duration SignInThrottle::PauseAfter(int failures) const {
  if (failures <= rules_.freeFailures) return Duration::zero();
  // With the default rules the fourth failure gives 1 s, the fifth 2 s and the ninth 32 s. The cap
  // of 20 keeps the shift within an int.
  return rules_.firstPause * (1 << std::min(failures - rules_.freeFailures - 1, 20));
}

SignInThrottle::Duration SignInThrottle::Failed(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  serverFailures_.push_back(now);
  // The newest serverFlood entries are enough: if the oldest of these still lies within the
  // window, the flood limit is reached. The queue therefore stays bounded.
  if (static_cast<int>(serverFailures_.size()) > rules_.serverFlood) serverFailures_.pop_front();
  Record& record = RecordOf(address, now);
  record.failures += 1;
  record.lastFailure = now;
  const int lockAfter = ServerFlooded(now) ? std::min(rules_.lockAfter, rules_.lockAfterUnderFlood) : rules_.lockAfter;
  record.locked = record.failures >= lockAfter;
  if (record.locked) {
    record.nextTry = now + rules_.lockFor;
    // Zero means that the answer is not held back, not that the address is free; LockLeft tells
    // how long the refusal lasts.
    return Duration::zero();
  }
  const Duration pause = PauseAfter(record.failures);
  record.nextTry = now + pause;
  return pause;
}

int SignInThrottle::Failures(const std::string& address) {
  std::lock_guard lock(mutex_);
  return RecordOf(address, now_()).failures;
}

SignInThrottle::Duration SignInThrottle::LockLeft(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  const Record& record = RecordOf(address, now);
  return record.locked && now < record.nextTry ? record.nextTry - now : Duration::zero();
}

SignInThrottle& ServerSignInThrottle() {
  static SignInThrottle throttle;
  return throttle;
}
