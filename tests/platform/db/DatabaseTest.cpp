/*
 * Runs the connection layer against a real database file, which the DbTest fixture creates for
 * each test, so a test can create table T without clashing with another. Values written through
 * one connection or transaction are read back through a different one, which shows what was really
 * stored. The last test turns to closing, where callbacks start transactions again while the
 * connection is shutting down.
 */
#include "TestDatabase.h"

TEST_F(DbTest, ConnectsAndLooksUpOneValue) {
  EXPECT_TRUE(database.Connected());
  // The argument is named A while the text says :a, so names match whatever their case. The cast
  // gives the parameter its type, and 41 + 1 comes back as 42.
  const db::Variant v =
      db::QueryValue(database, read, "select cast(:a as integer) + 1 from rdb$database", {{"A", std::int64_t{41}}});
  EXPECT_EQ(db::ToInt64(v), 42);
}

TEST_F(DbTest, AttachesAsSysdbaWhenNoUserIsGiven) {
  EXPECT_EQ(db::ToString(db::QueryValue(database, read, "select current_user from rdb$database")), "SYSDBA");
}

TEST_F(DbTest, TextOfAConnectionInAnotherCharacterSetArrivesAsUtf8) {
  Exec("create table T (ID integer, NAME varchar(30), NOTE blob sub_type text)");
  db::Database win;
  Connect(win);
  // The character set belongs to the connection, so the UTF8 connection made by Connect is closed
  // before the new parameters are set and opened again with them.
  win.Close();
  win.Params() = {"lc_ctype=WIN1251"};
  win.Open();
  db::Transaction tr(&win);
  db::Query q(&win, &tr);
  q.SetSQL("insert into T values (1, :name, :note)");
  q.ParamByName("name").SetAsString("Борщ український");
  q.ParamByName("note").SetAsString("Гарячий, зі сметаною");
  q.ExecQuery();
  tr.Commit();
  EXPECT_EQ(db::ToString(db::QueryValue(win, tr, "select NAME from T")), "Борщ український");
  EXPECT_EQ(db::ToString(db::QueryValue(database, read, "select NAME from T")), "Борщ український");
  EXPECT_EQ(db::ToString(db::QueryValue(database, read, "select NOTE from T")), "Гарячий, зі сметаною");
  if (tr.Active()) tr.Commit();

  q.SetSQL("insert into T (ID, NAME) values (2, :name)");
  q.ParamByName("name").SetAsString("Szék ő");  // no such letter in WIN1251
  EXPECT_THROW(q.ExecQuery(), db::Error);
  if (tr.Active()) tr.Rollback();
}

TEST_F(DbTest, ClosingEndsTransactionsThatHandlersStartAgain) {
  // As a bill lock is taken again whenever a write transaction ends.
  db::Transaction lock(&database);
  db::Transaction writer(&database);
  db::Query take(&database, &lock);
  take.SetSQL("select 1 from rdb$database");
  int forced = 0;
  // Closing must roll writer back by force, and this handler then restarts lock in the middle of
  // it. A single pass over the transactions could leave lock active, so both are checked after the
  // close.
  writer.OnAfterEnd = [&](db::Transaction&, db::EndAction action, bool force) {
    EXPECT_EQ(action, db::EndAction::Rollback);
    forced += force ? 1 : 0;
    take.ExecQuery();  // starts the lock transaction again
  };
  lock.StartTransaction();
  writer.StartTransaction();
  database.Close();
  EXPECT_FALSE(database.Connected());
  EXPECT_FALSE(lock.Active());
  EXPECT_FALSE(writer.Active());
  EXPECT_EQ(forced, 1);
}
