#include "DemoDatabase.h"

#include "DatabaseBuilder.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

DemoDatabase::DemoDatabase(bool withDemoData) {
  std::string file = folder_.File("demo.fdb");
  BuildDatabase(file, withDemoData);
  session_ = std::make_unique<FirebirdSession>(FirebirdSession::Attach(file));
}

std::vector<FirebirdSession::Value> DemoDatabase::Values(const BoundStatement& bound, const Params& params) const {
  std::map<std::string, FirebirdSession::Value> byName;
  for (const auto& [name, value] : params) byName[Upper(name)] = value;
  std::vector<FirebirdSession::Value> values;
  for (const std::string& name : bound.params) {
    auto found = byName.find(Upper(name));
    values.push_back(found == byName.end() ? std::nullopt : found->second);
  }
  return values;
}

std::vector<FirebirdSession::Row> DemoDatabase::Run(const FrontEndStatement& statement, const Params& params) {
  BoundStatement bound = Prepared(statement);
  return session_->Query(bound.sql, Values(bound, params));
}

std::vector<FirebirdSession::Row> DemoDatabase::Run(const std::string& statementName, const Params& params) {
  return Run(FindStatement(statementName), params);
}

void DemoDatabase::Execute(const std::string& statementName, const Params& params) {
  BoundStatement bound = Prepared(FindStatement(statementName));
  session_->Execute(bound.sql, Values(bound, params));
}

std::vector<FirebirdSession::Value> DemoDatabase::Column(const std::string& statementName,
                                                         const std::string& column, const Params& params) {
  BoundStatement bound = Prepared(FindStatement(statementName));
  std::vector<std::string> names = session_->Columns(bound.sql);
  auto at = std::find_if(names.begin(), names.end(),
                         [&](const std::string& n) { return Upper(n) == Upper(column); });
  if (at == names.end()) throw std::runtime_error(statementName + " has no column " + column);
  std::vector<FirebirdSession::Value> values;
  for (const FirebirdSession::Row& row : session_->Query(bound.sql, Values(bound, params)))
    values.push_back(row[static_cast<size_t>(at - names.begin())]);
  return values;
}

std::vector<DemoDatabase::Record> DemoDatabase::ToRecords(const std::string& sql,
                                                          const std::vector<FirebirdSession::Value>& values) {
  std::vector<std::string> names = session_->Columns(sql);
  for (size_t i = 0; i < names.size(); ++i) {
    names[i] = Upper(names[i]);
    for (size_t j = 0; j < i; ++j)
      if (names[j] == names[i]) names[i] += "1";
  }
  std::vector<Record> records;
  for (const FirebirdSession::Row& row : session_->Query(sql, values)) {
    Record record;
    for (size_t i = 0; i < names.size(); ++i) record[names[i]] = row[i];
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<DemoDatabase::Record> DemoDatabase::Records(const std::string& statementName, const Params& params) {
  BoundStatement bound = Prepared(FindStatement(statementName));
  return ToRecords(bound.sql, Values(bound, params));
}

std::vector<DemoDatabase::Record> DemoDatabase::Select(const std::string& sql) { return ToRecords(sql, {}); }
