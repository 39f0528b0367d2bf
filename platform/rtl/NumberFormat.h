#pragma once
// Numbers written with a picture pattern, as the display fields and report
// templates use them: "0" is a digit that is always written, "#" a digit
// written only when it is significant, "." marks the decimals and "," asks
// for thousands grouping. Text before the first or after the last digit
// place is copied as it stands, quoted text ("..." or '...') without its
// quotes. The value is rounded half away from zero to the pattern's decimal
// places, trailing zeros of the decimals are dropped down to the pattern's
// mandatory ones, and the point goes when no decimal remains. A negative
// value gets a leading "-" (not when it rounds to 0).
//   "###.##":  0 -> "", 0.5 -> ".5", 10 -> "10", 2.499 -> "2.5"
//   "##0.##":  0 -> "0", 0.5 -> "0.5"
// Up to three sections "positive;negative;zero": a negative value takes the
// second section without a sign, zero the third; an empty or missing
// section falls back to the first.
//   "0.00;(0.00);nil":  -3 -> "(3.00)", 0 -> "nil"
#include <string>
#include <string_view>

#include "platform/rtl/Decimal.h"

namespace rtl {

struct NumberSeparators {
  char decimal = '.';
  char thousands = ' ';
};

std::string FormatNumber(std::string_view pattern, const Decimal& value, NumberSeparators separators = {});
// The double goes through its shortest decimal text, so 2.505 stays 2.505.
// Throws std::overflow_error for a double that is not finite or beyond 1e30.
std::string FormatNumber(std::string_view pattern, double value, NumberSeparators separators = {});

}  // namespace rtl
