#pragma once

#include "FirebirdSession.h"
#include "TempFolder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A demo database built in a temporary folder for one test suite.
class DemoDatabase {
 public:
  explicit DemoDatabase(bool withDemoData = true);

  FirebirdSession& Session() { return *session_; }
  const TempFolder& Folder() const { return folder_; }

  // Rows by upper-cased column name.
  using Record = std::map<std::string, FirebirdSession::Value>;
  std::vector<Record> Select(const std::string& sql);

 private:
  TempFolder folder_;
  std::unique_ptr<FirebirdSession> session_;
};
