#include "platform/db/Field.h"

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

namespace {

// Bits of a whole-number or scaled column's storage; 0 for any other column
// (a float or double column holds every decimal there is).
int StorageBits(const FieldInfo& info) {
  switch (info.type) {
    case FieldType::SmallInt:
      return 16;
    case FieldType::Integer:
      return 32;
    case FieldType::BigInt:
      return 64;
    case FieldType::Decimal:
      return info.bits > 0 ? info.bits : 64;
    default:
      return 0;
  }
}

}  // namespace

bool Field::CanHold(const Decimal& value) const {
  const int bits = StorageBits(info_);
  if (bits == 0) return true;
  const Decimal::Int largest = (Decimal::Int(1) << (bits - 1)) - 1;
  try {
    const Decimal::Int units = value.Round(info_.scale).Units();
    return units <= largest && units >= -largest - 1;
  } catch (const std::overflow_error&) {
    return false;
  }
}

std::string Field::DisplayFormat() const {
  if (!displayFormat_.empty() || !dataSet_) return displayFormat_;
  const DefaultFormats& f = dataSet_->DisplayFormats();
  switch (info_.type) {
    case FieldType::Decimal:
    case FieldType::Float:
    case FieldType::Double:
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

void Field::SetAsHtml(const rtl::SafeHtml& html) {
  if (!info_.markup || !dataSet_) throw Error("Field " + info_.name + " holds no HTML");
  dataSet_->SetFieldHtml(index_, html);
}

rtl::SafeHtml Field::HtmlAt(int recNo) const { return Html(dataSet_ ? dataSet_->ValueAt(recNo, *this) : Variant{}); }

rtl::SafeHtml Field::Html(const Variant& value) const {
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
