#pragma once
// Values as the data-access layer hands them around: a variant of the few
// kinds a column can hold, and the conversions between them that fields and
// parameters share.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/db/Error.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Decimal.h"

namespace db {

using Decimal = rtl::Decimal;
// Dates, times and timestamps all travel as rtl::DateTime, as the rest of the
// system keeps them: a DATE has a zero time, a TIME the zero date 1899-12-30.
using DateTime = rtl::DateTime;

// Null, whole number, exact decimal, floating point, text (also blob
// contents, bytes as they are), date and/or time, truth value.
using Variant = std::variant<std::monostate, std::int64_t, Decimal, double, std::string, DateTime, bool>;

inline bool IsNull(const Variant& v) { return std::holds_alternative<std::monostate>(v); }

// Conversions used by Field and Param. A null converts to 0, "", false or the
// zero date; text converts by parsing ("." as decimal separator, dates as
// "yyyy-mm-dd[ hh:mm:ss[.zzz]]", times as "hh:mm:ss[.zzz]"); decimals become
// whole numbers rounded half to even. A value that cannot be converted throws
// db::Error.
std::int64_t ToInt64(const Variant& v);
Decimal ToDecimal(const Variant& v);
double ToDouble(const Variant& v);
std::string ToString(const Variant& v);
DateTime ToDateTime(const Variant& v);
bool ToBoolean(const Variant& v);

// Runs `f`, turning the decimal arithmetic's range and format errors into db::Error.
template <typename F>
auto AsDbError(F f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::overflow_error& e) {
    throw Error(e.what());
  } catch (const std::domain_error& e) {
    throw Error(e.what());
  } catch (const std::invalid_argument& e) {
    throw Error(e.what());
  }
}

// Same kind and equal value (a null equals only a null).
bool SameValue(const Variant& a, const Variant& b);

}  // namespace db
