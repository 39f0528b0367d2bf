/*
 * Follows a query through its life: the text is set, parameters are filled by name, ExecQuery
 * starts the transaction if needed, and rows are then read until Eof. The fixture puts two known
 * rows in T. Changes go through write and are checked through read, a separate transaction that
 * sees only committed work, so the checks tell a commit from a mere execution.
 */
#include "TestDatabase.h"

class QueryTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Exec("create table T (ID integer not null primary key, NAME varchar(20), AMOUNT numeric(15,2))");
    Exec("insert into T values (1, 'one', 1.10)");
    Exec("insert into T values (2, 'two', 2.20)");
  }
};

TEST_F(QueryTest, StartsItsTransactionAndCommitsWhenAutoCommitIsOn) {
  db::Query q(&database, &write);
  // The parameters are written :Delta and :id but filled as DELTA and Id, since lookup ignores
  // case.
  q.SetSQL("update T set AMOUNT = AMOUNT + :Delta where ID = :id");
  q.SetAutoCommit(true);
  q.ParamByName("DELTA").SetAsDecimal(db::Decimal::FromString("0.05"));
  q.ParamByName("Id").SetAsInteger(2);
  ASSERT_FALSE(write.Active());
  q.ExecQuery();
  EXPECT_EQ(q.RowsAffected(), 1);
  EXPECT_FALSE(write.Active());
  EXPECT_EQ(db::ToString(db::QueryValue(database, read, "select AMOUNT from T where ID = 2")), "2.25");
}

TEST_F(QueryTest, LeavesTheTransactionOpenWithoutAutoCommit) {
  db::Query q(&database, &write);
  q.SetSQL("delete from T where ID = ?id");
  q.ParamByName("ID").SetAsInteger(1);
  q.ExecQuery();
  EXPECT_TRUE(write.Active());
  // The deleted row comes back, so the count is 2 again; had ExecQuery committed by itself, it
  // would be 1.
  write.Rollback();
  EXPECT_EQ(db::ToInt64(db::QueryValue(database, read, "select count(*) from T")), 2);
}

TEST_F(QueryTest, ReadsRowsOfASelectAndTheOutputOfAnExecuteBlock) {
  db::Query q(&database, &read);
  q.SetSQL("select ID, NAME from T order by ID");
  q.ExecQuery();
  std::vector<std::string> names;
  // ExecQuery already stands on the first row, so the loop reads before it calls Next.
  for (; !q.Eof(); q.Next()) names.push_back(q.FieldByName("name").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));

  // Only the a in the block's heading is a parameter; the body uses the block's own variable. The
  // suspend hands out the row, and without it Eof would be true at once.
  q.SetSQL("execute block (a integer = :a) returns (twice integer) as begin twice = a * 2; suspend; end");
  q.ParamByName("A").SetAsInteger(21);
  q.ExecQuery();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("TWICE").AsInteger(), 42);
}

TEST_F(QueryTest, ReportsDatabaseErrorsWithTheirCodes) {
  db::Query q(&database, &write);
  q.SetSQL("insert into T (ID) values (1)");
  try {
    q.ExecQuery();
    FAIL() << "duplicate key accepted";
  } catch (const db::Error& e) {
    EXPECT_TRUE(e.HasCode(335544665)) << e.what();  // unique key violation
    EXPECT_NE(std::string(e.what()).find("PRIMARY"), std::string::npos) << e.what();
    EXPECT_FALSE(db::IsLockConflict(e));
  }
  write.Rollback();
  // ParamByName throws for an unknown name, while FindParam returns null for callers that can do
  // without the parameter.
  EXPECT_THROW(q.ParamByName("nothing"), db::Error);
  EXPECT_EQ(q.FindParam("nothing"), nullptr);
}
