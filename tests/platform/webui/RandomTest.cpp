// Session ids under the answers the operating system may give: reads cut
// short, reads interrupted by a signal, a random source that fails.
#include <sys/random.h>

#include <cerrno>
#include <algorithm>
#include <deque>

#include <gtest/gtest.h>

#include "platform/webui/Error.h"
#include "platform/webui/SessionId.h"

namespace {

// What the next calls answer before the real source takes over: a byte
// count to hand out, or -errno.
std::deque<long> gScript;

}  // namespace

extern "C" ssize_t __real_getrandom(void* buffer, size_t length, unsigned int flags);

extern "C" ssize_t __wrap_getrandom(void* buffer, size_t length, unsigned int flags) {
  if (gScript.empty()) return __real_getrandom(buffer, length, flags);
  const long next = gScript.front();
  gScript.pop_front();
  if (next < 0) {
    errno = static_cast<int>(-next);
    return -1;
  }
  return __real_getrandom(buffer, std::min(length, static_cast<size_t>(next)), flags);
}

namespace {

TEST(SessionId, InterruptedAndShortReadsStillGiveAFullId) {
  const std::deque<long> scripts[] = {
      {-EINTR},
      {-EINTR, -EINTR, -EINTR},
      {5, -EINTR, 3},
      {1, 1, 1, -EINTR, 1},
  };
  for (const auto& script : scripts) {
    gScript = script;
    const std::string id = webui::NewSessionId();
    EXPECT_TRUE(webui::LooksLikeSessionId(id)) << id;
    EXPECT_TRUE(gScript.empty()) << "every scripted answer was asked";
  }
}

TEST(SessionId, AFailingRandomSourceIsAnError) {
  for (long error : {ENOSYS, EFAULT}) {
    gScript = {-error};
    EXPECT_THROW(webui::NewSessionId(), webui::Error) << error;
  }
  gScript.clear();
}

}  // namespace
