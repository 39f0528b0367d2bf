/*
 * Holds the parts of a field that depend on its type: which display format applies, whether a
 * number fits the column, how a value becomes HTML and how it is converted to the field's type.
 * The field's description decides each case, while the values stay with the data set. The range
 * checks for exact numbers compare the decimal's integer units, the form in which the column
 * stores them.
 */
#include "platform/db/Field.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/db/DataSet.h"
#include "platform/db/Error.h"

namespace db {

bool Field::IsNumeric() const {
  switch (info_.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Decimal:
    case FieldType::Float:
    case FieldType::Double:
      return true;
    default:
      return false;
  }
}

std::string Field::DisplayFormat() const {
  // A field without a data set, such as a query's, has no defaults to fall back on and gives its
  // own format, even when empty.
  if (!displayFormat_.empty() || !dataSet_) return displayFormat_;
  const DefaultFormats& f = dataSet_->DisplayFormats();
  switch (info_.type) {
    case FieldType::Decimal:
    case FieldType::Float:
    case FieldType::Double:
      // The data set's numeric format goes before the general default. Integer types are not
      // listed here and get no default format.
      return dataSet_->NumericDisplayFormat().empty() ? f.numeric : dataSet_->NumericDisplayFormat();
    case FieldType::Date:
      return f.date;
    case FieldType::Time:
      return f.time;
    case FieldType::DateTime:
      return f.dateTime;
    default:
      return {};
  }
}

namespace {

// One bit is the sign: 2 bytes give 15 bits and a limit of 32768, so -32768 to 32767 fit. A size
// of 0 or less, or of 8 or more, is taken as 8 bytes.
bool FitsInteger(Decimal::Int units, int bytes) {
  const int bits = 8 * (bytes > 0 && bytes < 8 ? bytes : 8) - 1;
  const Decimal::Int limit = Decimal::Int{1} << bits;
  return units >= -limit && units < limit;
}

int IntegerBytes(const FieldInfo& info) {
  switch (info.type) {
    case FieldType::SmallInt:
      return 2;
    case FieldType::Integer:
      return 4;
    default:
      return info.storageBytes;
  }
}

}  // namespace

bool Field::CanHold(const Decimal& value) const {
  switch (info_.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Decimal:
      try {
        // At scale 2 in 2 bytes, 327.67 is 32767 units and fits, while 327.68 is 32768 and does
        // not. Rounding comes first, so 327.674 fits too.
        return FitsInteger(value.Round(info_.scale).Units(), IntegerBytes(info_));
      } catch (const std::overflow_error&) {  // beyond what a decimal holds at that scale
        return false;
      }
    case FieldType::Float:
      return std::fabs(value.ToDouble()) <= std::numeric_limits<float>::max();
    case FieldType::Double:
      return std::isfinite(value.ToDouble());
    default:
      return false;
  }
}

// Unlike CanHold, this does not round: the units are tested at the scale the value already has.
bool FitsExactArithmetic(const Decimal& value) { return FitsInteger(value.Units(), 8); }

void Field::SetAsHtml(const rtl::SafeHtml& html) {
  if (!info_.markup || !dataSet_) throw Error("Field " + info_.name + " holds no HTML");
  dataSet_->SetFieldHtml(index_, html);
}

rtl::SafeHtml Field::HtmlAt(int recNo) const { return Html(dataSet_ ? dataSet_->ValueAt(recNo, *this) : Variant{}); }

rtl::SafeHtml Field::Html(const Variant& value) const {
  // Markup is wrapped without escaping, so this relies on the text having been made HTML when it
  // was written.
  if (info_.markup) return rtl::SafeHtml(rtl::SafeHtml::StoredKey(), ToString(value));
  return rtl::SafeHtml::Escape(ToString(value));
}

static Variant Coerce(const FieldInfo& info, const Variant& v) {
  if (IsNull(v)) return v;
  switch (info.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
      return ToInt64(v);
    case FieldType::Decimal:
      // Rounding gives the value the column's scale, which keeps its units comparable with what
      // the column stores.
      return ToDecimal(v).Round(info.scale);
    case FieldType::Float:
    case FieldType::Double:
      return ToDouble(v);
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Blob:
      return ToString(v);
    case FieldType::Date:
      return ToDateTime(v).DateOnly();
    case FieldType::Time: {
      DateTime t = ToDateTime(v);
      // All times get the same date, so two of them compare by time of day alone.
      return DateTime{1899, 12, 30, t.hour, t.minute, t.second, t.millisecond};
    }
    case FieldType::DateTime:
      return ToDateTime(v);
    case FieldType::Boolean:
      return ToBoolean(v);
    case FieldType::Unknown:
      break;
  }
  return v;
}

Variant CoerceToField(const FieldInfo& info, const Variant& v) {
  return AsDbError([&] { return Coerce(info, v); });
}

}  // namespace db
