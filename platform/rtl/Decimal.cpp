/*
 * Does decimal arithmetic on pairs of a 128-bit unit count and a scale. Operations bring their
 * operands to a suitable scale with Pow10, compute through the checked helpers Mul and Add, and
 * build the result with FromUnits, which enforces the scale range. Digits that have to go are
 * dropped by DivRound or DivRoundHalfAway, so the choice of helper decides the rounding rule.
 * Results that do not fit are reported as std::overflow_error.
 */
#include "platform/rtl/Decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rtl {

namespace {

using Int = Decimal::Int;

// 10^0 .. 10^38: the powers that fit a signed 128-bit integer.
Int Pow10(int n) {
  // The table is filled on the first call and only read after that; initialising a local static is
  // thread-safe.
  static const auto table = [] {
    struct T {
      Int v[39];
    } t{};
    t.v[0] = 1;
    for (int i = 1; i < 39; ++i) t.v[i] = t.v[i - 1] * 10;
    return t;
  }();
  if (n < 0 || n > 38) throw std::overflow_error("Decimal: scale out of range");
  return table.v[n];
}

Int Mul(Int a, Int b) {
  Int r;
  if (__builtin_mul_overflow(a, b, &r)) throw std::overflow_error("Decimal: overflow");
  return r;
}

Int Add(Int a, Int b) {
  Int r;
  if (__builtin_add_overflow(a, b, &r)) throw std::overflow_error("Decimal: overflow");
  return r;
}

// num / den rounded half to even.
Int DivRound(Int num, Int den) {
  if (den == 0) throw std::domain_error("Decimal: division by zero");
  Int q = num / den;
  Int r = num % den;
  if (r == 0) return q;
  // The sign comes from the operands because the quotient may already be 0: -7 / 10 gives q = 0
  // and r = -7, and must become -1.
  const bool negative = (num < 0) != (den < 0);
  Int absR = r < 0 ? -r : r;
  Int absD = den < 0 ? -den : den;
  // Compare 2|r| with |den| without overflowing.
  const Int rest = absD - absR;
  // On an exact tie only an odd quotient moves: 25 / 10 stays 2, while 35 / 10 goes from 3 to 4.
  if (absR > rest || (absR == rest && (q % 2 != 0))) q += negative ? -1 : 1;
  return q;
}

// num / den (den > 0) rounded half away from zero.
Int DivRoundHalfAway(Int num, Int den) {
  const Int q = num / den;
  const Int r = num % den;
  const Int absR = r < 0 ? -r : r;
  // A tie fails this test and moves outwards: 25 / 10 gives 3 and -25 / 10 gives -3. Comparing
  // with den - absR avoids doubling the remainder.
  if (absR < den - absR) return q;
  return num < 0 ? q - 1 : q + 1;
}

// The limit of 30 lies below the table's 38, so Pow10 accepts the scale of every Decimal built
// through FromUnits.
void CheckScale(int scale) {
  if (scale < 0 || scale > Decimal::MaxScale) throw std::overflow_error("Decimal: scale out of range");
}

}  // namespace

Decimal Decimal::FromUnits(Int units, int scale) {
  CheckScale(scale);
  Decimal d;
  d.units_ = units;
  d.scale_ = scale;
  return d;
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  Int units = 0;
  int scale = 0;
  int digits = 0;
  bool point = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    if (point) {
      // Cut digits count neither towards the scale nor towards the 38-digit limit, but they have
      // already been checked to be digits.
      if (scale == MaxScale) continue;  // digits beyond the last place are cut
      ++scale;
    }
    // The largest 38-digit number is below 2^127, so the unchecked multiplication that follows
    // cannot overflow. Leading zeros use up the limit too.
    if (++digits > 38) return std::nullopt;
    units = units * 10 + (c - '0');
  }
  // Catches texts such as "", "-" and ".", which pass the loop without a digit.
  if (digits == 0) return std::nullopt;
  return FromUnits(negative ? -units : units, scale);
}

Decimal Decimal::FromString(std::string_view text) {
  if (auto d = Parse(text)) return *d;
  throw std::invalid_argument("Not a decimal number: \"" + std::string(text) + "\"");
}

Decimal Decimal::FromDouble(double value, int scale) {
  // Below 1e30 the whole part has at most 30 digits, within what Parse accepts. Infinities and NaN
  // are refused here as well.
  if (!std::isfinite(value) || std::fabs(value) >= 1e30) throw std::overflow_error("Decimal: value out of range");
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  // Rounding works on the written digits: 2.675 at scale 2 is the tie 2675 / 10, which gives 2.68,
  // although the binary value lies slightly below it.
  return FromString(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf))).Round(scale);
}

Decimal Decimal::Round(int decimals) const {
  CheckScale(decimals);
  // Widening multiplies the units, so a large value can overflow here and throw even though its
  // numeric value stays the same.
  if (decimals >= scale_) return FromUnits(Mul(units_, Pow10(decimals - scale_)), decimals);
  return FromUnits(DivRound(units_, Pow10(scale_ - decimals)), decimals);
}

Decimal Decimal::RoundHalfAway(int decimals) const {
  CheckScale(decimals);
  // Nothing is dropped at an equal or larger scale, so the two rounding rules agree and Round does
  // the widening.
  if (decimals >= scale_) return Round(decimals);
  return FromUnits(DivRoundHalfAway(units_, Pow10(scale_ - decimals)), decimals);
}

std::int64_t Decimal::Trunc() const {
  Int whole = units_ / Pow10(scale_);
  if (whole > INT64_MAX || whole < INT64_MIN) throw std::overflow_error("Decimal: overflow");
  return static_cast<std::int64_t>(whole);
}

// Rounding comes first so that Trunc finds no fraction left to cut: 2.5 gives 2 and 3.5 gives 4.
std::int64_t Decimal::ToInt64() const { return Round(0).Trunc(); }

// Going through the text leaves a single rounding to binary, made by strtod; converting the units
// and dividing by a power of ten could round more than once.
double Decimal::ToDouble() const { return std::strtod(ToString().c_str(), nullptr); }

std::string Decimal::ToString() const {
  // The magnitude is taken as unsigned because that of the lowest 128-bit value does not fit the
  // signed type.
  unsigned __int128 u = units_ < 0 ? -static_cast<unsigned __int128>(units_) : static_cast<unsigned __int128>(units_);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  } while (u != 0);
  // Zeros in front guarantee a digit before the point: 5 units at scale 2 become "005" and then
  // "0.05".
  if (static_cast<int>(digits.size()) <= scale_)
    digits.insert(0, static_cast<std::size_t>(scale_ + 1) - digits.size(), '0');
  if (scale_ > 0) digits.insert(digits.size() - static_cast<std::size_t>(scale_), 1, '.');
  if (units_ < 0) digits.insert(digits.begin(), '-');
  return digits;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  // Widening to the larger scale loses no digits: 1.5 + 0.25 adds 150 and 25 units and gives 1.75.
  const int s = std::max(a.scale_, b.scale_);
  return Decimal::FromUnits(Add(a.Round(s).units_, b.Round(s).units_), s);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  const int s = a.scale_ + b.scale_;
  if (s <= Decimal::MaxScale) return Decimal::FromUnits(Mul(a.units_, b.units_), s);
  // Too many places: keep MaxScale, rounded (only reachable with extreme scales).
  return Decimal::FromUnits(DivRound(Mul(a.units_, b.units_), Pow10(s - Decimal::MaxScale)), Decimal::MaxScale);
}

Decimal Decimal::operator-() const { return FromUnits(-units_, scale_); }

Decimal Decimal::Divide(const Decimal& a, const Decimal& b, int scale) {
  CheckScale(scale);
  if (b.units_ == 0) throw std::domain_error("Decimal: division by zero");
  // a/b at `scale` places = a.units * 10^(b.scale + scale - a.scale) / b.units
  const int e = b.scale_ + scale - a.scale_;
  // 1 / 3 at scale 2 has e = 2 and computes 100 / 3 = 33, so 0.33. An exponent above 38 makes
  // Pow10 throw.
  if (e >= 0) return FromUnits(DivRound(Mul(a.units_, Pow10(e)), b.units_), scale);
  // With a negative exponent the power goes to the divisor, so rounding still happens once: 1.2345
  // / 2 at scale 2 computes 12345 / 200 and gives 0.62.
  return FromUnits(DivRound(a.units_, Mul(b.units_, Pow10(-e))), scale);
}

bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  // Whole parts first, then the fractions at a common scale: never overflows.
  const Int wa = a.units_ / Pow10(a.scale_), wb = b.units_ / Pow10(b.scale_);
  if (wa != wb) return wa <=> wb;
  const int s = std::max(a.scale_, b.scale_);
  // Each remainder is below 10^scale in magnitude, so the widened fraction stays below 10^30. It
  // keeps its sign, which orders -0.5 before 0.5 when both whole parts are 0.
  const Int fa = (a.units_ % Pow10(a.scale_)) * Pow10(s - a.scale_);
  const Int fb = (b.units_ % Pow10(b.scale_)) * Pow10(s - b.scale_);
  return fa <=> fb;
}

}  // namespace rtl
