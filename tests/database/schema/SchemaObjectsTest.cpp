// Every database object that the front end's statements name exists in a
// freshly built database, and every one of its statements prepares there.
#include "DatabaseBuilder.h"
#include "DemoDatabase.h"
#include "FrontEndStatements.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The tests only read the system tables or prepare statements, so they can share one database.
class SchemaObjects : public testing::Test {
protected:
  static void SetUpTestSuite() { db_ = new DemoDatabase(false); }
  static void TearDownTestSuite() { delete db_; db_ = nullptr; }

  // The queries trim the names because Firebird's system tables may pad them with blanks, and a
  // padded name would not equal the wanted one.
  static std::set<std::string> Names(const std::string& sql) {
    std::set<std::string> names;
    for (const auto& row : db_->Session().Query(sql)) names.insert(*row[0]);
    return names;
  }
  // Reports every missing name instead of stopping at the first. Objects beyond the wanted ones
  // don't fail the test.
  static void ExpectAll(const std::set<std::string>& present, std::initializer_list<const char*> wanted) {
    for (const char* name : wanted) EXPECT_TRUE(present.count(name)) << name << " is missing";
  }

  static DemoDatabase* db_;
};
DemoDatabase* SchemaObjects::db_ = nullptr;

TEST_F(SchemaObjects, TablesExist) {
  ExpectAll(Names("select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0"),
            {"USERPRIVILAGE", "CASHJORNAL", "DEPOT", "INVOICE03", "INVOICE03_PAY", "DEALERSHIP03", "XF_TABLES",
             "XF_MENU_POS", "XF_RESERVATION", "XF_COMMON_PIC", "COMMODITY", "COMMODITYTREE", "XF_MENU_EXCEPT",
             "XF_MENU_SCHEDULE", "CUSTOMER", "DISCOUNTCARD", "COMPANY", "MEDIATOR", "XF_BONUS",
             "DISCOUNT_EXCEPTION", "XF_DEPOT_TERM", "INVOICE15", "INVENTORY", "INVENTORYDATA", "INVOICE04",
             "DEALERSHIP04", "INVOICE05", "DEALERSHIP05", "INVOICE01", "DEALERSHIP01", "SUPPLIER",
             "REMAINDER_QUICK", "COMMODITY_BARCODE", "CURRENCY", "CURRENCYRATE"});
}

TEST_F(SchemaObjects, ProceduresExist) {
  ExpectAll(Names("select trim(rdb$procedure_name) from rdb$procedures"),
            {"SP_GETALLCHILD", "SP_QUICK_REMAINDER", "SP_GET_RATE_FULL"});
}

TEST_F(SchemaObjects, GeneratorsExist) {
  ExpectAll(Names("select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0"),
            {"DOCUMENTGEN", "GLOBALGEN"});
}

// Firebird creates a domain named RDB$ and a number for each column declared without one; the
// filter leaves these out.
TEST_F(SchemaObjects, DomainsExist) {
  ExpectAll(Names("select trim(rdb$field_name) from rdb$fields where rdb$field_name not starting with 'RDB$'"),
            {"PD_TEXTSHORT", "PD_TEXT", "PD_INT", "PD_INTN", "PD_SMALLINT", "PD_TEXTMIDLE", "PD_IMGBLOB",
             "PD_AMOUNT"});
}

TEST_F(SchemaObjects, ExceptionExists) {
  ExpectAll(Names("select trim(rdb$exception_name) from rdb$exceptions"), {"LMB_ERROR"});
}

// Money and quantities are exact: no floating-point column in the business tables.
TEST_F(SchemaObjects, NoFloatingPointColumns) {
  // A column's type is stored with its domain, hence the join through rdb$field_source. Types 10
  // and 27 are Firebird's FLOAT and DOUBLE PRECISION.
  auto rows = db_->Session().Query(
      "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) from rdb$relation_fields rf "
      "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
      "where coalesce(rf.rdb$system_flag, 0) = 0 and f.rdb$field_type in (10, 27)");
  for (const auto& row : rows) ADD_FAILURE() << *row[0] << " is floating point";
}

TEST_F(SchemaObjects, EveryFrontEndStatementPrepares) {
  // Declared before the session, so it is destroyed after it and the database file isn't dropped
  // under an open connection.
  TempFolder loginFolder;
  BuildLoginDatabase(loginFolder.File("login.fdb"));
  FirebirdSession login = FirebirdSession::Attach(loginFolder.File("login.fdb"));
  for (const FrontEndStatement& statement : FrontEndStatements()) {
    BoundStatement bound = Prepared(statement);
    FirebirdSession& session = statement.loginDatabase ? login : db_->Session();
    // The error is caught inside the loop, so one run lists every statement that fails, with its
    // bound text. Preparing makes the server check syntax, tables and columns without running
    // anything, so even inserts and deletes leave the data unchanged.
    try {
      session.Prepare(bound.sql);
    } catch (const FirebirdError& e) {
      ADD_FAILURE() << statement.name << " does not prepare:\n" << e.what() << "\n" << bound.sql;
    }
  }
}

}  // namespace
