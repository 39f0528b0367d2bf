/*
 * Cuts an isql-style script into statements in one forward pass. Each step consumes a whole quoted
 * text, a whole comment, a terminator or one plain character, so a terminator inside quotes or
 * comments is passed over. Text gathers in a buffer that remembers the line of its first word. A
 * terminator or the end of the script empties the buffer, which then becomes a statement, switches
 * the terminator or is dropped.
 */
#include "SqlScript.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

bool IsIsqlCommand(const std::string& upper) {
  static const std::regex command(R"(^(SET\s+(NAMES|SQL\s+DIALECT|AUTODDL)\b.*|COMMIT(\s+WORK)?)$)");
  return std::regex_match(upper, command);
}

// Walks the script once, tracking quotes and comments.
class Splitter {
 public:
  explicit Splitter(std::string_view script) : s_(script) {}

  std::vector<SqlStatement> Run() {
    while (pos_ < s_.size()) Step();
    // The last statement may lack a terminator, so the rest is emitted here; a blank rest yields
    // nothing.
    Emit();
    return std::move(out_);
  }

 private:
  void Step() {
    char c = s_[pos_];
    if (c == '\'' || c == '"') return Quoted(c);
    if (s_.compare(pos_, 2, "--") == 0) return Skip(s_.find('\n', pos_), 0);
    if (s_.compare(pos_, 2, "/*") == 0) return Skip(s_.find("*/", pos_ + 2), 2);
    if (s_.compare(pos_, term_.size(), term_) == 0) {
      pos_ += term_.size();
      return Emit();
    }
    Take(1);
  }

  // A doubled quote needs no case of its own: 'it''s' is taken as two quoted pieces, 'it' and 's',
  // one right after the other.
  void Quoted(char quote) {
    size_t close = s_.find(quote, pos_ + 1);
    Take((close == std::string_view::npos ? s_.size() : close + 1) - pos_);
  }

  // A comment before a statement is dropped, so that the statement's line is
  // that of its first word; one inside it is kept (the server ignores it).
  void Skip(size_t end, size_t tail) {
    size_t count = (end == std::string_view::npos ? s_.size() : end + tail) - pos_;
    if (started_) return Take(count);
    line_ += static_cast<int>(std::count(s_.begin() + pos_, s_.begin() + pos_ + count, '\n'));
    pos_ += count;
  }

  void Take(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      char c = s_[pos_ + i];
      if (!started_ && !std::isspace(static_cast<unsigned char>(c))) {
        started_ = true;
        startLine_ = line_;
      }
      if (c == '\n') ++line_;
    }
    if (started_) current_.append(s_.substr(pos_, count));
    pos_ += count;
  }

  void Emit() {
    std::string text = Trim(current_);
    int line = startLine_;
    current_.clear();
    started_ = false;
    if (text.empty()) return;
    std::string upper = Upper(text);
    static const std::regex setTerm(R"(^SET\s+TERM\s+(\S+)\s*$)");
    std::smatch match;
    if (std::regex_match(upper, match, setTerm)) {
      // The match ran on the upper-cased copy, which has the same length, so its offsets fit the
      // original text and the terminator keeps its case.
      term_ = text.substr(static_cast<size_t>(match.position(1)), static_cast<size_t>(match.length(1)));
      return;
    }
    if (IsIsqlCommand(upper)) return;
    out_.push_back({std::move(text), line});
  }

  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
  int startLine_ = 1;
  bool started_ = false;
  std::string term_ = ";";
  std::string current_;
  std::vector<SqlStatement> out_;
};

}  // namespace

std::vector<SqlStatement> SplitSqlScript(std::string_view script) { return Splitter(script).Run(); }
