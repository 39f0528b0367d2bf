/*
 * Checks the UTF-8 text helpers: trimming, counting and cutting by character, and HTML escaping.
 * The samples mix characters of one to four bytes, so code that counts bytes fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Text.h"

namespace {

TEST(Text, TrimTakesEveryControlCharacterAndSpace) {
  // The sample with a NUL needs its explicit length, as a plain literal would end at the NUL.
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {std::string("\0\x01 a b\x1f\x20", 7), "a b"},
      {"\x7f"
       "x"
       "\x7f",
       "\x7f"
       "x"
       "\x7f"},                    // DEL is no blank
      {"\xc2\xa0x", "\xc2\xa0x"},  // nor a no-break space
      {"  Ґалушки  ", "Ґалушки"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rtl::Trim(c.in), c.out) << c.in;
    // IsBlank has to agree with Trim: blank means that nothing is left.
    EXPECT_EQ(rtl::IsBlank(c.in), c.out.empty()) << c.in;
  }
}

TEST(Text, CharactersOfUtf8) {
  EXPECT_EQ(rtl::CharCount(""), 0u);
  EXPECT_EQ(rtl::CharCount("abc"), 3u);
  EXPECT_EQ(rtl::CharCount("Ґалушки"), 7u);
  EXPECT_EQ(rtl::CharCount("€𝄞"), 2u);  // three and four bytes
  EXPECT_EQ(rtl::FirstChars("Ґалушки", 3), "Ґал");
  EXPECT_EQ(rtl::FirstChars("€𝄞x", 2), "€𝄞");
  // A count beyond the end returns the whole text.
  EXPECT_EQ(rtl::FirstChars("ab", 5), "ab");
  EXPECT_EQ(rtl::FirstChars("ab", 0), "");
}

TEST(Text, HtmlEscapeCoversTextAndAttributes) {
  EXPECT_EQ(rtl::HtmlEscape(R"(<b class="x">Tom's & co</b>)"),
            "&lt;b class=&quot;x&quot;&gt;Tom&#39;s &amp; co&lt;/b&gt;");
  EXPECT_EQ(rtl::HtmlEscape("Борщ"), "Борщ");
}

}  // namespace
