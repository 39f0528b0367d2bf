/*
 * Maps each owner's address to its one bill and holder, with one mutex around each read and
 * change.
 */
#include "appcore/BillHolders.h"

#include <map>
#include <mutex>

namespace billholders {
namespace {

struct Owned {
  std::string bill;
  Holder holder;
};

std::mutex mutex;
std::map<const void*, Owned> owned;  // a handful of sessions: a search is enough

}  // namespace

void Own(const void* owner, const std::string& bill, Holder holder) {
  std::lock_guard lock(mutex);
  owned[owner] = Owned{bill, std::move(holder)};
}

void Disown(const void* owner) {
  std::lock_guard lock(mutex);
  owned.erase(owner);
}

std::optional<Holder> Of(const std::string& bill) {
  std::lock_guard lock(mutex);
  // The holder is copied out before the mutex is released, so a later Disown cannot touch the
  // result.
  for (const auto& [owner, entry] : owned)
    if (entry.bill == bill) return entry.holder;
  return std::nullopt;
}

}  // namespace billholders
