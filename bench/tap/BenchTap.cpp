// Waiters adding items to their bills through the protocol the browser
// speaks, against a real qx_tablet (a child process) on a fresh demo
// database with forced writes, each waiter signed in on a session of its own
// and on a table of its own (order screen without the line editor).
//
//   1. Memory: the server's resident memory with 10 sessions that have a
//      bill open on the order screen, and with `memory` sessions more; the
//      difference per session.
//   2. Load: `waiters` waiters add `items` items each, one tap every
//      `interval` ms, their first taps spread over one interval; the tap
//      latency (send to the answering batch) p50/p90/p99.
//   3. Bill size: one waiter adds `lines` items one after the other; the
//      median tap of lines 1-10 and of the last ten lines.
//   4. Baseline, after the server has stopped, on the same database file:
//      the statements one tap runs (the new line with its read-back, the
//      discount statement, the total, the header and menu rows, and the bill
//      lock's release and retake), issued bare through db::Query on a bill
//      grown to the same size at the same pace; the median of its last ten
//      lines.
// Then every bill's stored total is checked against the sum of its lines.
//
//   bench_tap [waiters=200] [items=20] [interval-ms=2000] [lines=60] [memory=100]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DatabaseBuilder.h"
#include "TapClient.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/SignedInModule.h"
#include "appcore/MainModule.h"
#include "platform/db/Query.h"

namespace fs = std::filesystem;
namespace asio = boost::asio;
using bench::Clock;
using bench::Median;
using bench::Ms;
using bench::Percentile;
using tap::tcp;

namespace {

constexpr const char* kPassword = "2222";
constexpr int kBenchHall = 9;
constexpr int kFirstTable = 10000;
// The pause between one waiter's taps on the growing bill, and between the
// bare lines: a sync write after a pause costs more than one right after the
// last, so both run at the same pace.
constexpr std::chrono::milliseconds kGrowPause{20};

std::string TableName(int n) { return "Bench " + std::to_string(n); }

// ---- the database ------------------------------------------------------------

// Built in a child process: the embedded engine holds a database file for
// the process that opened it, and the server must open it next.
void PrepareDatabase(const std::string& file, int tables) {
  const pid_t child = fork();
  if (child == 0) {
    int rc = 0;
    try {
      BuildDatabase(file, true);
      db::Database database;
      database.SetDatabaseName(file);
      database.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
      database.Open();
      db::Transaction tr(&database);
      tr.UseReadCommittedPreset();
      db::Query insert(&database, &tr);
      insert.SetSQL(
          "insert into xf_tables (idkey, idparent, text, tableft, tabtop, tabwidth, tabheight, tabno, places, idactive)"
          " values (:idkey, :hall, :text, :x, :y, 100, 100, :no, 0, 0)");
      const auto row = [&](int key, int hall, const std::string& text, int x, int y, int no) {
        insert.ParamByName("idkey").SetAsInteger(key);
        insert.ParamByName("hall").SetAsInteger(hall);
        insert.ParamByName("text").SetAsString(text);
        insert.ParamByName("x").SetAsInteger(x);
        insert.ParamByName("y").SetAsInteger(y);
        insert.ParamByName("no").SetAsInteger(no);
        insert.ExecQuery();
      };
      row(kBenchHall, kBenchHall, "Bench hall", 0, 0, kBenchHall);
      for (int n = 1; n <= tables; ++n)
        row(kFirstTable + n, kBenchHall, TableName(n), (n - 1) % 10 * 110, (n - 1) / 10 * 110, n);
      tr.Commit();
      database.Close();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_tap: database: %s\n", e.what());
      rc = 1;
    }
    std::exit(rc);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the database was not built");
}

// ---- the server ----------------------------------------------------------------

struct Server {
  pid_t pid = -1;
  int port = 0;
};

// An installation in `folder`: the program, its browser files and settings.
Server StartServer(const fs::path& folder, const std::string& database) {
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  fs::copy_file(bin / "qx_tablet", folder / "qx_tablet", fs::copy_options::overwrite_existing);
  std::error_code ignored;
  fs::create_directory_symlink(bin / "cgi", folder / "cgi", ignored);
  Server s;
  s.port = bench::FreePort();
  std::ofstream(folder / "qx_tablet.ini") << "[Database Setting]\nProtocol=0\nDataBase=" << database
                                          << "\nUserName=SYSDBA\nCodePage=UTF8\n"
                                             "[POS Setting]\nPort="
                                          << s.port
                                          << "\nSessionTimeout=3600000\nVel_terminal_name=kassa 1\nPOS_IDDepot=1\n"
                                             "POSLumboVelmora=velmora\nShowDialog=0\n"
                                             // every simulated waiter joins from loopback
                                             "[Limits]\nSessionsPerAddress=100000\n";
  s.pid = fork();
  if (s.pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    // A profiler may wrap the server: BENCH_TAP_WRAPPER=heaptrack bench_tap ...
    const std::string program = (folder / "qx_tablet").string();
    if (const char* wrapper = std::getenv("BENCH_TAP_WRAPPER"))
      execlp(wrapper, wrapper, program.c_str(), static_cast<char*>(nullptr));
    execl(program.c_str(), "qx_tablet", static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (;;) {
    asio::io_context ioc;
    tcp::socket probe(ioc);
    boost::system::error_code ec;
    probe.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(s.port)), ec);
    if (!ec) break;
    if (Clock::now() > deadline || waitpid(s.pid, nullptr, WNOHANG) != 0)
      throw std::runtime_error("server did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return s;
}

int StopServer(Server& s) {
  kill(s.pid, SIGTERM);
  int status = 0;
  waitpid(s.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- the devices ------------------------------------------------------------------

struct Waiter {
  Waiter(asio::any_io_executor ex, int table) : device(ex), table(table) {}
  tap::Device device;
  int table;
  int row = 0;  // the next menu row to tap
  std::vector<double> taps;
};

// Taps the next menu row that adds a line (rows cycle through the menu).
asio::awaitable<double> AddItem(Waiter& w) {
  for (int tries = 0; tries < 50; ++tries) {
    const int rows = w.device.screen.RowCount(w.device.screen.Find("mGrid"));
    if (rows == 0) throw std::runtime_error("the menu is empty");
    const double ms = co_await w.device.TapMenuRow(w.row++ % rows);
    if (ms >= 0) co_return ms;
  }
  throw std::runtime_error("no menu row adds a line");
}

// Signs in, opens the waiter's table and adds `first` items.
asio::awaitable<void> Seat(Waiter& w, tcp::endpoint server, int first, std::atomic<int>& failures) {
  try {
    co_await w.device.Join(server);
    co_await w.device.SignIn(kPassword);
    co_await w.device.OpenTable(TableName(w.table));
    for (int i = 0; i < first; ++i) co_await AddItem(w);
  } catch (const std::exception& e) {
    if (failures++ == 0) std::fprintf(stderr, "bench_tap: waiter %d: %s\n", w.table, e.what());
  }
}

asio::awaitable<void> Serve(Waiter& w, int items, std::chrono::milliseconds interval, std::chrono::milliseconds phase,
                            std::atomic<int>& failures) {
  try {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    auto next = Clock::now() + phase;
    for (int i = 0; i < items; ++i) {
      timer.expires_at(next);
      co_await timer.async_wait(asio::use_awaitable);
      w.taps.push_back(co_await AddItem(w));
      next += interval;
    }
  } catch (const std::exception& e) {
    if (failures++ == 0) std::fprintf(stderr, "bench_tap: waiter %d: %s\n", w.table, e.what());
  }
}

// Runs make(waiter) for every waiter on four client threads, with at most
// `workers` of them at a time (0: all at once).
template <class Make>
void RunAll(asio::io_context& ioc, const std::vector<Waiter*>& waiters, Make make, std::size_t workers = 0) {
  std::atomic<std::size_t> next{0};
  const std::size_t n = workers > 0 ? std::min(workers, waiters.size()) : waiters.size();
  for (std::size_t k = 0; k < n; ++k)
    asio::co_spawn(
        asio::make_strand(ioc),
        [&]() -> asio::awaitable<void> {
          for (std::size_t i; (i = next++) < waiters.size();) co_await make(*waiters[i]);
        },
        asio::detached);
  std::vector<std::thread> pool;
  for (int i = 0; i < 4; ++i) pool.emplace_back([&ioc] { ioc.run(); });
  for (auto& t : pool) t.join();
  ioc.restart();
}

// ---- the same statements, bare ---------------------------------------------------------

// The statements of one tap on the order screen, issued through db::Query:
// the bill lock released, the line written and read back, the discount
// statement and the total in the same transaction, the lock taken again, the
// header and the menu row read.
class BareTap {
 public:
  BareTap(TUniMainModule& m, int bill, int table) : m_(m), bill_(bill), table_(table) {
    for (db::Transaction* t : {&write_, &read_}) {
      t->SetDatabase(&m.webdatabase);
      t->UseReadCommittedPreset();
    }
    lockTr_.SetDatabase(&m.webdatabase);
    lockTr_.Params() = {"read_committed", "rec_version", "nowait"};
    Bind(insert_, m.DocInside.InsertSQL(), write_);
    Bind(line_, m.DocInside.RefreshSQL(), write_);
    Bind(discount_, m.ApplyDiscount.SQL(), write_);
    Bind(total_,
         "update invoice03 i set i.saleamount = (select sum(d.salepricedoc * d.quantity) from dealership03 d"
         " where d.idinvoice03 = i.idkey and d.isgo <> 2) where i.idkey = :idkey",
         write_);
    Bind(lock_, m.LockDocument.SQL(), lockTr_);
    Bind(header_, m.Doctitle.RefreshSQL(), read_);
    Bind(menuRow_, bench::WithMacroDefaults(m.xf_menu.RefreshSQL()), read_);
    Lock();
  }

  // One line of item `item` at `price`; its time in milliseconds.
  double Line(int item, int price) {
    const auto start = Clock::now();
    const std::int64_t key = m_.webdatabase.GenId("DOCUMENTGEN", 1, &read_);
    for (int p = 0; p < insert_.Params().Count(); ++p) insert_.Params()[p].Clear();
    insert_.ParamByName("IDKEY").SetAsInt64(key);
    insert_.ParamByName("IDINVOICE03").SetAsInteger(bill_);
    insert_.ParamByName("IDCOMMODITY").SetAsInteger(item);
    for (const char* name : {"SALEPRICE", "SALEPRICEEXPECT", "SALEPRICEDOC"})
      insert_.ParamByName(name).SetAsInteger(price);
    for (const char* name : {"QUANTITYFACTOR", "QUANTITYBOX", "QUANTITY"}) insert_.ParamByName(name).SetAsInteger(1);
    for (const char* name : {"SALEPRICEDISCOUNT", "COSTPRICE", "QUANTITYBACK", "ISGO", "XF_PRINT", "IDSCHEME"})
      insert_.ParamByName(name).SetAsInteger(0);
    if (lockTr_.Active()) lockTr_.Rollback();
    Run(insert_);
    line_.ParamByName("old_idkey").SetAsInt64(key);
    Run(line_);
    discount_.ParamByName("idcard").SetAsInteger(0);
    discount_.ParamByName("IDInvoice").SetAsInteger(bill_);
    discount_.ParamByName("ScriptDiscount").SetAsInteger(0);
    Run(discount_);
    total_.ParamByName("idkey").SetAsInteger(bill_);
    Run(total_);
    write_.Commit();
    Lock();
    header_.ParamByName("old_idkey").SetAsInteger(bill_);
    header_.ParamByName("idcashjornal").SetValue(m_.xc_cashjornal.FieldByName("IDKEY").Value());
    header_.ParamByName("xf_table").SetAsInteger(table_);
    header_.ParamByName("xf_chair").SetAsInteger(-1);
    header_.ParamByName("idlang").SetAsInteger(1);
    Run(header_);
    menuRow_.ParamByName("old_idkey").SetAsInteger(item);
    menuRow_.ParamByName("idinvoice").SetAsInteger(bill_);
    menuRow_.ParamByName("cashplace").SetAsString("KASSA 1");
    Run(menuRow_);
    return Ms(Clock::now() - start);
  }

 private:
  void Bind(db::Query& q, const std::string& sql, db::Transaction& tr) {
    q.SetDatabase(&m_.webdatabase);
    q.SetTransaction(&tr);
    q.SetSQL(sql);
  }
  static void Run(db::Query& q) {
    q.ExecQuery();
    while (q.Open() && !q.Eof()) q.Next();  // every row fetched, as the data sets do
  }
  void Lock() {
    lock_.ParamByName("IDKey").SetAsInteger(bill_);
    Run(lock_);
  }

  TUniMainModule& m_;
  int bill_, table_;
  db::Transaction write_, read_, lockTr_;
  db::Query insert_, line_, discount_, total_, lock_, header_, menuRow_;
};

// A bill for `table` opened the way the tables screen opens one.
int OpenBillOf(TUniMainModule& m, int table) {
  if (!m.OpenBill(TUniMainModule::BillOfTableSeat, table, -1)) throw std::runtime_error("the bill did not open");
  const int bill = m.Doctitle.FieldByName("IDKEY").AsInteger();
  m.Doctitle.Close();
  return bill;
}

struct Figures {
  double memoryPerSessionKb = 0;
  std::vector<double> load;
  std::vector<double> grow;  // by line number - 1
  std::vector<double> bare;
  int failures = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const auto arg = [&](int i, int fallback) { return argc > i ? std::stoi(argv[i]) : fallback; };
  const int waiters = arg(1, 200), items = arg(2, 20), intervalMs = arg(3, 2000), lines = arg(4, 60),
            memorySessions = std::max(0, std::min(arg(5, 100), waiters - 10));
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  const fs::path folder = fs::temp_directory_path() / ("bench-tap-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string database = (folder / "business.fdb").string();
  const int growTable = waiters + 1, bareTable = waiters + 2;
  Figures f;
  int rc = 0;
  try {
    PrepareDatabase(database, bareTable);
    Server server = StartServer(folder, database);
    asio::io_context ioc;
    const tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.port));
    std::vector<std::unique_ptr<Waiter>> all;
    for (int n = 1; n <= waiters; ++n) all.push_back(std::make_unique<Waiter>(asio::make_strand(ioc), n));
    const auto slice = [&](int from, int to) {
      std::vector<Waiter*> v;
      for (int i = from; i < to; ++i) v.push_back(all[static_cast<std::size_t>(i)].get());
      return v;
    };
    std::atomic<int> failures{0};
    const auto seat = [&](Waiter& w) { return Seat(w, ep, 1, failures); };

    // 1. Memory: sessions with a bill of one line open on the order screen.
    const int first = std::min(10, waiters);
    RunAll(ioc, slice(0, first), seat, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long before = bench::RssKb(server.pid);
    RunAll(ioc, slice(first, first + memorySessions), seat, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long after = bench::RssKb(server.pid);
    f.memoryPerSessionKb = memorySessions > 0 ? static_cast<double>(after - before) / memorySessions : 0;
    RunAll(ioc, slice(first + memorySessions, waiters), seat, 8);

    // 2. Load: every waiter taps once per interval, their phases spread.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> phase(0, intervalMs - 1);
    std::vector<std::chrono::milliseconds> phases;
    for (int i = 0; i < waiters; ++i) phases.emplace_back(phase(random));
    std::atomic<int> index{0};
    const auto loadStart = Clock::now();
    RunAll(ioc, slice(0, waiters), [&](Waiter& w) {
      return Serve(w, items, std::chrono::milliseconds(intervalMs), phases[static_cast<std::size_t>(w.table - 1)],
                   failures);
    });
    const double loadSeconds = Ms(Clock::now() - loadStart) / 1000;
    for (auto& w : all) f.load.insert(f.load.end(), w->taps.begin(), w->taps.end());

    // 3. One waiter's bill grows line by line.
    Waiter grower(asio::make_strand(ioc), growTable);
    RunAll(ioc, {&grower}, [&](Waiter& w) -> asio::awaitable<void> {
      co_await Seat(w, ep, 0, failures);
      asio::steady_timer pause(co_await asio::this_coro::executor);
      for (int i = 0; i < lines; ++i) {
        f.grow.push_back(co_await AddItem(w));
        pause.expires_after(kGrowPause);
        co_await pause.async_wait(asio::use_awaitable);
      }
    });
    for (auto& w : all) w->device.Close();
    grower.device.Close();
    const int serverExit = StopServer(server);
    f.failures = failures.load();

    // 4. The same statements, bare, on the same database.
    {
      auto module = bench::SignedInModule(database, kPassword);
      const int bill = OpenBillOf(*module, kFirstTable + bareTable);
      BareTap bare(*module, bill, kFirstTable + bareTable);
      const int menu[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009};
      for (int i = 0; i < lines; ++i) {
        f.bare.push_back(bare.Line(menu[i % 9], 95));
        std::this_thread::sleep_for(kGrowPause);
      }
    }
    // Every bill's stored total against the sum of its stored lines.
    int wrongTotals = -1;
    {
      auto module = bench::SignedInModule(database, kPassword);
      wrongTotals = static_cast<int>(db::ToInt64(db::QueryValue(
          module->webdatabase, module->TrRead,
          // As the total statement sums: a bill without lines has no total.
          "select count(*) from invoice03 i where i.saleamount is distinct from (select sum(d.salepricedoc"
          " * d.quantity) from dealership03 d where d.idinvoice03 = i.idkey and d.isgo <> 2)")));
    }

    const auto range = [](const std::vector<double>& v, std::size_t from, std::size_t to) {
      return std::vector<double>(v.begin() + static_cast<long>(std::min(from, v.size())),
                                 v.begin() + static_cast<long>(std::min(to, v.size())));
    };
    const std::size_t n = static_cast<std::size_t>(std::max(lines, 10));
    const double first10 = Median(range(f.grow, 0, 10)), last10 = Median(range(f.grow, n - 10, n)),
                 bare10 = Median(range(f.bare, n - 10, n));
    std::printf(
        "bench_tap: qx_tablet on a fresh demo database (embedded Firebird, forced writes), browser protocol,\n"
        "           order screen without the line editor; %d waiters on tables of their own\n",
        waiters);
    std::printf(
        "  memory: %ld KiB with 10 sessions, %ld KiB with %d more: %.0f KiB per session with a bill open"
        " (goal: at most 2048)\n",
        before, after, memorySessions, f.memoryPerSessionKb);
    std::printf("  load: %d waiters x %d items, one tap per %d ms each: %zu taps in %.1f s\n", waiters, items,
                intervalMs, f.load.size(), loadSeconds);
    std::printf("    tap ms  p50 %.2f  p90 %.2f  p99 %.2f  max %.2f  (goal: p99 at most 15)\n", Percentile(f.load, 0.5),
                Percentile(f.load, 0.9), Percentile(f.load, 0.99), Percentile(f.load, 1.0));
    std::printf("  one waiter to %d lines: median tap ms  lines 1-10 %.2f  lines %d-%d %.2f\n", lines, first10,
                lines - 9, lines, last10);
    std::printf("  same statements bare at lines %d-%d: median %.2f ms\n", lines - 9, lines, bare10);
    std::printf("  failures %d, server exit %d, bills whose total differs from their lines %d\n", f.failures,
                serverExit, wrongTotals);
    std::printf("  ratio lines %d-%d / bare %.2f (goal: at most 1.5), / lines 1-10 %.2f (goal: at most 2)\n", lines - 9,
                lines, bare10 > 0 ? last10 / bare10 : 0.0, first10 > 0 ? last10 / first10 : 0.0);
    if (f.failures || serverExit != 0 || wrongTotals != 0) rc = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_tap: %s\n", e.what());
    rc = 1;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return rc;
}
