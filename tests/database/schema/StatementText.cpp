// Macro expansion and parameter binding of the front end's statement texts.
#include "FrontEndStatements.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// The cast keeps bytes above 127, as in UTF-8 text, from reaching isalnum as negative values, for
// which it is undefined.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Replaces the parameters in [begin, end) of `sql`, skipping quoted text.
void BindRange(const std::string& sql, size_t begin, size_t end, BoundStatement& out) {
  size_t i = begin;
  while (i < end) {
    char c = sql[i];
    // Quoted text is copied whole, so a colon inside it is no parameter. Without a closing quote
    // the copy runs to the end of the range.
    if (c == '\'' || c == '"') {
      size_t close = sql.find(c, i + 1);
      close = close == std::string::npos ? end : close + 1;
      out.sql.append(sql, i, close - i);
      i = close;
    } else if ((c == ':' || c == '?') && i + 1 < end && IsNameChar(sql[i + 1])) {
      size_t j = i + 1;
      while (j < end && IsNameChar(sql[j])) ++j;
      // A name used twice is stored twice, in the order of its marks. A bare ? has no name after
      // it, so the last branch copies it and nothing is stored.
      out.params.push_back(sql.substr(i + 1, j - i - 1));
      out.sql += '?';
      i = j;
    } else {
      out.sql += c;
      ++i;
    }
  }
}

// End of the parenthesised list that starts at `open`.
size_t ClosingParen(const std::string& sql, size_t open) {
  int depth = 0;
  for (size_t i = open; i < sql.size(); ++i) {
    if (sql[i] == '\'') i = sql.find('\'', i + 1);
    else if (sql[i] == '(') ++depth;
    else if (sql[i] == ')' && --depth == 0) return i + 1;
    // This test must come before ++i, which would wrap npos to 0 and start the scan again.
    if (i == std::string::npos) break;
  }
  throw std::runtime_error("unbalanced parentheses in: " + sql);
}

}  // namespace

// Copies the text between macros and puts a value in place of each @@name%default@. With no value
// set, "a @@x%b@ c" becomes "a b c"; a macro without a percent sign has an empty default.
std::string ExpandMacros(const FrontEndStatement& statement) {
  std::string out;
  const std::string& sql = statement.sql;
  size_t i = 0;
  for (;;) {
    size_t at = sql.find("@@", i);
    if (at == std::string::npos) break;
    size_t end = sql.find('@', at + 2);
    if (end == std::string::npos) throw std::runtime_error("open macro in " + statement.name);
    std::string body = sql.substr(at + 2, end - at - 2);
    size_t percent = body.find('%');
    std::string name = body.substr(0, percent);
    std::string text = percent == std::string::npos ? "" : body.substr(percent + 1);
    // Names match in any case, and a value that is set to empty text still replaces the default.
    for (const auto& [macro, value] : statement.macros)
      if (Lower(macro) == Lower(name)) text = value;
    out.append(sql, i, at - i);
    out += text;
    // The search goes on in the source text, so macros inside a value just put in are not
    // expanded.
    i = end + 1;
  }
  out.append(sql, i);
  return out;
}

BoundStatement BindNamedParameters(const std::string& sql) {
  BoundStatement out;
  // Lowering changes no lengths, so positions found in one string hold in the other.
  std::string lower = Lower(sql);
  size_t start = lower.find_first_not_of(" \t\r\n");
  bool block = start != std::string::npos && lower.compare(start, 7, "execute") == 0 &&
               lower.find("block", start) != std::string::npos;
  if (!block) {
    BindRange(sql, 0, sql.size(), out);
    return out;
  }
  size_t open = sql.find('(', start);
  size_t as = lower.find(" as", start);
  // A parenthesis after "as" belongs to the body, not to an input list.
  if (open == std::string::npos || (as != std::string::npos && open > as)) {
    out.sql = sql;  // a block without inputs
    return out;
  }
  size_t close = ClosingParen(sql, open);
  out.sql.append(sql, 0, open);
  // Only the input list is bound; later names with a colon are the block's own variables.
  BindRange(sql, open, close, out);
  out.sql.append(sql, close);
  return out;
}

BoundStatement Prepared(const FrontEndStatement& statement) {
  // Macros go first, since their text may bring in parameters of its own.
  return BindNamedParameters(ExpandMacros(statement));
}

const FrontEndStatement& FindStatement(const std::string& name) {
  for (const FrontEndStatement& s : FrontEndStatements())
    if (s.name == name) return s;
  throw std::runtime_error("no statement named " + name);
}
