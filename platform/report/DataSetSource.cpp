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

}  // namespace

Value fromVariant(const db::Variant& v) {
  return std::visit(
      [](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) return Value();
        else if constexpr (std::is_same_v<T, std::int64_t>) return Value(static_cast<long long>(x));
        else return Value(x);  // decimal, double, text, bool, date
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
      return *v.asDecimal();
    case Value::Kind::Float:
      return v.asFloat();
    case Value::Kind::DateTime:
      return v.asDateTime();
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
