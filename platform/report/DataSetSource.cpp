#include "platform/report/DataSetSource.h"

#include "platform/report/Error.h"

namespace report {
namespace {

// A data set the report owns: the rows of one template query.
class OwnedDataSetSource : public DataSetSource {
 public:
  OwnedDataSetSource(std::string name, std::unique_ptr<db::DataSet> dataSet)
      : DataSetSource(std::move(name), *dataSet), owned_(std::move(dataSet)) {}

 private:
  std::unique_ptr<db::DataSet> owned_;
};

Value fromDecimal(const rtl::Decimal& d) {
  rtl::Decimal::Int units = d.Units();
  int scale = d.Scale();
  // Report values keep 18 digits; more than that (never money) goes as float.
  if (units > INT64_MAX || units < INT64_MIN) return Value(std::stod(d.ToString()));
  return Value::decimal(static_cast<std::int64_t>(units), scale);
}

}  // namespace

Value fromVariant(const db::Variant& v) {
  return std::visit(
      [](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) return Value();
        else if constexpr (std::is_same_v<T, std::int64_t>) return Value(static_cast<long long>(x));
        else if constexpr (std::is_same_v<T, rtl::Decimal>) return fromDecimal(x);
        else if constexpr (std::is_same_v<T, rtl::DateTime>)
          return Value(DateTime::fromParts(x.year, x.month, x.day, x.hour, x.minute, x.second + x.millisecond / 1000.0));
        else return Value(x);  // double, text, bool
      },
      v);
}

db::Variant toVariant(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return {};
    case Value::Kind::Bool:
      return v.asBool();
    case Value::Kind::Integer:
      return v.asInteger();
    case Value::Kind::Decimal:
      return rtl::Decimal::FromUnits(v.asDecimal()->units, v.asDecimal()->scale);
    case Value::Kind::Float:
      return v.asFloat();
    case Value::Kind::DateTime: {
      rtl::DateTime t;
      v.asDateTime().toParts(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
      return t;
    }
    default:
      return v.asText();
  }
}

std::vector<std::string> DataSetSource::fieldNames() const {
  std::vector<std::string> names;
  if (!dataSet_.Active()) return names;
  for (int i = 0; i < dataSet_.FieldCount(); ++i) names.push_back(dataSet_.Fields(i).FieldName());
  return names;
}

void DataSetSource::first() {
  if (dataSet_.Active()) dataSet_.First();
}

void DataSetSource::next() {
  if (dataSet_.Active()) dataSet_.Next();
}

bool DataSetSource::eof() const { return !dataSet_.Active() || dataSet_.IsEmpty() || dataSet_.Eof(); }

Value DataSetSource::value(const std::string& field) const {
  if (!dataSet_.Active()) return Value();
  db::Field* f = dataSet_.FindField(field);
  if (!f) throw Error("data source " + name_ + " has no field " + field);
  if (dataSet_.IsEmpty()) return Value();
  return fromVariant(f->Value());
}

std::unique_ptr<DataSource> DatabaseConnector::openQuery(const std::string& name, const std::string& sql,
                                                         const std::vector<QueryParameterValue>& parameters) {
  auto dataSet = std::make_unique<db::DataSet>(&database_);
  dataSet->SetName(name);
  if (transaction_) dataSet->SetTransaction(transaction_);
  dataSet->SetSelectSQL(sql);
  for (const auto& p : parameters)
    if (db::Param* param = dataSet->FindParam(p.name)) param->SetValue(toVariant(p.value));
  dataSet->Open();
  return std::make_unique<OwnedDataSetSource>(name, std::move(dataSet));
}

}  // namespace report
