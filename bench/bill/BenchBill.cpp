// Adds 100 lines to one bill through DocInside, each post with its line
// arithmetic, discount statement, two total statements, reload of the lines,
// refresh of the menu row and the header, and the bill lock around every
// write. The baselines issue the same statements bare through db::Query on
// other bills of the same database in the same run: once with the lock
// statements at the same points, once the business statements alone.
// Prints milliseconds per line and the ratios (goal: at most 1.5 against the
// same statements).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>
#include <unistd.h>

#include "DatabaseBuilder.h"
#include "appcore/DataSetHelpers.h"
#include "appcore/MainModule.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/SignedInModule.h"

namespace {

constexpr int kLines = 100;
constexpr int kItem = 1020;  // an ordinary item at 75.00

using bench::Clock;
using bench::Ms;

void OpenBill(TUniMainModule& m, int table, int seat) {
  m.CheckLockBill(TUniMainModule::BillOfTableSeat, table, seat);
  if (!m.OpenBill(TUniMainModule::BillOfTableSeat, table, seat)) throw std::runtime_error("the bill did not open");
  m.xf_menu.ParamByName("cashplace").SetAsString("KASSA 1");
  m.xf_menu.ParamByName("IDKey").SetAsInteger(-1);
  m.xf_menu.ParamByName("IDViewType").SetAsInteger(2);
  m.xf_menu.Open();
  m.xf_menu.Locate("IDKEY", db::Variant{std::int64_t{kItem}});
}

// One line through the data module; its time in milliseconds.
double ThroughTheDataModule(TUniMainModule& m) {
  const auto start = Clock::now();
  {
    db::DataSet& d = m.DocInside;
    d.Append();
    CopyFieldValues(m.xf_menu, d, "IDKEY", false);
    d.FieldByName("SALEPRICEEXPECT").SetValue(m.xf_menu.FieldByName("SALEPRICE").Value());
    d.FieldByName("ISGO").SetAsInteger(0);
    d.FieldByName("XF_PRINT").SetAsInteger(0);
    d.FieldByName("IDSCHEME").SetAsInteger(0);
    d.Post();
  }
  return Ms(Clock::now() - start);
}

// The same statements as one post of a line runs, without the data sets.
// With `withLock`, also the bill lock's statements at the same points: the
// lock released before every write transaction and taken after it.
struct Bare {
  Bare(TUniMainModule& m, int bill, int seat, bool withLock) : m(m), bill(bill), seat(seat), withLock(withLock) {
    for (db::Transaction* t : {&tr, &read}) {
      t->SetDatabase(&m.webdatabase);
      t->UseReadCommittedPreset();
    }
    lockTr.SetDatabase(&m.webdatabase);
    lockTr.Params() = {"read_committed", "rec_version", "nowait"};
    insert.SetSQL(m.DocInside.InsertSQL());
    lineRefresh.SetSQL(m.DocInside.RefreshSQL());
    discount.SetSQL(m.ApplyDiscount.SQL());
    lines.SetSQL(m.DocInside.SelectSQL());
    total.SetSQL(
        "update invoice03 i set i.saleamount = (select sum(d.salepricedoc * d.quantity) from dealership03 d"
        " where d.idinvoice03 = i.idkey and d.isgo <> 2) where i.idkey = :idkey");
    header.SetSQL(m.Doctitle.RefreshSQL());
    menuRow.SetSQL(bench::WithMacroDefaults(m.xf_menu.RefreshSQL()));
    lock.SetSQL(m.LockDocument.SQL());
  }

  void Run(db::Query& q, db::Transaction& t) {
    q.SetDatabase(&m.webdatabase);
    q.SetTransaction(&t);
    q.ExecQuery();
    while (q.Open() && !q.Eof()) q.Next();  // fetch every row, as the data sets do
  }
  void Release() {
    if (withLock && lockTr.Active()) lockTr.Rollback();
  }
  void Lock() {
    if (!withLock) return;
    lock.ParamByName("IDKey").SetAsInteger(bill);
    Run(lock, lockTr);
  }
  void Commit() {
    tr.Commit();
    Lock();
  }

  void Header() {
    header.ParamByName("old_idkey").SetAsInteger(bill);
    header.ParamByName("idcashjornal").SetAsInteger(2);
    header.ParamByName("xf_table").SetAsInteger(103);
    header.ParamByName("xf_chair").SetAsInteger(seat);
    header.ParamByName("idlang").SetAsInteger(1);
    Run(header, read);
  }
  void Total() {
    Release();
    total.ParamByName("idkey").SetAsInteger(bill);
    Run(total, tr);
    tr.Commit();
    Header();
    Lock();
  }

  // One line with the bare statements; its time in milliseconds.
  double Line() {
    const auto start = Clock::now();
    const std::int64_t key = m.webdatabase.GenId("DOCUMENTGEN");
    for (int p = 0; p < insert.Params().Count(); ++p) insert.Params()[p].Clear();
    insert.ParamByName("IDKEY").SetAsInt64(key);
    insert.ParamByName("IDINVOICE03").SetAsInteger(bill);
    insert.ParamByName("IDCOMMODITY").SetAsInteger(kItem);
    insert.ParamByName("SALEPRICE").SetAsInteger(75);
    insert.ParamByName("SALEPRICEEXPECT").SetAsInteger(75);
    insert.ParamByName("SALEPRICEDISCOUNT").SetAsInteger(0);
    insert.ParamByName("SALEPRICEDOC").SetAsDecimal(rtl::Round2(rtl::Decimal(75) - rtl::Decimal::Divide(0, 100, 2)));
    insert.ParamByName("QUANTITYFACTOR").SetAsInteger(1);
    insert.ParamByName("QUANTITYBOX").SetAsInteger(1);
    insert.ParamByName("QUANTITY").SetAsDecimal(rtl::Decimal::Divide(1, 1, 3));
    insert.ParamByName("ISGO").SetAsInteger(0);
    insert.ParamByName("XF_PRINT").SetAsInteger(0);
    insert.ParamByName("IDSCHEME").SetAsInteger(0);
    Release();
    Run(insert, tr);
    lineRefresh.ParamByName("old_idkey").SetAsInt64(key);
    Run(lineRefresh, tr);
    Commit();

    discount.ParamByName("idcard").SetAsInteger(0);
    discount.ParamByName("IDInvoice").SetAsInteger(bill);
    discount.ParamByName("ScriptDiscount").SetAsInteger(0);
    Release();
    Run(discount, tr);
    Commit();
    lines.ParamByName("IDKey").SetAsInteger(bill);
    Run(lines, read);
    Total();
    Total();
    menuRow.ParamByName("old_idkey").SetAsInteger(kItem);
    menuRow.ParamByName("idinvoice").SetAsInteger(bill);
    Run(menuRow, read);
    Header();
    return Ms(Clock::now() - start);
  }

  TUniMainModule& m;
  int bill, seat;
  bool withLock;
  db::Transaction tr, read, lockTr;
  db::Query insert, lineRefresh, discount, lines, total, header, menuRow, lock;
};
}  // namespace

int main() {
  const auto folder = std::filesystem::temp_directory_path() / ("bench-bill-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "business.fdb").string();
  int rc = 0;
  try {
    BuildDatabase(file, true);
    auto module = bench::SignedInModule(file);
    OpenBill(*module, 103, 1);
    // The bare bills: created the same way, then used without the data sets.
    auto other = bench::SignedInModule(file);
    OpenBill(*other, 103, 2);
    const int lockedBill = other->Doctitle.FieldByName("IDKEY").AsInteger();
    OpenBill(*other, 103, 3);
    const int plainBill = other->Doctitle.FieldByName("IDKEY").AsInteger();
    other->Doctitle.Close();

    // The three take turns line by line, so that a slower moment of the disk
    // (every commit is written through) falls on all alike.
    Bare locked(*other, lockedBill, 2, true), plain(*other, plainBill, 3, false);
    std::vector<double> moduleTimes, lockedTimes, plainTimes;
    for (int i = 0; i < kLines; ++i) {
      moduleTimes.push_back(ThroughTheDataModule(*module));
      lockedTimes.push_back(locked.Line());
      plainTimes.push_back(plain.Line());
    }
    const auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
    const auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    const double moduleMs = sum(moduleTimes), lockedMs = sum(lockedTimes), plainMs = sum(plainTimes);

    std::printf("bench_bill: %d lines posted to one bill (embedded Firebird, demo database, forced writes)\n", kLines);
    std::printf("  through DocInside (events, discount, totals, refreshes, lock): %8.3f ms/line (median %.3f)\n",
                moduleMs / kLines, median(moduleTimes));
    std::printf("  same statements bare, lock statements included:              %8.3f ms/line (median %.3f)\n",
                lockedMs / kLines, median(lockedTimes));
    std::printf("  same business statements bare, without the lock:             %8.3f ms/line (median %.3f)\n",
                plainMs / kLines, median(plainTimes));
    std::printf("  ratio data module / bare with lock statements: %.2f (goal: at most 1.5)\n", moduleMs / lockedMs);
    std::printf("  ratio data module / bare business statements:   %.2f\n", moduleMs / plainMs);
    std::printf(
        "  bill totals: %s, %s, %s\n", module->Doctitle.FieldByName("SALEAMOUNT").AsString().c_str(),
        db::ToString(db::QueryValue(other->webdatabase, other->TrRead,
                                    "select saleamount from invoice03 where idkey = " + std::to_string(lockedBill)))
            .c_str(),
        db::ToString(db::QueryValue(other->webdatabase, other->TrRead,
                                    "select saleamount from invoice03 where idkey = " + std::to_string(plainBill)))
            .c_str());
    module.reset();
    other.reset();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_bill: %s\n", e.what());
    rc = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return rc;
}
