// The item search of the stock screens over 100,000 goods, each with stock
// rows in the terminal's depot (every tenth with an extra barcode), through
// the session data module's search data sets as the search frame and the
// receipt screen open them: by item code, main barcode, extra barcode and a
// name fragment, for an inventory count (items without stock too), a
// transfer (stock only) and a goods receipt.
// Baselines from the same run: the bare `containing` scan of the goods table
// for the name fragment, and the statements as they were before (stock
// procedure over the whole depot, second pass over every item).
// Prints the median milliseconds of each; goals: code and barcodes at most
// 5 ms, the name fragment at most 1.2 times the bare scan (last line).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "DatabaseBuilder.h"
#include "ReferenceItemSearch.h"
#include "appcore/DataSetHelpers.h"
#include "appcore/MainModule.h"
#include "appcore/SearchCondition.h"

namespace {

constexpr int kGoods = 100000;
constexpr int kRounds = 9;

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(int rounds, const std::function<void()>& f) {
  f();  // warms the page cache and the statement cache
  std::vector<double> t;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    f();
    t.push_back(Ms(Clock::now() - start));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Goods 100000..199999: code = key, a 13-digit barcode, a name with "кола"
// in every thousandth; one stock row each (two for every seventh, with
// another colour); an extra barcode for every tenth.
const char* const kFill = R"(execute block as
declare i integer = 0;
begin
  while (i < 100000) do begin
    insert into COMMODITY (IDKEY, IDCOMMODITYTREE, IDCLASS, CODE1, BARCODE, TEXT, IDMEASURE, IDCURRENCY,
                           DELIVERYPRICE, SALEPRICES)
      values (100000 + :i, 51, 0, 100000 + :i, 4800000000000 + :i * 7,
              'Товар ' || :i || iif(mod(:i, 1000) = 7, ' кола', ''), 'шт', 'UAH', 10, 15);
    if (mod(:i, 10) = 0) then
      insert into COMMODITY_BARCODE (IDKEY, IDCOMMODITY, BARCODE) values (500000 + :i, 100000 + :i, 2200000000000 + :i);
    insert into REMAINDER_QUICK (IDKEY, IDCOMPANY, IDDEPOT, IDCOMMODITY, IDDATE, QUANTITY_REM, COSTPRICE, SALEPRICE,
                                 IDCOLOR, BARCODE)
      values (1000000 + :i, 1, 1, 100000 + :i, current_date - 2, 5, 10, 15, 0, 4800000000000 + :i * 7);
    if (mod(:i, 7) = 0) then
      insert into REMAINDER_QUICK (IDKEY, IDCOMPANY, IDDEPOT, IDCOMMODITY, IDDATE, QUANTITY_REM, COSTPRICE,
                                   SALEPRICE, IDCOLOR, BARCODE)
        values (2000000 + :i, 1, 1, 100000 + :i, current_date - 1, 2, 11, 15, 3, 4800000000000 + :i * 7);
    i = i + 1;
  end
end)";

void Exec(TUniMainModule& m, const std::string& sql) {
  db::Transaction tr;
  tr.SetDatabase(&m.webdatabase);
  db::Query q;
  q.SetDatabase(&m.webdatabase);
  q.SetTransaction(&tr);
  q.SetSQL(sql);
  q.ExecQuery();
  tr.Commit();
}

struct Search {
  TUniMainModule& m;
  db::DataSet& before;  // the statements as they were

  // The stock search as the search frame opens it; `current` false runs the
  // statements as they were. Returns the number of hits.
  int InDepot(const std::string& text, bool stockOnly, bool current = true) {
    db::DataSet& s = current ? m.ItemsSearch_Inv : before;
    CloseDataSetList({&s});
    s.SetMacro("SearchMacro", MakeSearchCondition(text));
    if (current) s.SetMacro("SearchItems", MakeSearchItems(text));
    s.ParamByName("IDDate").SetAsDateTime(rtl::DateTime::Now().DateOnly());
    s.ParamByName("IDDepot").SetAsInteger(1);
    if (!current) s.ParamByName("IDScheme").SetAsInteger(67);
    s.SetMacro("EmptyRem", stockOnly ? " and 1=0" : "");
    if (!ReopenDataSetList({&s})) throw std::runtime_error("the search did not open");
    return s.RecordCount();
  }

  int Receipt(const std::string& text) {
    db::DataSet& s = m.ItemsSearch_Inv01;
    CloseDataSetList({&s});
    s.SetMacro("SearchMacro", MakeSearchCondition(text));
    s.SetMacro("SearchItems", MakeSearchItems(text));
    s.ParamByName("IDDate").SetAsDateTime(rtl::DateTime::Now().DateOnly());
    s.ParamByName("IDCompany").SetAsInteger(1);
    s.ParamByName("IDCurrency").SetAsString("UAH");
    if (!ReopenDataSetList({&s})) throw std::runtime_error("the receipt search did not open");
    return s.RecordCount();
  }
};

// The goods whose name contains the fragment, every row fetched: what the
// name search cannot do with less.
int BareScan(TUniMainModule& m, const std::string& fragment) {
  db::Query q;
  q.SetDatabase(&m.webdatabase);
  q.SetTransaction(&m.TrRead);
  q.SetSQL("select A.IDKEY, A.TEXT from COMMODITY A where A.TEXT containing " + QuoteText(fragment, '\''));
  q.ExecQuery();
  int rows = 0;
  for (; q.Open() && !q.Eof(); q.Next()) ++rows;
  q.Close();
  return rows;
}

}  // namespace

int main() {
  const auto folder = std::filesystem::temp_directory_path() / ("bench-search-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "search.fdb").string();
  int status = 0;
  try {
    BuildDatabase(file, true);
    TUniMainModule m;
    m.POSSetting = std::make_unique<TPOSSetting>();
    m.POSSetting->CurrentLang = 1;
    m.POSSetting->CurrentPOS = "kassa 1";
    m.POSSetting->CurrrentDepot = 1;
    m.webdatabase.SetDatabaseName(file);
    m.webdatabase.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
    m.IsConnected();
    std::printf("filling %d goods with stock rows...\n", kGoods);
    std::fflush(stdout);
    Exec(m, kFill);

    db::DataSet before;
    before.SetDatabase(&m.webdatabase);
    before.SetTransaction(&m.TrRead);
    before.SetBigIntAsDecimal(true);
    before.SetSelectSQL(itemsearch::kReferenceInDepot);
    Search search{m, before};

    struct Case {
      const char* what;
      std::string text;
      bool stockOnly;
    };
    const Case keyed[] = {
        {"code, transfer", "150123", true},
        {"code, inventory", "150123", false},
        {"main barcode, transfer", std::to_string(4800000000000LL + 50123 * 7), true},
        {"extra barcode, inventory", "2200000050120", false},
        {"weight barcode, inventory", "2900042012345", false},
    };
    const std::string fragment = "кола";
    const double bare = Median(kRounds, [&] { BareScan(m, fragment); });
    std::printf("bare containing scan of %d goods for '%s': %.2f ms (%d rows)\n", kGoods, fragment.c_str(), bare,
                BareScan(m, fragment));

    double worstKeyed = 0;
    for (const Case& c : keyed) {
      const double now = Median(kRounds, [&] { search.InDepot(c.text, c.stockOnly); });
      const double was = Median(3, [&] { search.InDepot(c.text, c.stockOnly, false); });
      std::printf("%-28s %7.2f ms, %d hits (before: %.2f ms, %d hits; goal <= 5 ms)\n", c.what, now,
                  search.InDepot(c.text, c.stockOnly), was, search.InDepot(c.text, c.stockOnly, false));
      worstKeyed = std::max(worstKeyed, now);
    }
    const double receiptCode = Median(kRounds, [&] { search.Receipt("150123"); });
    std::printf("%-28s %7.2f ms, %d hits (goal <= 5 ms)\n", "code, goods receipt", receiptCode,
                search.Receipt("150123"));
    worstKeyed = std::max(worstKeyed, receiptCode);

    double worstName = 0;
    for (bool stockOnly : {true, false}) {
      const double now = Median(kRounds, [&] { search.InDepot(fragment, stockOnly); });
      const double was = Median(3, [&] { search.InDepot(fragment, stockOnly, false); });
      std::printf("name, %-22s %7.2f ms, %d hits, %.2fx the bare scan (before: %.2f ms, %.2fx)\n",
                  stockOnly ? "transfer" : "inventory", now, search.InDepot(fragment, stockOnly), now / bare, was,
                  was / bare);
      worstName = std::max(worstName, now);
    }
    const double receiptName = Median(kRounds, [&] { search.Receipt(fragment); });
    std::printf("name, %-22s %7.2f ms, %d hits, %.2fx the bare scan\n", "goods receipt", receiptName,
                search.Receipt(fragment), receiptName / bare);
    worstName = std::max(worstName, receiptName);

    std::printf("slowest code or barcode search: %.2f ms (goal <= 5 ms)\n", worstKeyed);
    std::printf("ratio slowest name search / bare containing scan: %.2f (goal <= 1.2)\n", worstName / bare);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_search: %s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(folder);
  return status;
}
