/*
 * Encodes text in two steps: characters become symbol values or digits with a check value added,
 * then pattern tables turn these into one row of modules. BarcodeModules picks the encoder;
 * Code128 writes runs of widths through AppendWidths, while Ean13 writes fixed bit patterns
 * through AppendBits. Both check the text before using it as a table index. No quiet zone is
 * added, so a non-empty row starts and ends with a bar.
 */
#include "platform/report/Barcode.h"

#include <algorithm>
#include <cctype>

#include "platform/report/Error.h"

namespace report {
namespace {

// Widths of bar, space, bar, ... for the values 0 to 106 (106: stop).
const char* const kCode128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
constexpr int kStartB = 104, kStartC = 105, kStop = 106;

// Alternates from a bar, so "212222" gives 11 modules: two dark, one light, two dark and so on.
// Every symbol but the stop has six widths and ends in a space, so the next can start with a bar
// again.
void AppendWidths(std::vector<bool>& out, const char* widths) {
  bool bar = true;
  for (const char* w = widths; *w; ++w, bar = !bar) out.insert(out.end(), std::size_t(*w - '0'), bar);
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<bool> Code128(const std::string& text) {
  std::vector<int> values;
  // Pairs of digits in set C halve the width; anything else in set B.
  if (AllDigits(text) && text.size() % 2 == 0) {
    values.push_back(kStartC);
    for (std::size_t i = 0; i < text.size(); i += 2) values.push_back((text[i] - '0') * 10 + (text[i + 1] - '0'));
  } else {
    values.push_back(kStartB);
    for (unsigned char c : text) {
      // The range check keeps the table index within 0 to 95 and rejects the bytes of non-ASCII
      // UTF-8 letters; 'A' (65) becomes 33.
      if (c < 32 || c > 127) throw Error("Code 128 cannot carry '" + text + "'");
      values.push_back(c - 32);
    }
  }
  // The start value counts once, each later value times its position. "1234" gives 105 + 1*12 +
  // 2*34 = 185, and 185 % 103 = 82 is the check value.
  int sum = values[0];
  for (std::size_t i = 1; i < values.size(); ++i) sum += int(i) * values[i];
  values.push_back(sum % 103);
  values.push_back(kStop);
  std::vector<bool> out;
  for (int v : values) AppendWidths(out, kCode128[v]);
  return out;
}

const char* const kEanLeftOdd[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                   "0110001", "0101111", "0111011", "0110111", "0001011"};
// The first digit has no bars of its own: it selects which of the next six digits use the L or the
// G pattern.
const char* const kEanParity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                  "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

void AppendBits(std::vector<bool>& out, const std::string& bits) {
  for (char b : bits) out.push_back(b == '1');
}

// For digit 0, L is 0001101, R its complement 1110010, and G that reversed, 0100111.
std::string EanDigitBits(int digit, char set) {
  std::string l = kEanLeftOdd[digit];
  if (set == 'L') return l;
  std::string r = l;
  for (char& c : r) c = c == '1' ? '0' : '1';  // right-hand code: the complement
  if (set == 'R') return r;
  return std::string(r.rbegin(), r.rend());  // even parity: the right code reversed
}

std::vector<bool> Ean13(const std::string& text) {
  std::string d = Ean13Digits(text);
  std::vector<bool> out;
  AppendBits(out, "101");
  for (int i = 1; i <= 6; ++i) AppendBits(out, EanDigitBits(d[i] - '0', kEanParity[d[0] - '0'][i - 1]));
  AppendBits(out, "01010");
  for (int i = 7; i <= 12; ++i) AppendBits(out, EanDigitBits(d[i] - '0', 'R'));
  AppendBits(out, "101");
  return out;
}

}  // namespace

std::string Ean13Digits(const std::string& text) {
  if (!AllDigits(text) || (text.size() != 12 && text.size() != 13))
    throw Error("EAN-13 needs 12 or 13 digits: " + text);
  std::string d = text.substr(0, 12);
  // The thirteenth digit is always computed from the first twelve. 400638133393 sums to 89 with
  // weights 1 and 3, so the check digit is 1; the outer % 10 turns a 10 into 0.
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (d[i] - '0') * (i % 2 ? 3 : 1);
  d += char('0' + (10 - sum % 10) % 10);
  return d;
}

std::vector<bool> BarcodeModules(BarcodeKind kind, const std::string& text) {
  if (text.empty()) return {};
  return kind == BarcodeKind::Ean13 ? Ean13(text) : Code128(text);
}

}  // namespace report
