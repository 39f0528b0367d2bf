#pragma once

#include <string_view>

// The database scripts of database/sql, compiled into the program
// (the source is generated from the .sql files at build time).
namespace embedded_sql {
extern const std::string_view kSchema;  // schema.sql
extern const std::string_view kDemo;    // demo.sql
extern const std::string_view kLogin;   // login.sql
}  // namespace embedded_sql
