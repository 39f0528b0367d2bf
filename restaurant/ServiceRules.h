// Small rules of the waiter screens that need no screen and no database:
// how a table button looks, who counts as the same waiter, shares of a width
// and the change of a cash payment.
#pragma once

#include <optional>
#include <string>

#include "platform/db/Variant.h"
#include "platform/rtl/Decimal.h"

namespace service {

// The state a table button shows, from the first open bill of the table.
enum class TableState { Free, Open, PreBilled };

// SaleAmount empty or not above 0: free; otherwise pre-billed when
// XF_PRINT1 is above 0, else open.
TableState TableStateOf(const db::Variant& saleAmount, const db::Variant& xfPrint1);

// An amount as plain decimal text: "." as separator, no trailing zeros after
// it and no separator when no decimals remain (125.50 -> "125.5").
std::string PlainAmount(const rtl::Decimal& amount);

// The badge of a table with an open bill: the amount, a blank, the waiter.
std::string TableBadge(const rtl::Decimal& amount, const std::string& waiter);

// Whether two waiter names are the same when only the letters A to Z are
// compared without regard to case (other letters must match exactly).
bool SameWaiter(const std::string& a, const std::string& b);

// share × width rounded to a whole pixel, halves to even.
int ShareOf(int width, double share);

// The change of a cash payment: paid − |toPay| − credited when more than the
// amount to pay is handed over, otherwise 0 (also when nothing is typed). An
// empty credited amount counts as nothing credited to the card.
rtl::Decimal CashChange(const db::Variant& paid, const rtl::Decimal& toPay, const db::Variant& credited);

// A reason typed for a cancelled line as it is stored: without single
// quotes and cut to the column's `maxLetters` characters.
std::string StoredReason(const std::string& typed, std::size_t maxLetters);

}  // namespace service
