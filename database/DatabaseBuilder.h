#pragma once

#include <stdexcept>
#include <string>

// Builds the business database (schema and, by default, the demo data of a
// small restaurant and shop) in a new embedded Firebird database file: UTF8,
// dialect 3, owner SYSDBA. The scripts are part of the program, so this
// works from any folder. Fails with DatabaseBuildError when the file exists
// already or a statement is refused; a half-built file is removed.
void BuildDatabase(const std::string& file, bool withDemoData = true);

// Builds the separate login database (table LOGINS) in a new file.
void BuildLoginDatabase(const std::string& file);

// A failed build; the text names the script, the line and the statement.
class DatabaseBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
