/*
 * Turns amounts, names and typed text of a bill into what the waiter screens show or store. The
 * functions keep no state, so they can be called in any order. Null database values are answered
 * before a conversion to Decimal is tried.
 */
#include "restaurant/ServiceRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/rtl/Text.h"

namespace service {

TableState TableStateOf(const db::Variant& saleAmount, const db::Variant& xfPrint1) {
  if (db::IsNull(saleAmount) || db::ToDecimal(saleAmount) <= 0) return TableState::Free;
  const bool preBilled = !db::IsNull(xfPrint1) && db::ToDecimal(xfPrint1) > 0;
  return preBilled ? TableState::PreBilled : TableState::Open;
}

std::string PlainAmount(const rtl::Decimal& amount) {
  std::string text = amount.ToString();
  // A whole number leaves here, so "100" keeps its zeros; below, the "." in the text stops the
  // trimming.
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string TableBadge(const rtl::Decimal& amount, const std::string& waiter) {
  return PlainAmount(amount) + " " + waiter;
}

bool SameWaiter(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

int ShareOf(int width, double share) { return static_cast<int>(std::nearbyint(width * share)); }

rtl::Decimal CashChange(const db::Variant& paid, const rtl::Decimal& toPay, const db::Variant& credited) {
  const rtl::Decimal due = toPay < 0 ? -toPay : toPay;
  if (db::IsNull(paid) || db::ToDecimal(paid) <= due) return rtl::Decimal(0);
  const rtl::Decimal toCard = db::IsNull(credited) ? rtl::Decimal(0) : db::ToDecimal(credited);
  // With 200 paid, 150 due and 20 credited the change is 30.
  return db::ToDecimal(paid) - due - toCard;
}

std::string StoredReason(const std::string& typed, std::size_t maxLetters) {
  std::string unquoted;
  // Quotes go before the cut, so they use up none of the letters: "a'bcd" with a limit of 3 gives
  // "abc".
  std::copy_if(typed.begin(), typed.end(), std::back_inserter(unquoted), [](char c) { return c != '\''; });
  return std::string(rtl::FirstChars(unquoted, maxLetters));
}

}  // namespace service
