#include "platform/db/SqlText.h"

#include <cctype>

#include "platform/db/Error.h"
#include "platform/db/Param.h"
#include "platform/rtl/Text.h"

namespace db::sql {

namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Length of the quoted text or comment starting at `i`, or 0 when none starts there.
std::size_t SkipLength(std::string_view t, std::size_t i) {
  const char c = t[i];
  if (c == '\'' || c == '"') {
    std::size_t j = i + 1;
    while (j < t.size()) {
      if (t[j] == c) {
        if (j + 1 < t.size() && t[j + 1] == c) {
          j += 2;  // doubled quote inside
          continue;
        }
        return j + 1 - i;
      }
      ++j;
    }
    return t.size() - i;
  }
  if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
    const auto e = t.find('\n', i);
    return (e == std::string_view::npos ? t.size() : e) - i;
  }
  if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
    const auto e = t.find("*/", i + 2);
    return (e == std::string_view::npos ? t.size() : e + 2) - i;
  }
  return 0;
}

std::size_t SkipBlanks(std::string_view t, std::size_t i) {
  for (;;) {
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    if (i < t.size() && t[i] != '\'' && t[i] != '"') {
      if (const auto n = SkipLength(t, i)) {
        i += n;
        continue;
      }
    }
    return i;
  }
}

// Keyword `word` at `i` (whole word, any case)?
bool KeywordAt(std::string_view t, std::size_t i, std::string_view word) {
  if (i + word.size() > t.size() || !SameName(t.substr(i, word.size()), word)) return false;
  if (i > 0 && IsNameChar(t[i - 1])) return false;
  return i + word.size() == t.size() || !IsNameChar(t[i + word.size()]);
}

// Walks `t` from `from` past quoted text and comments, calling `at(i, depth)`
// for every other character with the parenthesis depth before it; the first
// position where `at` says true, else npos.
template <class At>
std::size_t WalkOutsideQuotes(std::string_view t, std::size_t from, At at) {
  int depth = 0;
  for (std::size_t i = from; i < t.size(); ++i) {
    if (const auto n = SkipLength(t, i)) {
      i += n - 1;
      continue;
    }
    if (at(i, depth)) return i;
    if (t[i] == '(')
      ++depth;
    else if (t[i] == ')')
      --depth;
  }
  return std::string_view::npos;
}

// The part of the text whose parameters are read: all of it, or for an
// EXECUTE BLOCK the input list in parentheses right after the keywords.
std::pair<std::size_t, std::size_t> ParamRegion(std::string_view t) {
  std::size_t i = SkipBlanks(t, 0);
  if (!KeywordAt(t, i, "execute")) return {0, t.size()};
  i = SkipBlanks(t, i + 7);
  if (!KeywordAt(t, i, "block")) return {0, t.size()};
  i = SkipBlanks(t, i + 5);
  if (i >= t.size() || t[i] != '(') return {0, 0};
  const std::size_t close =
      WalkOutsideQuotes(t, i, [&](std::size_t j, int depth) { return t[j] == ')' && depth == 1; });
  return {i, close == std::string_view::npos ? t.size() : close};
}

// Top-level (outside quotes and parentheses) position of keyword `word` from `from`.
std::size_t FindTopLevel(std::string_view t, std::string_view word, std::size_t from) {
  return WalkOutsideQuotes(t, from, [&](std::size_t i, int depth) { return depth == 0 && KeywordAt(t, i, word); });
}

std::vector<std::string> SplitTopLevel(std::string_view t) {
  std::vector<std::string> items;
  std::size_t start = 0;
  WalkOutsideQuotes(t, 0, [&](std::size_t i, int depth) {
    if (t[i] == ',' && depth == 0) {
      items.push_back(rtl::Trim(t.substr(start, i - start)));
      start = i + 1;
    }
    return false;
  });
  items.push_back(rtl::Trim(t.substr(start)));
  return items;
}

// "column = :param" (or ?param): the parameter's name, else empty.
std::string PlainAssignmentParam(std::string_view item) {
  const auto eq = item.find('=');
  if (eq == std::string_view::npos) return {};
  const std::string rhs = rtl::Trim(item.substr(eq + 1));
  if (rhs.size() < 2 || (rhs[0] != ':' && rhs[0] != '?') || !IsNameStart(rhs[1])) return {};
  for (std::size_t i = 2; i < rhs.size(); ++i)
    if (!IsNameChar(rhs[i])) return {};
  return rhs.substr(1);
}

}  // namespace

std::vector<MacroRef> FindMacros(std::string_view text) {
  std::vector<MacroRef> found;
  // Expanding with nothing set checks that every macro is closed.
  ExpandMacros(text, [](std::string_view) -> const std::string* { return nullptr; });
  std::size_t i = 0;
  while ((i = text.find("@@", i)) != std::string_view::npos) {
    const auto end = text.find('@', i + 2);
    if (end == std::string_view::npos) break;
    const std::string_view body = text.substr(i + 2, end - i - 2);
    const auto pct = body.find('%');
    MacroRef m{std::string(body.substr(0, pct)),
               pct == std::string_view::npos ? std::string() : std::string(body.substr(pct + 1))};
    found.push_back(std::move(m));
    i = end + 1;
  }
  return found;
}

std::string ExpandMacros(std::string_view text, const std::function<const std::string*(std::string_view)>& lookup) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  for (;;) {
    const auto at = text.find("@@", i);
    if (at == std::string_view::npos) break;
    const auto end = text.find('@', at + 2);
    if (end == std::string_view::npos) throw Error("Macro without its closing \"@\" in: " + std::string(text));
    out.append(text.substr(i, at - i));
    const std::string_view body = text.substr(at + 2, end - at - 2);
    const auto pct = body.find('%');
    const std::string_view name = body.substr(0, pct);
    if (const std::string* value = lookup(name)) {
      out += *value;
    } else if (pct != std::string_view::npos) {
      out.append(body.substr(pct + 1));
    }
    i = end + 1;
  }
  out.append(text.substr(i));
  return out;
}

Parsed ParseParams(std::string_view t) {
  Parsed p;
  p.sql.reserve(t.size());
  const auto [from, to] = ParamRegion(t);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (const auto n = SkipLength(t, i)) {
      p.sql.append(t.substr(i, n));
      i += n - 1;
      continue;
    }
    const char c = t[i];
    const bool inRegion = i >= from && i < to;
    if (inRegion && (c == ':' || c == '?') && i + 1 < t.size() && IsNameStart(t[i + 1])) {
      std::size_t j = i + 1;
      while (j < t.size() && IsNameChar(t[j])) ++j;
      p.params.emplace_back(t.substr(i + 1, j - i - 1));
      p.sql += '?';
      i = j - 1;
      continue;
    }
    if (inRegion && c == '?') throw Error("Statement parameter without a name: " + std::string(t));
    p.sql += c;
  }
  return p;
}

std::vector<std::string> DistinctNames(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) {
    bool seen = false;
    for (const std::string& o : out) seen = seen || SameName(o, n);
    if (!seen) out.push_back(n);
  }
  return out;
}

std::string KeepAssignments(std::string_view sql, const std::function<bool(std::string_view)>& keep) {
  const std::size_t start = SkipBlanks(sql, 0);
  if (!KeywordAt(sql, start, "update")) return std::string(sql);
  const auto set = FindTopLevel(sql, "set", start);
  if (set == std::string_view::npos) return std::string(sql);
  auto where = FindTopLevel(sql, "where", set);
  if (where == std::string_view::npos) where = sql.size();
  std::string list;
  for (const std::string& item : SplitTopLevel(sql.substr(set + 3, where - set - 3))) {
    const std::string param = PlainAssignmentParam(item);
    if (!param.empty() && !keep(param)) continue;
    if (!list.empty()) list += ", ";
    list += item;
  }
  if (list.empty()) return {};
  return std::string(sql.substr(0, set + 3)) + " " + list + " " + std::string(sql.substr(where));
}

}  // namespace db::sql
