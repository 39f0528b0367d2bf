// What the restaurant data core's tests share: a business database with the
// demo data built in a temporary folder, data modules attached to it without
// a browser session, and a connection of the test's own for arranging and
// checking rows.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "appcore/MainModule.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace rtl {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.ToString(); }
}  // namespace rtl

namespace billtest {

// A fresh database built from database/ with the demo data; removed with its
// folder when the object goes.
class DemoDatabase {
 public:
  DemoDatabase();
  ~DemoDatabase();
  DemoDatabase(const DemoDatabase&) = delete;
  DemoDatabase& operator=(const DemoDatabase&) = delete;
  const std::string& File() const { return file_; }

  // Runs one statement in a transaction of its own and commits.
  void Exec(const std::string& sql);
  // The first column of the first row; null without rows.
  db::Variant Value(const std::string& sql);
  std::int64_t Int(const std::string& sql) { return db::ToInt64(Value(sql)); }
  rtl::Decimal Dec(const std::string& sql) { return db::ToDecimal(Value(sql)); }

 private:
  std::string folder_, file_;
  db::Database db_;
  db::Transaction tr_;
};

// A data module as a session on the demo terminal "kassa 1" (depot 1) has
// it, attached to `file`, without a browser session.
std::unique_ptr<TUniMainModule> NewModule(const std::string& file, int lang = 1);

// Signs the module in (the demo waiter's password unless given) and runs the
// shift check; fails the test when either does not succeed.
void SignInAndCheckShift(TUniMainModule& m, const std::string& password = "2222");

// Opens the bill of a table and seat the way the order screen does (header
// and lines of the current shift); fails the test when it cannot.
void OpenTableSeat(TUniMainModule& m, int table, int seat);

// Appends a line of a menu item to the open bill and posts it; `price`
// replaces the item's price when given.
void AddLine(TUniMainModule& m, int item, const std::string& factor = "1", const std::string& box = "1",
             const std::string& price = "");

// Arranges a bill row of the demo shift (2) and lines of it with plain SQL.
struct BillRow {
  int key, table = 0, seat = 0;
  int idsave = 0;
  std::string card = "null", discount = "0", saleamount = "0", amountavans2 = "null", date = "current_date";
  std::string username = "'Андрій Мельник'";
};
void InsertBill(DemoDatabase& d, const BillRow& b);
struct LineRow {
  int key, bill, item;
  std::string expect = "100", quantity = "1";
  int isgo = 0;
  std::string ccol2 = "null";
};
void InsertLine(DemoDatabase& d, const LineRow& l);

}  // namespace billtest
