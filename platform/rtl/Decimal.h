#pragma once
// Exact decimal numbers for money and quantities: a signed 128-bit integer
// scaled by a power of ten. Never goes through binary floating point, so
// 0.1 + 0.2 is exactly 0.3 and rounding follows the written digits.
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rtl {

class Decimal {
 public:
  using Int = __int128;
  static constexpr int MaxScale = 30;

  Decimal() = default;
  // Whole numbers convert implicitly: Decimal d = 5;
  Decimal(int value) : units_(value) {}
  Decimal(long value) : units_(value) {}
  Decimal(long long value) : units_(value) {}

  // units / 10^scale, e.g. FromUnits(250, 2) is 2.50.
  static Decimal FromUnits(Int units, int scale);
  // Plain decimal text: optional sign, digits, optional point and digits
  // ("-12.345", "+3", ".5", "7."). Blanks around are allowed; nothing else.
  static std::optional<Decimal> Parse(std::string_view text);
  // Parses or throws std::invalid_argument.
  static Decimal FromString(std::string_view text);
  // The double's shortest decimal text, rounded half to even at `scale`.
  static Decimal FromDouble(double value, int scale);

  Int Units() const { return units_; }
  int Scale() const { return scale_; }
  int Sign() const { return units_ < 0 ? -1 : (units_ > 0 ? 1 : 0); }
  bool IsZero() const { return units_ == 0; }

  // Rounds half to even at `decimals` places; the result has that scale.
  Decimal Round(int decimals) const;
  // Rounds half away from zero: the rule of number formats ("0.00") and of
  // whole-number conversions in report expressions, not of money.
  Decimal RoundHalfAway(int decimals) const;
  // Same value at a larger scale (exact) or rounded half to even at a smaller one.
  Decimal Rescaled(int scale) const { return Round(scale); }
  // Whole part, cut towards zero; throws std::overflow_error beyond 64 bits.
  std::int64_t Trunc() const;
  // Rounded half to even to a whole number; throws beyond 64 bits.
  std::int64_t ToInt64() const;
  double ToDouble() const;
  // Text with exactly Scale() decimals and "." as separator: "-2.50".
  std::string ToString() const;

  // Exact: the scale of a sum is the larger scale, of a product the sum of scales.
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  Decimal operator-() const;
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
  Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
  Decimal& operator*=(const Decimal& b) { return *this = *this * b; }
  // The exact quotient rounded half to even at `scale` decimals; throws
  // std::domain_error on division by zero.
  static Decimal Divide(const Decimal& a, const Decimal& b, int scale);

  // Compares values, not representations: 2.5 == 2.50.
  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  Int units_ = 0;
  int scale_ = 0;
};

// Half to even at 2 and 3 decimals: what money and quantities are rounded with.
inline Decimal Round2(const Decimal& d) { return d.Round(2); }
inline Decimal Round3(const Decimal& d) { return d.Round(3); }

}  // namespace rtl
