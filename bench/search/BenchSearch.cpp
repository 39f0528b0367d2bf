// The item search of the stock screens over 100,000 goods, each with stock
// rows in the terminal's depot (every tenth with an extra barcode), through
// the session data module's search data sets as the search frame and the
// receipt screen open them: by item code, main barcode, extra barcode, weight
// barcode and a name fragment, for an inventory count (items without stock
// too), a transfer (stock only) and a goods receipt.
// Baseline from the same run, on the same database: each search through the
// plain statements (ReferenceItemSearch.h: the stock procedure joined to
// every item, a second pass over every item for those without stock).
// Prints the median milliseconds of each and its ratio to the plain
// statement; goal: no search slower than 1.2 times it (last line).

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
#include "bench/support/BenchSupport.h"

namespace {

constexpr int kGoods = 100000;
constexpr int kRounds = 9;

using bench::Clock;
using bench::Ms;

// Median milliseconds of each task, the tasks taking turns in every round so
// that they share whatever else the machine does.
std::vector<double> Medians(int rounds, const std::vector<std::function<void()>>& tasks) {
  for (const auto& f : tasks) f();  // warms the page cache and the statement cache
  std::vector<std::vector<double>> times(tasks.size());
  for (int i = 0; i < rounds; ++i)
    for (std::size_t t = 0; t < tasks.size(); ++t) {
      const auto start = Clock::now();
      tasks[t]();
      times[t].push_back(Ms(Clock::now() - start));
    }
  std::vector<double> medians;
  for (auto& t : times) {
    std::sort(t.begin(), t.end());
    medians.push_back(t[t.size() / 2]);
  }
  return medians;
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
  db::DataSet &before, &receiptBefore;  // the statements as they were

  // The stock search as the search frame opens it; `current` false runs the
  // statements as they were. Returns the number of hits.
  int InDepot(const std::string& text, bool stockOnly, bool current = true) {
    db::DataSet& s = current ? m.ItemsSearch_Inv : before;
    CloseDataSetList({&s});
    if (current)
      m.GiveItemsSearch_Inv(text, 1, !stockOnly);
    else
      itemsearch::GiveReferenceInDepot(s, text, 1, !stockOnly);
    if (!ReopenDataSetList({&s})) throw std::runtime_error("the search did not open");
    return s.RecordCount();
  }

  int Receipt(const std::string& text, bool current = true) {
    db::DataSet& s = current ? m.ItemsSearch_Inv01 : receiptBefore;
    CloseDataSetList({&s});
    s.SetMacro("SearchMacro", MakeSearchCondition(text));
    if (current) s.SetMacro("SearchItems", MakeSearchItems(text));
    s.ParamByName("IDDate").SetAsDateTime(rtl::DateTime::Now().DateOnly());
    s.ParamByName("IDCompany").SetAsInteger(1);
    s.ParamByName("IDCurrency").SetAsString("UAH");
    if (!ReopenDataSetList({&s})) throw std::runtime_error("the receipt search did not open");
    return s.RecordCount();
  }
};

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

    db::DataSet before, receiptBefore;
    for (db::DataSet* ds : {&before, &receiptBefore}) {
      ds->SetDatabase(&m.webdatabase);
      ds->SetTransaction(&m.TrRead);
      ds->SetBigIntAsDecimal(true);
    }
    before.SetSelectSQL(itemsearch::kReferenceInDepot);
    receiptBefore.SetSelectSQL(itemsearch::kReferenceInCurrency);
    Search search{m, before, receiptBefore};

    // Each search: what it is, how it runs now, how it ran before.
    struct Case {
      const char* what;
      std::function<int()> now, before;
    };
    const auto inDepot = [&](std::string text, bool stockOnly) -> Case {
      return {"", [&search, text, stockOnly] { return search.InDepot(text, stockOnly); },
              [&search, text, stockOnly] { return search.InDepot(text, stockOnly, false); }};
    };
    const auto receipt = [&](std::string text) -> Case {
      return {"", [&search, text] { return search.Receipt(text); },
              [&search, text] { return search.Receipt(text, false); }};
    };
    const auto named = [](const char* what, Case c) {
      c.what = what;
      return c;
    };
    const std::vector<Case> cases = {
        named("code, transfer", inDepot("150123", true)),
        named("code, inventory", inDepot("150123", false)),
        named("main barcode, transfer", inDepot(std::to_string(4800000000000LL + 50123 * 7), true)),
        named("extra barcode, inventory", inDepot("2200000050120", false)),
        named("weight barcode, inventory", inDepot("2900042012345", false)),
        named("name, transfer", inDepot("кола", true)),
        named("name, inventory", inDepot("кола", false)),
        named("code, goods receipt", receipt("150123")),
        named("name, goods receipt", receipt("кола")),
    };

    double worst = 0;
    for (const Case& c : cases) {
      const auto t = Medians(kRounds, {[&] { c.now(); }, [&] { c.before(); }});
      const double ratio = t[0] / t[1];
      std::printf("%-26s %8.2f ms, %d hits; plain statement %8.2f ms, %d hits; ratio %.2f\n", c.what, t[0], c.now(),
                  t[1], c.before(), ratio);
      std::fflush(stdout);
      worst = std::max(worst, ratio);
    }
    std::printf("ratio slowest search / plain statement: %.2f (goal <= 1.2)\n", worst);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_search: %s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(folder);
  return status;
}
