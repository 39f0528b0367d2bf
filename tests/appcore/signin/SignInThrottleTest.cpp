// The rules for wrong passwords, on a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "appcore/SignInThrottle.h"

namespace {

using namespace std::chrono_literals;
using Clock = SignInThrottle::Clock;

class SignInThrottleTest : public ::testing::Test {
 protected:
  Clock::time_point now_ = Clock::time_point(1000h);
  SignInThrottle throttle_{SignInRules{}, [this] { return now_; }};

  // A wrong password from the address whenever it may try: the wait before
  // it may and the pause of its answer both pass on the clock.
  void GuessWrong(const std::string& address) {
    if (auto refusal = throttle_.Refused(address)) now_ += refusal->left;
    now_ += throttle_.Failed(address);
  }
};

TEST_F(SignInThrottleTest, AWaiterWhoMistypesTwiceOrThriceNoticesNothing) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(throttle_.Refused("10.0.0.7")) << i;
    EXPECT_EQ(throttle_.Failed("10.0.0.7"), Clock::duration::zero()) << i;
  }
  EXPECT_FALSE(throttle_.Refused("10.0.0.7"));
}

// From the fourth wrong password on, the answer waits, twice as long each
// time; meanwhile the address's other pages are refused, not locked; the
// tenth locks it for a quarter of an hour, and each one after the lock
// again. Other addresses go on as before.
TEST_F(SignInThrottleTest, PausesGrowThenTheAddressIsLocked) {
  struct Step {
    Clock::duration pause;
    bool locked;
  };
  const Step steps[] = {{0s, false}, {0s, false}, {0s, false}, {1s, false},  {2s, false},
                        {4s, false}, {8s, false}, {16s, false}, {32s, false}, {0s, true}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    ASSERT_FALSE(throttle_.Refused("10.0.0.9")) << "wrong password " << i + 1;
    EXPECT_EQ(throttle_.Failed("10.0.0.9"), steps[i].pause) << "wrong password " << i + 1;
    if (steps[i].pause == 0s && !steps[i].locked) continue;  // the next try is checked at once
    const auto refusal = throttle_.Refused("10.0.0.9");
    ASSERT_TRUE(refusal) << "wrong password " << i + 1;
    EXPECT_EQ(refusal->locked, steps[i].locked);
    EXPECT_EQ(throttle_.LockLeft("10.0.0.9"), steps[i].locked ? Clock::duration(15min) : Clock::duration::zero());
    EXPECT_EQ(refusal->left, steps[i].locked ? Clock::duration(15min) : steps[i].pause);
    now_ += refusal->left - 1ms;
    EXPECT_TRUE(throttle_.Refused("10.0.0.9"));
    now_ += 1ms;
  }
  EXPECT_FALSE(throttle_.Refused("10.0.0.10"));
  EXPECT_EQ(throttle_.Failed("10.0.0.9"), Clock::duration::zero());
  ASSERT_TRUE(throttle_.Refused("10.0.0.9"));
  EXPECT_EQ(throttle_.Refused("10.0.0.9")->left, Clock::duration(15min)) << "locked again at once";
}

// Past its free mistakes an address has one password checked at a time:
// its other pages are refused until the answer, even when the pause is over.
TEST_F(SignInThrottleTest, PagesOfOneAddressPastItsFreeMistakesWaitForEachOther) {
  for (int i = 0; i < 3; ++i) throttle_.Failed("10.0.0.9");
  EXPECT_FALSE(throttle_.Refused("10.0.0.9")) << "the first page";
  for (int page = 0; page < 7; ++page) EXPECT_TRUE(throttle_.Refused("10.0.0.9")) << "page " << page;
  now_ += throttle_.Failed("10.0.0.9");
  EXPECT_FALSE(throttle_.Refused("10.0.0.9"));
  EXPECT_TRUE(throttle_.Refused("10.0.0.9"));
}

TEST_F(SignInThrottleTest, AnAddressStartsAfreshAnHourAfterItsLastWrongPassword) {
  for (int i = 0; i < 10; ++i) GuessWrong("10.0.0.9");
  now_ += 1h + 1s;
  EXPECT_FALSE(throttle_.Refused("10.0.0.9"));
  EXPECT_EQ(throttle_.Failures("10.0.0.9"), 0);
  EXPECT_EQ(throttle_.Failed("10.0.0.9"), Clock::duration::zero());
}

// A flood of wrong passwords on the whole server: every address is locked
// from its third on; two mistakes still pass.
TEST_F(SignInThrottleTest, AFloodOnTheServerLocksEveryAddressSooner) {
  for (int i = 0; i < 100; ++i) throttle_.Failed("10.1.0." + std::to_string(i % 50));
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(throttle_.Refused("10.0.0.7"));
    throttle_.Failed("10.0.0.7");
  }
  EXPECT_FALSE(throttle_.Refused("10.0.0.7"));
  throttle_.Failed("10.0.0.7");
  ASSERT_TRUE(throttle_.Refused("10.0.0.7"));
  EXPECT_TRUE(throttle_.Refused("10.0.0.7")->locked);

  now_ += 16min;  // the flood is over
  for (int i = 0; i < 3; ++i) throttle_.Failed("10.0.0.8");
  EXPECT_FALSE(throttle_.Refused("10.0.0.8"));
}

TEST(SignInThrottleAddress, OneKeyPerDevice) {
  struct Case {
    const char* address;
    const char* key;
  };
  const Case cases[] = {
      {"192.168.1.20", "192.168.1.20"},
      {"::ffff:192.168.1.20", "192.168.1.20"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SignInThrottle::AddressKey(c.address), c.key) << c.address;
}

// How long a guesser who tries whenever the rules let him needs for all ten
// thousand four-digit passwords.
TEST_F(SignInThrottleTest, AllFourDigitPasswordsTakeDaysFromOneAddressAndHoursFromFifty) {
  const auto start = now_;
  for (int i = 0; i < 10000; ++i) GuessWrong("10.0.0.9");
  EXPECT_GT(now_ - start, 24h) << "one address";

  now_ += 2h;
  const auto flood = now_;
  std::vector<std::string> addresses;
  for (int i = 0; i < 50; ++i) addresses.push_back("10.2.0." + std::to_string(i));
  std::vector<Clock::time_point> ready(addresses.size(), now_);
  for (int tried = 0; tried < 10000;) {
    // The address whose turn comes first tries; a refusal tells it when to
    // come back, a wrong password holds its answer for the pause.
    const auto first = std::min_element(ready.begin(), ready.end()) - ready.begin();
    now_ = ready[first];
    if (auto refusal = throttle_.Refused(addresses[first])) {
      ready[first] = now_ + refusal->left;
      continue;
    }
    ready[first] = now_ + throttle_.Failed(addresses[first]);
    ++tried;
  }
  EXPECT_GT(now_ - flood, 8h) << "fifty addresses";
  std::printf("all 10000 passwords: one address %.1f h, fifty addresses %.1f h\n",
              std::chrono::duration<double, std::ratio<3600>>(flood - 2h - start).count(),
              std::chrono::duration<double, std::ratio<3600>>(now_ - flood).count());
}

}  // namespace
