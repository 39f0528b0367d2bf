/*
 * Sets up throwaway databases and main modules for tests that work on bills. DemoDatabase builds a
 * database file in a folder of its own, and NewModule connects a module to such a file.
 * SignInAndCheckShift, OpenTableSeat and AddLine then act through the module in that order, while
 * InsertBill and InsertLine write rows directly by SQL. A failed ASSERT in a helper returns from
 * that helper only, so the calling test goes on unless it checks for the failure.
 */
#include "BillTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <unistd.h>

#include "DatabaseBuilder.h"
#include "appcore/DataSetHelpers.h"

namespace billtest {

namespace {

// The process ID keeps parallel test processes apart and the atomic counter keeps databases within
// one process apart: process 4210 gets billcore-4210-0, then billcore-4210-1.
std::string NewFolder() {
  static std::atomic<int> counter{0};
  const auto path = std::filesystem::temp_directory_path() /
                    ("billcore-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path);
  return path.string();
}

}  // namespace

// The file path is built from folder_, so folder_ must be declared before file_ in the class:
// members are initialised in order of declaration.
DemoDatabase::DemoDatabase() : folder_(NewFolder()), file_(folder_ + "/business.fdb") {
  BuildDatabase(file_, true);
  db_.SetDatabaseName(file_);
  db_.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
  db_.Open();
  tr_.SetDatabase(&db_);
  tr_.UseReadCommittedPreset();
}

DemoDatabase::~DemoDatabase() {
  // Closed before the folder is removed, so the file is no longer in use. The error_code overload
  // reports a failed removal without throwing from the destructor.
  db_.Close();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void DemoDatabase::Exec(const std::string& sql) {
  db::Query q(&db_, &tr_);
  q.SetSQL(sql);
  q.ExecQuery();
  // Committed at once, so that a module reading over its own connection can see the change.
  tr_.Commit();
}

db::Variant DemoDatabase::Value(const std::string& sql) {
  db::Variant v = db::QueryValue(db_, tr_, sql);
  // The value is already held in v; the commit keeps a read from leaving its transaction open
  // between calls.
  if (tr_.Active()) tr_.Commit();
  return v;
}

std::unique_ptr<TUniMainModule> NewModule(const std::string& file, int lang) {
  auto m = std::make_unique<TUniMainModule>();
  m->POSSetting = std::make_unique<TPOSSetting>();
  m->POSSetting->CurrentLang = lang;
  m->POSSetting->CurrentPOS = "kassa 1";
  m->POSSetting->CurrrentDepot = 1;
  m->webdatabase.SetDatabaseName(file);
  m->webdatabase.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
  m->IsConnected();  // as the session start does
  return m;
}

void SignInAndCheckShift(TUniMainModule& m, const std::string& password) {
  std::string message;
  ASSERT_TRUE(m.LoginCheck(password, message)) << message;
  // Reached only after a successful login, because ASSERT_TRUE returns from the helper otherwise.
  ASSERT_EQ(db::ToInt64(m.CheckCashJornal("IDCLOSE")), 0);
}

void OpenTableSeat(TUniMainModule& m, int table, int seat) {
  ASSERT_TRUE(m.OpenBill(TUniMainModule::BillOfTableSeat, table, seat)) << "table " << table << " seat " << seat;
}

void AddLine(TUniMainModule& m, int item, const std::string& factor, const std::string& box, const std::string& price) {
  db::Query find(&m.webdatabase, &m.TrRead);
  find.SetSQL(
      "select c.idkey as idcommodity, c.saleprices, c.idcolor, c.lockdiscount from commodity c where c.idkey = :k");
  find.ParamByName("k").SetAsInteger(item);
  find.ExecQuery();
  ASSERT_FALSE(find.Eof()) << "no item " << item;
  m.DocInside.Append();
  m.DocInside.FieldByName("IDCOMMODITY").SetAsInteger(item);
  // An empty price means the catalogue's price, while "12.50" replaces it. SALEPRICE and
  // SALEPRICEEXPECT both get the chosen value, so the line starts with the two equal.
  const db::Variant salePrice =
      price.empty() ? find.FieldByName("saleprices").Value() : db::Variant{rtl::Decimal::FromString(price)};
  m.DocInside.FieldByName("SALEPRICE").SetValue(salePrice);
  m.DocInside.FieldByName("SALEPRICEEXPECT").SetValue(salePrice);
  m.DocInside.FieldByName("IDCOLOR").SetValue(find.FieldByName("idcolor").Value());
  m.DocInside.FieldByName("LOCKDISCOUNT").SetValue(find.FieldByName("lockdiscount").Value());
  // Passed as text and parsed as decimals, so 0.1 stays exactly 0.1.
  m.DocInside.FieldByName("QUANTITYFACTOR").SetValue(db::Variant{rtl::Decimal::FromString(factor)});
  m.DocInside.FieldByName("QUANTITYBOX").SetValue(db::Variant{rtl::Decimal::FromString(box)});
  m.DocInside.FieldByName("ISGO").SetAsInteger(0);
  m.DocInside.FieldByName("XF_PRINT").SetAsInteger(0);
  m.DocInside.FieldByName("IDSCHEME").SetAsInteger(0);
  // The query stays open until the last catalogue field has been copied from its current row.
  find.Close();
  m.DocInside.Post();
}

void InsertBill(DemoDatabase& d, const BillRow& b) {
  // Bills of no table get a seat of their own: a seat has one open bill.
  const int seat = b.table == 0 ? b.key : b.seat;
  // The text fields of BillRow go into the statement as they are, so each must be a valid SQL
  // expression: a string with its own quotes, a number or null. Bill 7 with table 0 is stored with
  // seat 7 and, like other bills, as its own parent.
  d.Exec(
      "insert into invoice03 (idkey, idparent, idparam, idcompany, iddate, idcurrency, rateamount, username,"
      " iddepot, invoicediscount, iddiscountcard, idcashjornal, saleamount, amountsale1, amountavans2, idsave,"
      " idclass, xf_table, xf_chair) values (" +
      std::to_string(b.key) + ", " + std::to_string(b.key) + ", 0, 1, " + b.date + ", 'UAH', 1, " + b.username +
      ", 1, " + b.discount + ", " + b.card + ", 2, " + b.saleamount + ", 0, " + b.amountavans2 + ", " +
      std::to_string(b.idsave) + ", 1, " + std::to_string(b.table) + ", " + std::to_string(seat) + ")");
}

// One price fills saleprice, salepriceexpect and salepricedoc with a discount of 0, and the
// quantity is stored with a box of 1, so "2" gives factor 2, box 1 and quantity 2.
void InsertLine(DemoDatabase& d, const LineRow& l) {
  d.Exec(
      "insert into dealership03 (idkey, idinvoice03, idparent, idcommodity, idscheme, saleprice, quantityfactor,"
      " quantitybox, quantity, salepriceexpect, salepricediscount, salepricedoc, isgo, xf_print, ccol2) values (" +
      std::to_string(l.key) + ", " + std::to_string(l.bill) + ", " + std::to_string(l.key) + ", " +
      std::to_string(l.item) + ", 0, " + l.expect + ", " + l.quantity + ", 1, " + l.quantity + ", " + l.expect +
      ", 0, " + l.expect + ", " + std::to_string(l.isgo) + ", 0, " + l.ccol2 + ")");
}

}  // namespace billtest
