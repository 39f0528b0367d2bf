// A tap's writes (a new or cancelled line, the discounts, the bill's total)
// and a discount's (the header's card and discount, the lines' discounts, the
// total) become durable together: a writer process is killed (SIGKILL) at
// moments spread over its work, and after each kill the stored bills agree
// with their stored lines.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "DatabaseBuilder.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts the writer on `table` in `mode` ("lines", "discount"); returns once
// it has its bill open.
pid_t StartWriter(const std::string& database, int table, const char* mode) {
  const std::string program = (fs::canonical("/proc/self/exe").parent_path() / "bill_tap_writer").string();
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string tableText = std::to_string(table);
  char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(database.c_str()),
                  const_cast<char*>(tableText.c_str()), const_cast<char*>(mode), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char ready[8] = {};
  const bool started = rc == 0 && read(out[0], ready, 5) == 5 && std::string(ready) == "ready";
  close(out[0]);
  if (!started && pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// The writers' items all take the bill's discount.
constexpr const char* kLinesOffDiscount =
    "select count(*) from dealership03 d join invoice03 i on i.idkey = d.idinvoice03"
    " where i.idsave = 0 and i.xf_table in (101, 106) and d.isgo <> 2"
    " and (d.salepricediscount is distinct from i.invoicediscount or d.salepricedoc is distinct from"
    " round(d.salepriceexpect - d.salepriceexpect * i.invoicediscount / 100, 2))";

struct Stored {
  std::int64_t lines = 0, billsOff = 0, linesOffDiscount = 0;
};

// Read with a connection of its own, closed again: the writer's embedded
// engine must find the database free.
Stored Read(const std::string& file) {
  db::Database database;
  database.SetDatabaseName(file);
  database.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
  database.Open();
  db::Transaction tr(&database);
  tr.UseReadCommittedPreset();
  Stored s;
  s.lines = db::ToInt64(db::QueryValue(database, tr, "select count(*) from dealership03"));
  s.billsOff = db::ToInt64(db::QueryValue(
      database, tr,
      "select count(*) from invoice03 i where coalesce(i.saleamount, 0) <> coalesce((select sum(d.salepricedoc"
      " * d.quantity) from dealership03 d where d.idinvoice03 = i.idkey and d.isgo <> 2), 0)"));
  s.linesOffDiscount = db::ToInt64(db::QueryValue(database, tr, kLinesOffDiscount));
  tr.Commit();
  database.Close();
  return s;
}

class TapDurabilityTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    BuildDatabase(file_, true);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // Kills a writer once per round, each round a little later after its start.
  template <class Check>
  void KillRounds(const char* mode, int rounds, int firstMs, int stepMs, Check check) {
    for (int round = 0; round < rounds; ++round) {
      const pid_t writer = StartWriter(file_, round % 2 == 0 ? 101 : 106, mode);
      ASSERT_GT(writer, 0) << "the writer did not start";
      std::this_thread::sleep_for(std::chrono::milliseconds(firstMs + stepMs * round));
      kill(writer, SIGKILL);
      waitpid(writer, nullptr, 0);
      check(round, Read(file_));
    }
  }
  const fs::path folder_ = fs::temp_directory_path() / ("tap-durability-" + std::to_string(::getpid()));
  const std::string file_ = (folder_ / "business.fdb").string();
};

TEST_F(TapDurabilityTest, StoredTotalEqualsStoredLinesAfterAKillAtAnyMoment) {
  const std::int64_t linesBefore = Read(file_).lines;
  KillRounds("lines", 12, 40, 23, [](int round, const Stored& s) {
    EXPECT_EQ(s.billsOff, 0) << "round " << round << ": bills whose total is not the sum of their lines";
  });
  // A slow machine may kill a round before its first line; not all rounds.
  EXPECT_GT(Read(file_).lines, linesBefore + 3) << "the writers added hardly any line";
}

// Killed 0 to 50 ms into its saves, after the bill's lines are in.
TEST_F(TapDurabilityTest, HeaderDiscountAndLinesAgreeAfterAKillDuringTheDiscountSave) {
  KillRounds("discount", 8, 0, 7, [](int round, const Stored& s) {
    EXPECT_EQ(s.linesOffDiscount, 0) << "round " << round << ": lines whose discount is not the bill's";
    EXPECT_EQ(s.billsOff, 0) << "round " << round << ": bills whose total is not the sum of their lines";
  });
}

}  // namespace
