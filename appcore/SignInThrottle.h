// How often wrong passwords may be tried: per remote address and for the
// whole server. A four-digit password falls to anyone who may try all ten
// thousand, so after a few free mistakes every further wrong password from
// the same address is answered later and later, and after many the address
// is refused for a while; when the whole server sees a flood of wrong
// passwords, every address is refused sooner. A waiter who mistypes a time
// or two notices nothing. Pure rules: the clock is handed in, and nothing
// here sleeps.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <deque>
#include <optional>
#include <string>

struct SignInRules {
  using Duration = std::chrono::steady_clock::duration;
  // Wrong passwords answered at once.
  int freeFailures = 3;
  // The pause before the answer to the first wrong password after the free
  // ones; it doubles with each further one.
  Duration firstPause = std::chrono::seconds(1);
  // From this many wrong passwords on, each further one refuses the address
  // for `lockFor`.
  int lockAfter = 10;
  Duration lockFor = std::chrono::minutes(15);
  // An address without a wrong password for this long starts afresh.
  Duration forgetAfter = std::chrono::hours(1);
  // When the server sees this many wrong passwords within `serverWindow`,
  // an address is refused from `lockAfterUnderFlood` wrong ones on.
  int serverFlood = 100;
  Duration serverWindow = std::chrono::minutes(15);
  int lockAfterUnderFlood = 3;
};

class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  using Duration = Clock::duration;

  explicit SignInThrottle(SignInRules rules = {}, std::function<Clock::time_point()> now = Clock::now);
  // New rules (the settings file's); what the addresses did so far stays.
  void SetRules(const SignInRules& rules);

  // Why a password from this address is not checked now.
  struct Refusal {
    Duration left;  // until it may try again
    bool locked;    // refused for minutes (not only a pause)
  };
  // Nothing when a password from the address may be checked now. Once the
  // address is past its free mistakes, that holds its other pages back
  // until this password's answer (see Failed) or a pause has passed.
  std::optional<Refusal> Refused(const std::string& address);
  // A wrong password from the address: how long its answer is held back.
  // Until then (or until the lock ends) the address is refused.
  Duration Failed(const std::string& address);
  // Wrong passwords the address has given and not yet lived down.
  int Failures(const std::string& address);
  // How long the address stays locked; zero when it is not.
  Duration LockLeft(const std::string& address);

  // IPv6 devices choose their own addresses within their network's /64: one
  // device, one key.
  static std::string AddressKey(const std::string& address);

 private:
  struct Record {
    int failures = 0;
    Clock::time_point lastFailure, nextTry;
    bool locked = false;
  };
  // The pause that the given number of wrong passwords brings.
  Duration PauseAfter(int failures) const;
  Record& RecordOf(const std::string& address, Clock::time_point now);
  bool ServerFlooded(Clock::time_point now);
  void ForgetOld(Clock::time_point now);

  SignInRules rules_;
  std::function<Clock::time_point()> now_;
  std::mutex mutex_;
  std::map<std::string, Record> records_;
  std::deque<Clock::time_point> serverFailures_;
};

// The one throttle of the server process, shared by every session.
SignInThrottle& ServerSignInThrottle();
