// Units of work: a transaction that a piece of work writes in ends with that
// work, committed when it succeeded and rolled back when it failed.
#include <stdexcept>

#include "TestDatabase.h"

class TransactionTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    write.UseReadCommittedPreset();
    Exec("create table T (ID integer not null primary key, NAME varchar(20))");
    Exec("insert into T values (1, 'one')");
  }
  std::int64_t Count() { return db::ToInt64(db::QueryValue(database, read, "select count(*) from T")); }
  void Insert(int id) {
    db::Query q(&database, &write);
    q.SetSQL("insert into T (ID) values (:id)");
    q.ParamByName("id").SetAsInteger(id);
    q.ExecQuery();
  }
};

TEST_F(TransactionTest, ScopeCommitsWhenTheWorkSucceededAndRollsBackWhenAnExceptionPasses) {
  struct Case {
    bool fails;
    std::int64_t rows;
  };
  std::int64_t expected = 1;
  int id = 10;
  for (const Case c : {Case{false, 1}, Case{true, 0}}) {
    try {
      db::TransactionScope unit(write);
      EXPECT_TRUE(write.Active());
      Insert(++id);
      Insert(++id);
      if (c.fails) throw std::runtime_error("work failed");
      unit.Commit();
    } catch (const std::runtime_error&) {}
    expected += 2 * c.rows;
    EXPECT_FALSE(write.Active()) << c.fails;
    EXPECT_EQ(Count(), expected) << c.fails;
  }
}

TEST_F(TransactionTest, ScopeLeftWithoutCommitRollsBack) {
  {
    db::TransactionScope unit(write);
    Insert(2);
  }
  EXPECT_FALSE(write.Active());
  EXPECT_EQ(Count(), 1);
}

// A unit inside another joins it: neither its commit nor its failure ends
// the outer unit's work, which the outer unit alone commits or rolls back.
TEST_F(TransactionTest, InnerScopeNeitherCommitsNorUndoesTheOuterOnesWork) {
  for (const bool outerFails : {false, true}) {
    const std::int64_t before = Count();
    try {
      db::TransactionScope outer(write);
      Insert(100 + 4 * outerFails);
      {
        db::TransactionScope inner(write);
        EXPECT_FALSE(inner.Owns());
        Insert(101 + 4 * outerFails);
        inner.Commit();
      }
      EXPECT_TRUE(write.Active()) << "the inner unit committed the outer one";
      EXPECT_EQ(Count(), before);
      try {
        db::TransactionScope inner(write);
        Insert(102 + 4 * outerFails);
        throw std::runtime_error("inner work failed");
      } catch (const std::runtime_error&) {}
      EXPECT_TRUE(write.Active()) << "the inner unit rolled the outer one back";
      if (outerFails) throw std::runtime_error("outer work failed");
      outer.Commit();
    } catch (const std::runtime_error&) {}
    EXPECT_FALSE(write.Active());
    EXPECT_EQ(Count(), before + (outerFails ? 0 : 3)) << outerFails;
  }
}

// Work handed over is owned by the next unit, which commits or undoes it all.
TEST_F(TransactionTest, HandedOverWorkIsEndedByTheUnitThatTakesItOver) {
  for (const bool fails : {false, true}) {
    const std::int64_t before = Count();
    {
      db::TransactionScope first(write);
      Insert(200 + 2 * fails);
      first.HandOver();
    }
    EXPECT_TRUE(write.Active());
    try {
      db::TransactionScope second(write);
      EXPECT_TRUE(second.Owns());
      Insert(201 + 2 * fails);
      if (fails) throw std::runtime_error("work failed");
      second.Commit();
    } catch (const std::runtime_error&) {}
    EXPECT_FALSE(write.Active());
    EXPECT_EQ(Count(), before + (fails ? 0 : 2)) << fails;
  }
}

TEST_F(TransactionTest, FailingAutoCommitStatementEndsItsTransaction) {
  db::Query q(&database, &write);
  q.SetAutoCommit(true);
  q.SetSQL("insert into T (ID) values (1)");  // duplicate key
  EXPECT_THROW(q.ExecQuery(), db::Error);
  EXPECT_FALSE(write.Active());
  q.SetSQL("insert into T (ID) values (2)");
  q.ExecQuery();
  EXPECT_FALSE(write.Active());
  EXPECT_EQ(Count(), 2);
}

// A post or delete that fails rolls back the transaction it began, with or
// without auto-commit (without it, a successful write stays open for the
// handler that commits it with what follows from it).
class FailingWriteTest : public TransactionTest, public testing::WithParamInterface<bool> {};

TEST_P(FailingWriteTest, EndsTheTransactionItBeganAndKeepsTheRecordForCorrection) {
  const bool autoCommit = GetParam();
  db::DataSet ds;
  ds.SetName("T");
  ds.SetDatabase(&database);
  ds.SetTransaction(&read);
  ds.SetUpdateTransaction(&write);
  ds.SetAutoCommit(autoCommit);
  ds.SetSelectSQL("select * from T order by ID");
  ds.SetInsertSQL("insert into T (ID, NAME) values (:ID, :NAME)");
  ds.SetDeleteSQL("delete from T where ID = :OLD_ID and NAME = 'boom' || (1 / 0)");
  ds.Open();
  ds.Append();
  ds.FieldByName("ID").SetAsInteger(1);  // taken
  EXPECT_THROW(ds.Post(), db::Error);
  EXPECT_FALSE(write.Active());
  EXPECT_EQ(ds.State(), db::DataSetState::Insert);
  ds.FieldByName("ID").SetAsInteger(2);
  ds.Post();
  EXPECT_EQ(write.Active(), !autoCommit);
  if (write.Active()) write.Commit();

  EXPECT_THROW(ds.Delete(), db::Error);
  EXPECT_FALSE(write.Active());
  EXPECT_EQ(Count(), 2);
}
INSTANTIATE_TEST_SUITE_P(AutoCommit, FailingWriteTest, testing::Bool());

// What OnBeforeStart opens (the bill lock's release) is closed by OnAfterEnd
// however the transaction ends, also when it never started or its rollback
// found no server.
TEST_F(TransactionTest, AfterEndFollowsEveryBeforeStart) {
  int opened = 0;
  write.OnBeforeStart = [&](db::Transaction&) { ++opened; };
  write.OnAfterEnd = [&](db::Transaction&, db::EndAction, bool) { --opened; };

  write.StartTransaction();
  write.Commit();
  EXPECT_EQ(opened, 0);

  write.Params() = {"read", "read_committed", "consistency"};  // refused by the server
  EXPECT_THROW(write.StartTransaction(), db::Error);
  EXPECT_FALSE(write.Active());
  EXPECT_EQ(opened, 0);
}
