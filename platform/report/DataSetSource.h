#pragma once
// The application's data sets as report data sources, and the connector that
// runs a template's own queries on the session's connection.
#include <memory>
#include <string>

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/report/DataSource.h"
#include "platform/report/QueryConnector.h"

namespace report {

Value FromVariant(const db::Variant& v);
db::Variant ToVariant(const Value& v);

// Shows a data set to templates under `name`. The data set stays open after
// a report and keeps exact decimals; a closed data set reads as empty.
class DataSetSource : public DataSource {
 public:
  DataSetSource(std::string name, db::DataSet& dataSet) : name_(std::move(name)), dataSet_(dataSet) {}

  std::string Name() const override { return name_; }
  std::vector<std::string> FieldNames() const override;
  void First() override;
  void Next() override;
  bool Eof() const override;
  Value FieldValue(const std::string& field) const override;

  db::DataSet& DataSet() const { return dataSet_; }

 private:
  std::string name_;
  db::DataSet& dataSet_;
};

// Runs a template's queries on `database`, reading in `readTransaction`
// (the database's default transaction when null). Database errors reach the
// caller as db::Error.
class DatabaseConnector : public QueryConnector {
 public:
  explicit DatabaseConnector(db::Database& database, db::Transaction* readTransaction = nullptr)
      : database_(database), transaction_(readTransaction) {}

  std::unique_ptr<DataSource> OpenQuery(const std::string& name, const std::string& sql,
                                        const std::vector<QueryParameterValue>& parameters) override;

 private:
  db::Database& database_;
  db::Transaction* transaction_;
};

}  // namespace report
