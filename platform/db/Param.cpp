#include "platform/db/Param.h"

#include <algorithm>
#include <cctype>

#include "platform/db/Error.h"

namespace db {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::toupper(x) == std::toupper(y);
         });
}

std::string UpperName(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

Param& ParamList::ByName(std::string_view name) {
  if (Param* p = Find(name)) return *p;
  throw Error("Parameter \"" + std::string(name) + "\" not found");
}

Param* ParamList::Find(std::string_view name) {
  for (Param* p : present_)
    if (SameName(p->Name(), name)) return p;
  return nullptr;
}

const Param* ParamList::Find(std::string_view name) const { return const_cast<ParamList*>(this)->Find(name); }

Param* ParamList::FindAny(std::string_view name) const {
  for (const auto& p : all_)
    if (SameName(p->Name(), name)) return p.get();
  return nullptr;
}

void ParamList::Assign(const std::vector<std::string>& names) {
  present_.clear();
  for (const std::string& name : names) {
    Param* p = FindAny(name);
    if (!p) {
      all_.push_back(std::make_unique<Param>(name));
      p = all_.back().get();
    }
    if (std::find(present_.begin(), present_.end(), p) == present_.end()) present_.push_back(p);
  }
}

}  // namespace db
