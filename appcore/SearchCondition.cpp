/*
 * Turns the text typed into an item search into SQL fragments. MakeSearchCondition builds the
 * filter and MakeSearchItems the matching row source; both name the item table A, so they fit one
 * statement. What the text looks like (weight barcode, digits only, no digits, mixed) decides
 * which columns are compared. Values enter the SQL as literals through QuoteText, which doubles
 * embedded quotes.
 */
#include "appcore/SearchCondition.h"

#include <algorithm>
#include <string_view>

#include "platform/rtl/Text.h"

namespace {

// Compares ASCII digits directly, so the result depends on no locale and the bytes of multi-byte
// characters never count as digits.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Upper case of one code point for the scripts the shop's names use
// (Latin with its extensions, Greek, Cyrillic); others stay as they are.
char32_t UpperChar(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  // 0xF7 is the division sign, which sits among the letters but has no capital.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // The four excluded code points have no capital one position below them, so the pair rule would
  // turn them into unrelated letters.
  if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Pairs start on an even code point, except between 0x139 and 0x148 and
    // from 0x179, where the capital is odd.
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    // In a pair the small letter directly follows its capital: 0x105 gives 0x104, and in the odd
    // range 0x142 gives 0x141.
    if (oddCapitals ? c % 2 == 0 : c % 2 == 1) return c - 1;
    return c;
  }
  // 0x3C2 is the final sigma; it shares the capital 0x3A3 with the ordinary sigma, while
  // subtracting 0x20 would give an unassigned code point.
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) && c % 2 == 1) return c - 1;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Upper-cases two-byte sequences (where every letter above lives); any
// other byte, valid or not, is copied unchanged.
std::string UpperText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(UpperChar(b)));
    } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      // Joins five bits of the first byte with six of the second: D0 B0 gives 0x430, whose capital
      // 0x410 is written back as D0 90.
      const char32_t c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      AppendUtf8(out, UpperChar(c));
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string Quoted(const std::string& value) { return QuoteText(value, '\''); }

// A rule other than the two named here, such as RuleAny, lets the value through.
bool PassesRule(const std::string& value, int digitRule) {
  if (digitRule == RuleDigitsOnly) return IsDigitsOnly(value);
  if (digitRule == RuleNoDigit) return HasNoDigit(value);
  return true;
}

// The first condition gets no joiner, so callers must pass the text gathered so far.
std::string Joiner(const std::string& soFar) { return rtl::IsBlank(soFar) ? "" : " or "; }

// Leaves the exists( bracket open for the caller to close, and relies on the outer query's alias
// a.
const char* const kBarcodeHead =
    " exists(select p.idcommodity from COMMODITY_BARCODE p where p.idcommodity=a.idkey and p.barcode ";

}  // namespace

// An empty text passes this test and HasNoDigit alike, so callers that need content must check for
// it themselves.
bool IsDigitsOnly(const std::string& text) { return std::all_of(text.begin(), text.end(), IsDigit); }

bool HasNoDigit(const std::string& text) { return std::none_of(text.begin(), text.end(), IsDigit); }

bool IsWeightBarcode(const std::string& text) { return text.starts_with("29") && rtl::CharCount(text) == 13; }

bool IsEanBarcode(const std::string& text) { return IsDigitsOnly(text) && (text.size() == 13 || text.size() == 8); }

// Going through a number drops leading zeros: "2900123004507" yields "00123" and then "123". Five
// digits always fit an int.
std::string WeightBarcodeItemCode(const std::string& text) {
  if (!IsEanBarcode(text)) return "";
  // The five digits after the leading "29", as a number.
  return std::to_string(std::stoi(text.substr(2, 5)));
}

// Doubling the quote keeps it inside the literal: O'Neil becomes 'O''Neil'.
std::string QuoteText(const std::string& text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out.push_back(c);
    if (c == quote) out.push_back(quote);
  }
  out.push_back(quote);
  return out;
}

std::string FieldCondition(const std::string& soFar, const std::string& column, const std::string& value, bool enabled,
                           int kind, int digitRule) {
  if (!enabled || !PassesRule(value, digitRule)) return "";
  const std::string joiner = Joiner(soFar);
  switch (kind) {
    case KindEquals:
      return joiner + column + "=" + Quoted(value);
    case KindStartsWith:
      // Both sides are upper-cased to ignore case; the % is added before quoting so that it lands
      // inside the literal.
      return joiner + " Upper(" + column + ") like " + Quoted(UpperText(value) + "%");
    case KindContains:
      return joiner + column + " containing " + Quoted(value);
    default:
      return "";
  }
}

std::string BarcodeTableCondition(const std::string& soFar, const std::string& value, bool enabled, int kind,
                                  int digitRule) {
  if (!enabled || !PassesRule(value, digitRule)) return "";
  const std::string head = Joiner(soFar) + kBarcodeHead;
  switch (kind) {
    case KindEquals:
      return head + "=" + Quoted(value) + ")";
    case KindStartsWith:
      return head + " like " + Quoted(value + "%") + ")";
    case KindContains:
      return head + " containing " + Quoted(value) + ")";
    default:
      return "";
  }
}

// Each call sees the conditions before it and adds " or " when needed. For "482" the code, the
// item's barcode and the barcode table are compared; for "tea" only the name is. The outer
// brackets keep these alternatives together behind the leading "and".
std::string MakeSearchCondition(const std::string& text) {
  if (IsWeightBarcode(text)) return " and A.Code1=" + Quoted(WeightBarcodeItemCode(text));
  std::string condition;
  condition += FieldCondition(condition, " a.Code1", text, true, KindEquals, RuleDigitsOnly);
  condition += FieldCondition(condition, " a.Text", text, true, KindContains, RuleNoDigit);
  condition += FieldCondition(condition, " A.Barcode", text, true, KindEquals, RuleDigitsOnly);
  condition += BarcodeTableCondition(condition, text, true, KindEquals, RuleDigitsOnly);
  // A text that mixes digits with other characters can only be a name.
  if (condition.empty()) condition = FieldCondition(condition, " a.Text", text, true, KindContains, RuleAny);
  return condition.empty() ? "" : " and (" + condition + ")";
}

// Returns the text for a from clause. The empty check is needed because IsDigitsOnly accepts an
// empty text.
std::string MakeSearchItems(const std::string& text) {
  // A weight barcode asks for a code alone, which the index serves as it is;
  // a text with anything but digits asks for the name, which no index serves.
  if (text.empty() || IsWeightBarcode(text) || !IsDigitsOnly(text)) return "COMMODITY A";
  const std::string value = Quoted(text);
  // Plain union drops duplicate keys, so an item found by both code and barcode joins A only once.
  return "(select IDKEY from COMMODITY where CODE1 = " + value +
         "\n  union select IDKEY from COMMODITY where BARCODE = " + value +
         "\n  union select IDCOMMODITY from COMMODITY_BARCODE where BARCODE = " + value +
         ") hit\njoin COMMODITY A on A.IDKEY = hit.IDKEY";
}
