#include "platform/rtl/NumberFormat.h"

#include <algorithm>

namespace rtl {

namespace {

using Int = Decimal::Int;

struct Pattern {
    std::string prefix, suffix;
    int minWhole = 0;     // "0" places before the point
    int minDecimals = 0;  // "0" places after the point
    int maxDecimals = 0;  // all places after the point
    bool grouping = false;
};

bool IsPlace(char c) { return c == '0' || c == '#'; }

Pattern ParsePattern(std::string_view text) {
    Pattern p;
    const auto first = text.find_first_of("0#.,");
    if (first == std::string_view::npos) {
        p.prefix = std::string(text);
        return p;
    }
    const auto last = text.find_last_of("0#.,");
    p.prefix = std::string(text.substr(0, first));
    p.suffix = std::string(text.substr(last + 1));
    bool afterPoint = false;
    for (char c : text.substr(first, last - first + 1)) {
        if (c == '.') afterPoint = true;
        else if (c == ',' && !afterPoint) p.grouping = true;
        else if (IsPlace(c) && afterPoint) {
            ++p.maxDecimals;
            if (c == '0') p.minDecimals = p.maxDecimals;  // a "0" makes every place before it mandatory
        } else if (c == '0') ++p.minWhole;
    }
    return p;
}

Int Pow10(int n) {
    Int r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// |value| as units at `decimals` places, rounded half away from zero.
Int RoundedUnits(const Decimal& value, int decimals) {
    Int units = value.Units() < 0 ? -value.Units() : value.Units();
    const int scale = value.Scale();
    if (scale <= decimals) return units * Pow10(decimals - scale);
    const Int divisor = Pow10(scale - decimals);
    const Int whole = units / divisor;
    return (units % divisor) * 2 >= divisor ? whole + 1 : whole;
}

std::string Digits(Int n) {
    if (n == 0) return "0";
    std::string s;
    for (; n > 0; n /= 10) s.push_back(static_cast<char>('0' + static_cast<int>(n % 10)));
    std::reverse(s.begin(), s.end());
    return s;
}

std::string Grouped(const std::string& digits, char separator) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(separator);
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace

std::string FormatNumber(std::string_view patternText, const Decimal& value, NumberSeparators separators) {
    const Pattern p = ParsePattern(patternText);
    const Int units = RoundedUnits(value, p.maxDecimals);
    const Int factor = Pow10(p.maxDecimals);

    std::string whole = units / factor == 0 ? std::string() : Digits(units / factor);
    if (static_cast<int>(whole.size()) < p.minWhole) whole.insert(0, p.minWhole - whole.size(), '0');
    if (p.grouping) whole = Grouped(whole, separators.thousands);

    std::string decimals;
    if (p.maxDecimals > 0) {
        decimals = Digits(units % factor);
        decimals.insert(0, p.maxDecimals - decimals.size(), '0');
        while (static_cast<int>(decimals.size()) > p.minDecimals && decimals.back() == '0') decimals.pop_back();
    }

    std::string out = p.prefix;
    if (value.Sign() < 0 && units != 0) out.push_back('-');
    out += whole;
    if (!decimals.empty()) {
        out.push_back(separators.decimal);
        out += decimals;
    }
    return out + p.suffix;
}

std::string FormatNumber(std::string_view pattern, double value, NumberSeparators separators) {
    return FormatNumber(pattern, Decimal::FromDouble(value, 15), separators);
}

}  // namespace rtl
