#pragma once

#include "FirebirdSession.h"
#include "FrontEndStatements.h"
#include "TempFolder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A demo database built in a temporary folder for one test suite, and the
// front end's statements run on it with their parameters given by name.
class DemoDatabase {
public:
  explicit DemoDatabase(bool withDemoData = true);

  FirebirdSession& Session() { return *session_; }
  const TempFolder& Folder() const { return folder_; }

  using Params = std::map<std::string, FirebirdSession::Value>;  // names in any letter case
  // Runs a front-end statement with the given parameters (others NULL).
  std::vector<FirebirdSession::Row> Run(const FrontEndStatement& statement, const Params& params = {});
  std::vector<FirebirdSession::Row> Run(const std::string& statementName, const Params& params = {});
  // Runs and commits a writing front-end statement.
  void Execute(const std::string& statementName, const Params& params = {});
  // The values of one named column over all rows of a front-end statement.
  std::vector<FirebirdSession::Value> Column(const std::string& statementName, const std::string& column,
                                             const Params& params = {});
  // Rows by upper-cased column name; a repeated name gets "1" appended, as
  // the data layer names it.
  using Record = std::map<std::string, FirebirdSession::Value>;
  std::vector<Record> Records(const std::string& statementName, const Params& params = {});
  // The same for a plain statement without parameters.
  std::vector<Record> Select(const std::string& sql);

private:
  std::vector<Record> ToRecords(const std::string& sql, const std::vector<FirebirdSession::Value>& values);
  std::vector<FirebirdSession::Value> Values(const BoundStatement& bound, const Params& params) const;

  TempFolder folder_;
  std::unique_ptr<FirebirdSession> session_;
};
