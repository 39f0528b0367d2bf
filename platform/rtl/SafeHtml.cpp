/*
 * Makes HTML values from escaped plain text or compile-time literals and joins them without
 * escaping a second time.
 */
#include "platform/rtl/SafeHtml.h"

#include "platform/rtl/Text.h"

namespace rtl {

SafeHtml SafeHtml::Escape(std::string_view plain) { return SafeHtml(HtmlEscape(plain)); }

SafeHtml SafeHtml::Markup(TrustedMarkup markup) { return SafeHtml(std::string(markup.Text())); }

SafeHtml& SafeHtml::operator+=(const SafeHtml& more) {
  html_ += more.html_;
  return *this;
}

}  // namespace rtl
