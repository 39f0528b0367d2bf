/*
 * Builds a database file in the temporary folder, attaches a session to it, and returns query rows
 * as maps keyed by upper-cased column name.
 */
#include "DemoDatabase.h"

#include "DatabaseBuilder.h"

#include <algorithm>
#include <cctype>

DemoDatabase::DemoDatabase(bool withDemoData) {
  std::string file = folder_.File("demo.fdb");
  BuildDatabase(file, withDemoData);
  session_ = std::make_unique<FirebirdSession>(FirebirdSession::Attach(file));
}

std::vector<DemoDatabase::Record> DemoDatabase::Select(const std::string& sql) {
  std::vector<std::string> names = session_->Columns(sql);
  for (std::string& name : names)
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::vector<Record> records;
  for (const FirebirdSession::Row& row : session_->Query(sql)) {
    Record record;
    // Names and values are paired by position. Of two columns with the same name, the later one
    // wins.
    for (size_t i = 0; i < names.size(); ++i) record[names[i]] = row[i];
    records.push_back(std::move(record));
  }
  return records;
}
