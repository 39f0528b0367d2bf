// HTML that may be shown as it stands: plain text escaped by the one escaping
// helper, the program's own literal tags, and what is joined of these. The
// grids' HTML cells take nothing else, so no text of the database or of the
// browser reaches a page as markup.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace db {
class DataSet;
class Field;
}  // namespace db

namespace rtl {

// Markup written in the program's source: a compile-time constant only, so a
// text read at run time can never pass for it.
class TrustedMarkup {
 public:
  consteval TrustedMarkup(const char* literal) : text_(literal) {}
  const char* Text() const { return text_; }

 private:
  const char* text_;
};

class SafeHtml {
 public:
  SafeHtml() = default;
  // Plain text made safe: & < > " ' escaped.
  static SafeHtml Escape(std::string_view plain);
  // The program's own tags, e.g. SafeHtml::Markup("<b>").
  static SafeHtml Markup(TrustedMarkup markup);

  SafeHtml& operator+=(const SafeHtml& more);
  friend SafeHtml operator+(SafeHtml left, const SafeHtml& right) { return left += right; }
  bool operator==(const SafeHtml&) const = default;

  const std::string& Text() const { return html_; }

  // Markup read back from a data set's markup field, which was written
  // nothing but SafeHtml and escaped plain text.
  class StoredKey {
    friend class db::DataSet;
    friend class db::Field;
    StoredKey() = default;
  };
  SafeHtml(StoredKey, std::string html) : html_(std::move(html)) {}

 private:
  explicit SafeHtml(std::string html) : html_(std::move(html)) {}
  std::string html_;
};

}  // namespace rtl
