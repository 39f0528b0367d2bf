/*
 * Lets the report engine read database data sets through the DataSource interface, converting
 * between db::Variant and Value at the border. DatabaseConnector prepares, binds and opens a
 * query, then wraps it in a source that owns its data set; a plain DataSetSource only refers to
 * one, which must outlive it. Cursor calls go straight to the data set, so its position is shared
 * with other users of it.
 */
#include "platform/report/DataSetSource.h"

#include "platform/report/Error.h"

namespace report {
namespace {

// A data set the report owns: the rows of one template query.
class OwnedDataSetSource : public DataSetSource {
 public:
  // The base is initialised first and takes its reference while the pointer is still set; moving
  // the pointer afterwards leaves the data set at the same address.
  OwnedDataSetSource(std::string name, std::unique_ptr<db::DataSet> dataSet)
      : DataSetSource(std::move(name), *dataSet), owned_(std::move(dataSet)) {}

 private:
  std::unique_ptr<db::DataSet> owned_;
};

}  // namespace

// Integers are cast because std::int64_t need not be the same type as long long, which could make
// the Value constructor ambiguous.
Value FromVariant(const db::Variant& v) {
  return std::visit(
      [](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return Value();
        else if constexpr (std::is_same_v<T, std::int64_t>)
          return Value(static_cast<long long>(x));
        else
          return Value(x);  // decimal, double, text, bool, date
      },
      v);
}

db::Variant ToVariant(const Value& v) {
  switch (v.Kind()) {
    case ValueKind::Null:
      return {};
    case ValueKind::Bool:
      return v.AsBool();
    case ValueKind::Integer:
      return v.AsInteger();
    case ValueKind::Decimal:
      return *v.AsDecimal();
    case ValueKind::Float:
      return v.AsFloat();
    case ValueKind::DateTime:
      return v.AsDateTime();
    // Any kind not listed above travels as text.
    default:
      return v.AsText();
  }
}

std::vector<std::string> DataSetSource::FieldNames() const {
  std::vector<std::string> names;
  if (!dataSet_.Active()) return names;
  for (int i = 0; i < dataSet_.FieldCount(); ++i) names.push_back(dataSet_.Fields(i).FieldName());
  return names;
}

void DataSetSource::First() {
  if (dataSet_.Active()) dataSet_.First();
}

void DataSetSource::Next() {
  if (dataSet_.Active()) dataSet_.Next();
}

bool DataSetSource::Eof() const { return !dataSet_.Active() || dataSet_.IsEmpty() || dataSet_.Eof(); }

Value DataSetSource::FieldValue(const std::string& field) const {
  if (!dataSet_.Active()) return Value();
  db::Field* f = dataSet_.FindField(field);
  // An unknown field throws even when there are no rows, so a misspelt name shows up without data;
  // a closed data set is not checked.
  if (!f) throw Error("data source " + name_ + " has no field " + field);
  if (dataSet_.IsEmpty()) return Value();
  return FromVariant(f->Value());
}

std::unique_ptr<DataSource> DatabaseConnector::OpenQuery(const std::string& name, const std::string& sql,
                                                         const std::vector<QueryParameterValue>& parameters) {
  auto dataSet = std::make_unique<db::DataSet>(&database_);
  dataSet->SetName(name);
  if (transaction_) dataSet->SetTransaction(transaction_);
  dataSet->SetSelectSQL(sql);
  // Values are bound before Open runs the query. A parameter the SQL does not mention is skipped.
  for (const auto& p : parameters)
    if (db::Param* param = dataSet->FindParam(p.name)) param->SetValue(ToVariant(p.value));
  dataSet->Open();
  return std::make_unique<OwnedDataSetSource>(name, std::move(dataSet));
}

}  // namespace report
