// Which session of this server owns which bill, and for which waiter: a
// waiter who signs in again after his phone lost its session finds the bill
// his earlier session still holds. One table for the whole process; every
// session thread may ask it.
#pragma once

#include <optional>
#include <string>

namespace billholders {

struct Holder {
  std::string session;  // the web session's id
  std::string waiter;   // the signed-in user's key
};

// `owner` (one per session) owns `bill` now, in place of what it owned before.
void Own(const void* owner, const std::string& bill, Holder holder);
// `owner` owns no bill any more.
void Disown(const void* owner);
// Who owns `bill`, if anyone on this server does.
std::optional<Holder> Of(const std::string& bill);

}  // namespace billholders
