#pragma once
// Internal: text of the program is UTF-8; a connection whose lc_ctype names
// another character set (WIN1251, say) carries its text in that set, so the
// layer converts at the border.
#include <iconv.h>

#include <memory>
#include <string>
#include <string_view>

namespace db {

class Charset {
 public:
  // Null when no conversion is needed (UTF8, UNICODE_FSS, NONE, OCTETS or
  // nothing given). Throws db::Error for a set the system cannot convert.
  static std::unique_ptr<Charset> ForConnection(const std::string& lcCtype);
  ~Charset();
  Charset(const Charset&) = delete;
  Charset& operator=(const Charset&) = delete;

  std::string ToUtf8(std::string_view text) const;
  // Throws db::Error when the text has a character the set lacks.
  std::string FromUtf8(std::string_view text) const;

 private:
  Charset(iconv_t toUtf8, iconv_t fromUtf8, std::string name);
  std::string Convert(iconv_t cd, std::string_view text, bool strict) const;

  iconv_t toUtf8_;
  iconv_t fromUtf8_;
  std::string name_;
};

}  // namespace db
