// Measures what the data-access layer costs over the bare Firebird OO API on
// the same embedded database and the same statements, in the same run:
//  - opening a data set of 10,000 rows (all rows fetched and kept);
//  - posting 1,000 single new rows, each with a key from a generator and
//    committed at once (what an auto-commit data set does).
// Prints the times of both and the ratio layer / bare (goal: at most 1.2).
#include <firebird/Interface.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Firebird;

constexpr int kRows = 10000;
constexpr int kPosts = 1000;
constexpr int kOpenRounds = 15;

const char* kSelect = "select IDKEY, TEXT, PRICE, QTY, IDDATE, IDGROUP from BENCH order by IDKEY";
const char* kInsert =
    "insert into BENCH (IDKEY, TEXT, PRICE, QTY, IDDATE, IDGROUP) values (:IDKEY, :TEXT, :PRICE, :QTY, :IDDATE, "
    ":IDGROUP)";
const char* kInsertBare = "insert into BENCH (IDKEY, TEXT, PRICE, QTY, IDDATE, IDGROUP) values (?, ?, ?, ?, ?, ?)";
const char* kGen = "select gen_id(GEN_BENCH, 1) from rdb$database";

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of the calling thread, in milliseconds: the embedded engine works
// in the caller's thread, so this leaves out the waits for the disk.
double ThreadCpuMillis() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Cost {
  double wall = 0, cpu = 0;
  Cost& operator+=(const Cost& o) {
    wall += o.wall;
    cpu += o.cpu;
    return *this;
  }
};

// Times `f` in wall-clock and thread CPU time.
template <typename F>
Cost Measure(F f) {
  const auto start = Clock::now();
  const double cpu = ThreadCpuMillis();
  f();
  return {Millis(Clock::now() - start), ThreadCpuMillis() - cpu};
}

// Median of several runs of `f`, in milliseconds.
double Median(int rounds, const std::function<void()>& f) {
  std::vector<double> t;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    f();
    t.push_back(Millis(Clock::now() - start));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void Exec(db::Database& database, const std::string& sql) {
  db::Transaction tr(&database);
  db::Query q(&database, &tr);
  q.SetSQL(sql);
  q.ExecQuery();
  tr.Commit();
}

void CreateSchema(db::Database& database) {
  Exec(database,
       "create table BENCH (IDKEY integer not null primary key, TEXT varchar(50), "
       "PRICE numeric(15,2), QTY numeric(15,3), IDDATE date, IDGROUP integer)");
  Exec(database, "create generator GEN_BENCH");
  Exec(database, "execute block as declare i integer = 0; begin while (i < " + std::to_string(kRows) +
                     ") do begin i = i + 1; insert into BENCH values (gen_id(GEN_BENCH, 1), 'Item ' || :i, "
                     ":i * 1.25, :i / 3.0, current_date, mod(:i, 10)); end end");
}

// ---- the layer

double OpenWithLayer(db::Database& database, db::Transaction& read) {
  db::DataSet ds(&database);
  ds.SetTransaction(&read);
  ds.SetSelectSQL(kSelect);
  ds.Open();  // prepares once, as every later open reuses the statement
  if (ds.RecordCount() != kRows) std::fprintf(stderr, "unexpected row count %d\n", ds.RecordCount());
  return Median(kOpenRounds, [&] {
    ds.Close();
    ds.Open();
  });
}

// Appends and posts `count` rows per call through an auto-commit data set.
class LayerPoster {
 public:
  LayerPoster(db::Database& database, db::Transaction& read, db::Transaction& write) : ds_(&database) {
    ds_.SetTransaction(&read);
    ds_.SetUpdateTransaction(&write);
    ds_.SetSelectSQL("select IDKEY, TEXT, PRICE, QTY, IDDATE, IDGROUP from BENCH where IDKEY < 0");
    ds_.SetInsertSQL(kInsert);
    ds_.SetGenerator("GEN_BENCH", "IDKEY");
    ds_.SetAutoCommit(true);
    ds_.Open();
  }

  Cost Run(int count) {
    return Measure([&] {
      for (int i = 0; i < count; ++i) {
        ds_.Append();
        ds_.FieldByName("TEXT").SetAsString("New item");
        ds_.FieldByName("PRICE").SetAsDecimal(db::Decimal::FromUnits(1250 + i, 2));
        ds_.FieldByName("QTY").SetAsDecimal(db::Decimal::FromUnits(333, 3));
        ds_.FieldByName("IDDATE").SetAsDateTime(rtl::DateTime::Date(2026, 12, 17));
        ds_.FieldByName("IDGROUP").SetAsInteger(i % 10);
        ds_.Post();
      }
    });
  }

 private:
  db::DataSet ds_;
};

// ---- the bare API

struct Bare {
  ThrowStatusWrapper st{fb_get_master_interface()->getStatus()};
  IAttachment* att;
  explicit Bare(IAttachment* a) : att(a) {}
  ~Bare() { st.dispose(); }

  ITransaction* Start() {
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_read_committed,
                                 isc_tpb_rec_version};
    return att->startTransaction(&st, sizeof tpb, tpb);
  }
};

double OpenBare(IAttachment* att) {
  Bare b(att);
  ITransaction* tr = b.Start();
  IStatement* stmt = att->prepare(&b.st, tr, 0, kSelect, 3, IStatement::PREPARE_PREFETCH_METADATA);
  IMessageMetadata* meta = stmt->getOutputMetadata(&b.st);
  const unsigned len = meta->getMessageLength(&b.st);
  std::size_t kept = 0;
  const double ms = Median(kOpenRounds, [&] {
    std::vector<unsigned char> rows;  // each open keeps its own rows, as a data set does
    IResultSet* rs = stmt->openCursor(&b.st, tr, nullptr, nullptr, meta, 0);
    for (;;) {  // every row kept, as a data set keeps them
      const std::size_t at = rows.size();
      rows.resize(at + len);
      if (rs->fetchNext(&b.st, rows.data() + at) != IStatus::RESULT_OK) {
        rows.resize(at);
        break;
      }
    }
    rs->close(&b.st);
    kept = rows.size() / len;
  });
  if (kept != kRows) std::fprintf(stderr, "unexpected bare row count\n");
  meta->release();
  stmt->free(&b.st);
  tr->commit(&b.st);
  return ms;
}

template <typename T>
void Put(unsigned char* buf, IMessageMetadata* m, ThrowStatusWrapper& st, unsigned i, T v) {
  std::memcpy(buf + m->getOffset(&st, i), &v, sizeof v);
  const short notNull = 0;
  std::memcpy(buf + m->getNullOffset(&st, i), &notNull, sizeof notNull);
}

// The same work by hand: key from the prepared generator statement in the
// open reading transaction, insert in a write transaction, commit.
class BarePoster {
 public:
  explicit BarePoster(IAttachment* att) : b_(att) {
    ITransaction* tr = b_.Start();
    gen_ = att->prepare(&b_.st, tr, 0, kGen, 3, IStatement::PREPARE_PREFETCH_METADATA);
    ins_ = att->prepare(&b_.st, tr, 0, kInsertBare, 3, IStatement::PREPARE_PREFETCH_METADATA);
    tr->commit(&b_.st);
    genOut_ = gen_->getOutputMetadata(&b_.st);
    in_ = ins_->getInputMetadata(&b_.st);
    genBuf_.resize(genOut_->getMessageLength(&b_.st));
    inBuf_.resize(in_->getMessageLength(&b_.st));
    read_ = b_.Start();
  }
  ~BarePoster() {
    read_->commit(&b_.st);
    genOut_->release();
    in_->release();
    gen_->free(&b_.st);
    ins_->free(&b_.st);
  }

  Cost Run(int count) {
    return Measure([&] {
      const unsigned textOffset = in_->getOffset(&b_.st, 1);
      for (int i = 0; i < count; ++i) {
        gen_->execute(&b_.st, read_, nullptr, nullptr, genOut_, genBuf_.data());
        ISC_INT64 key;
        std::memcpy(&key, genBuf_.data() + genOut_->getOffset(&b_.st, 0), sizeof key);
        unsigned char* buf = inBuf_.data();
        Put<ISC_LONG>(buf, in_, b_.st, 0, static_cast<ISC_LONG>(key));
        const char text[] = "New item";
        Put<short>(buf, in_, b_.st, 1, static_cast<short>(sizeof text - 1));
        std::memcpy(buf + textOffset + 2, text, sizeof text - 1);
        Put<ISC_INT64>(buf, in_, b_.st, 2, 1250 + i);
        Put<ISC_INT64>(buf, in_, b_.st, 3, 333);
        Put<ISC_DATE>(buf, in_, b_.st, 4, 61377);  // 2026-12-17
        Put<ISC_LONG>(buf, in_, b_.st, 5, i % 10);
        ITransaction* write = b_.Start();
        ins_->execute(&b_.st, write, in_, buf, nullptr, nullptr);
        write->commit(&b_.st);
      }
    });
  }

 private:
  Bare b_;
  IStatement* gen_;
  IStatement* ins_;
  IMessageMetadata* genOut_;
  IMessageMetadata* in_;
  std::vector<unsigned char> genBuf_, inBuf_;
  ITransaction* read_;
};

}  // namespace

int main() {
  std::random_device rd;
  const auto dir = std::filesystem::temp_directory_path() / ("bench_db_" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  int status = 0;
  try {
    db::Database database;
    database.SetDatabaseName((dir / "bench.fdb").string());
    database.Params() = {"lc_ctype=UTF8"};
    database.CreateDatabase();
    CreateSchema(database);
    db::Transaction read(&database), write(&database);
    read.UseReadCommittedPreset();
    write.UseReadCommittedPreset();

    // Alternate so that neither side gets a warmer cache.
    const double bareOpen = OpenBare(database.Handle());
    const double layerOpen = OpenWithLayer(database, read);
    const double bareOpen2 = OpenBare(database.Handle());
    const double layerOpen2 = OpenWithLayer(database, read);
    const double bo = std::min(bareOpen, bareOpen2), lo = std::min(layerOpen, layerOpen2);
    if (read.Active()) read.Commit();

    // Commits wait for the disk, which drifts: interleave small batches.
    Cost barePost, layerPost;
    {
      BarePoster bare(database.Handle());
      LayerPoster layer(database, read, write);
      for (int batch = 0; batch < kPosts / 100; ++batch) {
        barePost += bare.Run(100);
        layerPost += layer.Run(100);
      }
    }
    if (read.Active()) read.Commit();

    std::printf("bench_db: embedded Firebird, table of %d rows (6 columns)\n", kRows);
    std::printf("open %d rows (median of %d): layer %.2f ms, bare API %.2f ms, ratio %.2f\n", kRows, kOpenRounds, lo,
                bo, lo / bo);
    std::printf(
        "post %d single rows (key from generator, commit each): layer %.1f ms, bare API %.1f ms, "
        "ratio %.2f\n",
        kPosts, layerPost.wall, barePost.wall, layerPost.wall / barePost.wall);
    std::printf(
        "post %d single rows, CPU time of the posting thread: layer %.1f ms, bare API %.1f ms, "
        "ratio %.2f\n",
        kPosts, layerPost.cpu, barePost.cpu, layerPost.cpu / barePost.cpu);
    database.DropDatabase();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_db: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
