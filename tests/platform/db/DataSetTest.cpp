/*
 * Drives data sets against a test database, from opening and editing to events, filters and locks.
 * The fixture creates two small tables for each test, and SetUpItems gives a data set its
 * statements, its key generator and separate transactions for reading and writing. Tests then
 * change records through the data set and compare what it shows with what Stored reads from the
 * table. Handlers, a container and data links record the events that reach them.
 */
#include <gmock/gmock.h>

#include "TestDatabase.h"
#include "platform/db/DataSource.h"

using db::DataSet;
using db::DataSetEvent;
using db::DataSetState;
using db::Decimal;

namespace {

// Makes expected values from text, so that no binary fraction gets into them.
Decimal D(const char* text) { return Decimal::FromString(text); }

}  // namespace

class DataSetTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Exec("create table GROUPS (IDKEY integer not null primary key, TEXT varchar(50))");
    Exec(
        "create table ITEMS (IDKEY integer not null primary key, IDGROUP integer, TEXT varchar(50), "
        "PRICE numeric(15,2), QTY numeric(15,3), NOTE blob sub_type text, IDDATE date)");
    Exec("create generator GEN_ITEMS");
    // The first generated key is therefore 101, well clear of the fixed keys 1 to 3.
    Exec("set generator GEN_ITEMS to 100");
    Exec("insert into GROUPS values (1, 'Soups')");
    Exec("insert into GROUPS values (2, 'Drinks')");
    // Many tests count on these rows: two in group 1, one in group 2, and prices on both sides of
    // 50.
    Exec("insert into ITEMS (IDKEY, IDGROUP, TEXT, PRICE, QTY) values (1, 1, 'Borscht', 45.50, 1)");
    Exec("insert into ITEMS (IDKEY, IDGROUP, TEXT, PRICE, QTY) values (2, 1, 'Solyanka', 52.00, 1)");
    Exec("insert into ITEMS (IDKEY, IDGROUP, TEXT, PRICE, QTY) values (3, 2, 'Tea', 12.00, 0.25)");
  }

  // The items data set as the system declares its editable sets.
  void SetUpItems(DataSet& ds) {
    ds.SetName("Items");
    ds.SetDatabase(&database);
    // With two transactions, a post can commit its write while the set stays open for reading.
    ds.SetTransaction(&read);
    ds.SetUpdateTransaction(&write);
    // The macro is empty by default. The condition 1=1 lets its text begin with "and" without
    // checking whether another condition comes before it.
    ds.SetSelectSQL("select * from ITEMS where 1=1 @@WhereSearch%@ order by IDKEY");
    ds.SetInsertSQL(
        "insert into ITEMS (IDKEY, IDGROUP, TEXT, PRICE, QTY, NOTE, IDDATE) "
        "values (:IDKEY, :IDGROUP, :TEXT, :PRICE, :QTY, :NOTE, :IDDATE)");
    // An OLD_ parameter takes the value from before the edit, so the row is found even when the
    // key itself was changed.
    ds.SetUpdateSQL(
        "update ITEMS set IDGROUP = :IDGROUP, TEXT = :TEXT, PRICE = :PRICE, QTY = :QTY, "
        "NOTE = :NOTE, IDDATE = :IDDATE where IDKEY = :OLD_IDKEY");
    ds.SetDeleteSQL("delete from ITEMS where IDKEY = :OLD_IDKEY");
    ds.SetRefreshSQL("select * from ITEMS where IDKEY = :OLD_IDKEY");
    ds.SetGenerator("GEN_ITEMS", "IDKEY");
    ds.SetAutoCommit(true);
  }

  // Asks the table with a query of its own, so a value that is only in the data set's buffer does
  // not count. A key without a row gives null.
  db::Variant Stored(const std::string& column, int key) {
    return db::QueryValue(database, read, "select " + column + " from ITEMS where IDKEY = :k",
                          {{"k", std::int64_t{key}}});
  }
};

// The steps build on each other: record 101 is inserted, edited, refreshed and at last deleted, so
// their order matters.
TEST_F(DataSetTest, FullLifeOfARecord) {
  DataSet ds;
  SetUpItems(ds);
  ds.Open();
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.FieldByName("text").AsString(), "Borscht");
  EXPECT_EQ(ds.FieldByName("PRICE").DataType(), db::FieldType::Decimal);
  EXPECT_EQ(ds.FieldByName("PRICE").AsDecimal().ToString(), "45.50");

  // A new record has its key from the generator before it is posted.
  ds.Append();
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  EXPECT_EQ(ds.FieldByName("IDKEY").AsInteger(), 101);
  ds.FieldByName("TEXT").SetAsString("Kvass");
  ds.FieldByName("IDGROUP").SetAsInteger(2);
  ds.FieldByName("PRICE").SetAsDecimal(D("18.5"));
  ds.FieldByName("NOTE").SetAsString("cold, in a glass");
  ds.FieldByName("IDDATE").SetAsDateTime(rtl::DateTime::Date(2026, 12, 17));
  ds.Post();
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_FALSE(write.Active()) << "auto-commit ends the update transaction";
  EXPECT_EQ(ds.RecordCount(), 4);
  // The appended record is the last one and stays current after the post.
  EXPECT_EQ(ds.RecNo(), 4);
  // The column has two decimal places, so 18.5 comes back as 18.50.
  EXPECT_EQ(db::ToString(Stored("PRICE", 101)), "18.50");
  EXPECT_EQ(db::ToString(Stored("NOTE", 101)), "cold, in a glass");
  EXPECT_EQ(db::ToString(Stored("IDDATE", 101)), "2026-12-17");

  // Edit and post write the change.
  ds.Edit();
  ds.FieldByName("PRICE").SetAsString("19.00");
  ds.Post();
  EXPECT_EQ(db::ToString(Stored("PRICE", 101)), "19.00");

  // Refresh reads the current record again.
  Exec("update ITEMS set TEXT = 'Bread kvass' where IDKEY = 101");
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("TEXT").AsString(), "Bread kvass");

  // Cancel of an insert leaves nothing behind.
  ds.Append();
  ds.FieldByName("TEXT").SetAsString("never");
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 4);
  // After the cancel the record that was current before the append is current again.
  EXPECT_EQ(ds.FieldByName("IDKEY").AsInteger(), 101);

  // Delete removes the record here and in the database.
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_TRUE(db::IsNull(Stored("IDKEY", 101)));
  ds.Close();
  EXPECT_EQ(ds.State(), DataSetState::Inactive);
}

TEST_F(DataSetTest, CancelAfterAnUncommittedPostRollsBackThroughTheContainer) {
  DataSet ds;
  SetUpItems(ds);
  ds.SetAutoCommit(false);
  db::DataSetsContainer container;
  // Cancel by itself only drops the pending edit. This handler is what undoes the earlier post,
  // which is still uncommitted in the update transaction.
  container.OnDataSetEvent = [](DataSet& d, DataSetEvent e) {
    if (e == DataSetEvent::AfterCancel && d.UpdateTransaction()->Active()) d.UpdateTransaction()->Rollback();
  };
  ds.SetContainer(&container);
  ds.Open();
  ds.Edit();
  ds.FieldByName("PRICE").SetAsDecimal(D("99.99"));
  ds.Post();
  // Without auto-commit the post leaves the transaction open.
  EXPECT_TRUE(write.Active());
  ds.Edit();
  ds.FieldByName("PRICE").SetAsDecimal(D("1"));
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("PRICE").AsDecimal().ToString(), "99.99") << "the posted value is shown until reopen";
  EXPECT_FALSE(write.Active());
  // Only reading the table again brings back 45.50, because the rollback does not touch the rows
  // already loaded.
  ds.Reopen();
  EXPECT_EQ(ds.FieldByName("PRICE").AsDecimal().ToString(), "45.50");
}

TEST_F(DataSetTest, ContainerHearsEveryEventOfItsMembersInOrder) {
  DataSet ds;
  SetUpItems(ds);
  db::DataSetsContainer container;
  std::vector<DataSetEvent> seen;
  container.OnDataSetEvent = [&](DataSet& d, DataSetEvent e) {
    EXPECT_EQ(d.Name(), "Items");
    // Scroll events are left out, so the list below shows only the events of the calls themselves.
    if (e != DataSetEvent::BeforeScroll && e != DataSetEvent::AfterScroll) seen.push_back(e);
  };
  ds.SetContainer(&container);
  ds.Open();
  ds.Append();
  ds.FieldByName("TEXT").SetAsString("x");
  ds.Post();
  ds.Edit();
  ds.Cancel();
  ds.Delete();
  ds.Refresh();
  ds.Close();
  using E = DataSetEvent;
  // Each call gives a before and an after event; an append has OnNewRecord between them, when the
  // record exists but can still be filled.
  EXPECT_THAT(seen, ::testing::ElementsAre(E::BeforeOpen, E::AfterOpen, E::BeforeInsert, E::OnNewRecord, E::AfterInsert,
                                           E::BeforePost, E::AfterPost, E::BeforeEdit, E::AfterEdit, E::BeforeCancel,
                                           E::AfterCancel, E::BeforeDelete, E::AfterDelete, E::BeforeRefresh,
                                           E::AfterRefresh, E::BeforeClose, E::AfterClose));
}

TEST_F(DataSetTest, NewRecordHandlerSeesTheGeneratedKey) {
  DataSet ds;
  SetUpItems(ds);
  int keyInHandler = 0;
  ds.OnNewRecord = [&](DataSet& d) {
    keyInHandler = d.FieldByName("IDKEY").AsInteger();
    d.FieldByName("QTY").SetAsInteger(1);
  };
  ds.Open();
  ds.Append();
  EXPECT_EQ(keyInHandler, 101);
  // The column has three decimal places, so the integer 1 reads as 1.000.
  EXPECT_EQ(ds.FieldByName("QTY").AsDecimal().ToString(), "1.000");
  ds.Cancel();
}

TEST_F(DataSetTest, MacrosAreReplacedBeforeThePrepare) {
  DataSet ds;
  SetUpItems(ds);
  EXPECT_EQ(ds.Macro("wheresearch"), "");
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.SetMacro("WhereSearch", " and TEXT containing :aname");
  // The parameter is there before the reopen, so setting a macro brings the parameter list up to
  // date at once.
  ASSERT_NE(ds.FindParam("ANAME"), nullptr) << "a parameter that the macro brings in";
  // CONTAINING ignores case, so "SOL" finds Solyanka.
  ds.ParamByName("aName").SetAsString("SOL");
  ds.Reopen();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("TEXT").AsString(), "Solyanka");
  ds.SetMacro("WHERESEARCH", "");
  ds.Reopen();
  EXPECT_EQ(ds.RecordCount(), 3);
  // The parameter went away together with the macro text that had brought it in.
  EXPECT_EQ(ds.FindParam("aname"), nullptr);
  EXPECT_THROW(ds.SetMacro("NoSuchMacro", "x"), db::Error);
}

TEST_F(DataSetTest, ParametersAreMatchedByNameInAnyCase) {
  DataSet ds(&database);
  // Both kinds of mark are used, and one name comes twice in different case, so three marks make
  // two parameters.
  ds.SetSelectSQL("select TEXT from ITEMS where IDGROUP = :IdGroup and PRICE > ?minPrice and IDGROUP = :IDGROUP");
  EXPECT_EQ(ds.Params().Count(), 2);
  ds.ParamByName("idgroup").SetAsInteger(1);
  ds.ParamByName("MINPRICE").SetAsDecimal(D("50"));
  // Group 1 has prices 45.50 and 52.00; only the second is above 50.
  ds.Open();
  ASSERT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("TEXT").AsString(), "Solyanka");
}

TEST_F(DataSetTest, DetailFollowsItsMaster) {
  DataSet groups(&database);
  groups.SetSelectSQL("select IDKEY, TEXT from GROUPS order by IDKEY");
  db::DataSource groupsSource(&groups);
  DataSet items(&database);
  // The detail's parameter has the name of a master field and takes its value from the master's
  // current record.
  items.SetSelectSQL("select TEXT from ITEMS where IDGROUP = :IdKey order by IDKEY");
  items.SetDataSource(&groupsSource);
  int opens = 0;
  items.AfterOpen = [&](DataSet&) { ++opens; };

  groups.Open();
  items.Open();
  EXPECT_EQ(items.RecordCount(), 2);
  groups.Next();
  EXPECT_EQ(items.RecordCount(), 1);
  EXPECT_EQ(items.FieldByName("TEXT").AsString(), "Tea");
  // One open by the test and one caused by the move to the second group.
  EXPECT_EQ(opens, 2);
  groups.Refresh();  // same row, same key: the detail stays as it is
  EXPECT_EQ(opens, 2);
  groups.Close();
  EXPECT_FALSE(items.Active());
}

TEST_F(DataSetTest, NoWaitUpdateOfARowHeldByAnotherConnectionFailsWithALockConflict) {
  // A second connection holds the row, since a transaction does not conflict with its own changes.
  db::Database other;
  Connect(other);
  db::Transaction holder(&other);
  holder.UseReadCommittedPreset();
  db::Query hold(&other, &holder);
  hold.SetSQL("update ITEMS set TEXT = TEXT where IDKEY = 1");
  hold.ExecQuery();  // uncommitted: the row stays locked

  db::Transaction lockTr(&database);
  // With nowait the update fails at once. Waiting would never end here, as the same thread has to
  // release the row.
  lockTr.Params() = {"read_committed", "rec_version", "nowait"};
  db::Query update(&database, &lockTr);
  update.SetSQL("update ITEMS set PRICE = 1 where IDKEY = :id");
  update.ParamByName("id").SetAsInteger(1);
  try {
    update.ExecQuery();
    FAIL() << "the update went through a held row";
  } catch (const db::Error& e) {
    EXPECT_TRUE(db::IsLockConflict(e)) << e.what();
  }
  // The failed update leaves its transaction open, so that is ended before the statement runs a
  // second time.
  lockTr.Rollback();
  holder.Commit();
  update.ExecQuery();  // free again
  lockTr.Commit();
}

TEST_F(DataSetTest, UpdatesOnlyTheChangedColumnsWhenAsked) {
  DataSet ds;
  SetUpItems(ds);
  ds.SetUpdateChangedFieldsOnly(true);
  ds.Open();
  ds.Edit();
  ds.FieldByName("TEXT").SetAsString("Borscht with cream");
  // The data set still holds 45.50 at this point. Writing all columns back would overwrite the
  // 47.00.
  Exec("update ITEMS set PRICE = 47.00 where IDKEY = 1");  // someone else, meanwhile
  ds.Post();
  EXPECT_EQ(db::ToString(Stored("TEXT", 1)), "Borscht with cream");
  EXPECT_EQ(db::ToString(Stored("PRICE", 1)), "47.00") << "the price was not written back";
  EXPECT_EQ(ds.FieldByName("PRICE").AsString(), "47.00") << "refreshed after the post";

  int transactionsStarted = 0;
  // A write needs the update transaction, so a count of 0 starts shows that the second post sent
  // nothing.
  write.OnBeforeStart = [&](db::Transaction&) { ++transactionsStarted; };
  ds.Edit();
  ds.Post();  // nothing changed: no statement runs
  EXPECT_EQ(transactionsStarted, 0);
}

TEST_F(DataSetTest, DecimalsStayExact) {
  DataSet ds;
  SetUpItems(ds);
  ds.Open();
  ds.Append();
  ds.FieldByName("PRICE").SetAsFloat(0.1 + 0.2);    // 0.30000000000000004
  // 0.3335 lies halfway between 0.333 and 0.334; the even last digit wins, which gives 0.334. The
  // rounding happens on assignment, before the post.
  ds.FieldByName("QTY").SetAsDecimal(D("0.3335"));  // 3 places: half to even
  EXPECT_EQ(ds.FieldByName("PRICE").AsString(), "0.30");
  EXPECT_EQ(ds.FieldByName("QTY").AsString(), "0.334");
  ds.Post();
  ds.Edit();
  // Halfway again: 2.345 goes down to the even 2.34, while 2.355 below goes up to 2.36.
  ds.FieldByName("PRICE").SetAsDecimal(D("2.345"));
  EXPECT_EQ(ds.FieldByName("PRICE").AsString(), "2.34");
  ds.FieldByName("PRICE").SetAsDecimal(D("2.355"));
  EXPECT_EQ(ds.FieldByName("PRICE").AsString(), "2.36");
  ds.Post();
  const int key = ds.FieldByName("IDKEY").AsInteger();
  EXPECT_EQ(db::ToString(Stored("PRICE", key)), "2.36");
  EXPECT_EQ(db::ToString(Stored("QTY", key)), "0.334");
  // Sums of money come back exact, whatever their number of terms.
  Exec("update ITEMS set PRICE = 0.10 where IDKEY in (1, 2, 3)");
  // The key limit leaves out the record posted above. Three times 0.10 is 0.30, which equals 0.3
  // because decimals compare by value.
  EXPECT_EQ(db::ToDecimal(db::QueryValue(database, read, "select sum(PRICE) from ITEMS where IDKEY < 4")), D("0.3"));
}

TEST_F(DataSetTest, BigIntegersCanComeAsDecimals) {
  DataSet ds(&database);
  // The second number is too large for 32 bits, so a conversion through a plain integer would
  // show.
  ds.SetSelectSQL("select count(*) as N, cast(12345678901 as bigint) as B from ITEMS");
  ds.SetBigIntAsDecimal(true);
  ds.Open();
  EXPECT_EQ(ds.FieldByName("N").DataType(), db::FieldType::Decimal);
  EXPECT_EQ(ds.FieldByName("N").AsInteger(), 3);
  EXPECT_EQ(ds.FieldByName("B").AsDecimal(), D("12345678901"));
  // The stored value itself is a Decimal, not an integer converted on reading.
  EXPECT_TRUE(std::holds_alternative<Decimal>(ds.FieldByName("B").Value()));
}

TEST_F(DataSetTest, CalculatedFieldsFollowTheRecord) {
  DataSet ds;
  SetUpItems(ds);
  // The field is not in the select; OnCalcFields fills it from the other fields of the record.
  ds.AddCalculatedField("html_text", db::FieldType::String, 200);
  ds.OnCalcFields = [](DataSet& d) {
    d.FieldByName("html_text").SetAsString("<b>" + d.FieldByName("TEXT").AsString() + "</b>");
  };
  ds.Open();
  EXPECT_TRUE(ds.FieldByName("HTML_TEXT").Calculated());
  EXPECT_EQ(ds.FieldByName("html_text").AsString(), "<b>Borscht</b>");
  ds.Last();
  EXPECT_EQ(ds.FieldByName("html_text").AsString(), "<b>Tea</b>");
  ds.Edit();
  ds.FieldByName("TEXT").SetAsString("Green tea");
  // The calculated text follows an edit at once, before the post.
  EXPECT_EQ(ds.FieldByName("html_text").AsString(), "<b>Green tea</b>");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("html_text").AsString(), "<b>Green tea</b>");
}

TEST_F(DataSetTest, RequiredFieldsStopThePost) {
  DataSet ds;
  SetUpItems(ds);
  ds.DeclareField("TEXT").required = true;
  ds.Open();
  ds.Append();
  EXPECT_THROW(ds.Post(), db::Error);
  // The failed post keeps the new record in its insert state, so the missing field can be filled
  // in and the post repeated.
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  ds.FieldByName("TEXT").SetAsString("Compote");
  ds.Post();
  EXPECT_EQ(ds.State(), DataSetState::Browse);
}

TEST_F(DataSetTest, NavigatesAndLocates) {
  DataSet ds;
  SetUpItems(ds);
  ds.Open();
  EXPECT_TRUE(ds.Bof());
  std::vector<std::string> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) seen.push_back(ds.FieldByName("TEXT").AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"Borscht", "Solyanka", "Tea"}));
  // Running past the end sets Eof but leaves the last record current.
  EXPECT_EQ(ds.RecNo(), 3);
  ds.Prior();
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Prior();
  // The first of these two steps reaches record 1; the second finds nothing before it and sets
  // Bof.
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_TRUE(ds.Locate("text", std::string("tea"), {.caseInsensitive = true}));
  EXPECT_EQ(ds.RecNo(), 3);
  // Found by value: 52 matches the stored 52.00.
  EXPECT_TRUE(ds.Locate("PRICE", D("52")));
  EXPECT_EQ(ds.FieldByName("TEXT").AsString(), "Solyanka");
  EXPECT_FALSE(ds.Locate("TEXT", std::string("Coffee")));
  // A partial key matches the beginning of the text, so "Bor" finds Borscht.
  EXPECT_TRUE(ds.Locate("TEXT", std::string("Bor"), {.partialKey = true}));
  EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(DataSetTest, AGridReadsEveryRowWithoutMovingTheDataSet) {
  DataSet ds;
  SetUpItems(ds);
  ds.AddCalculatedField("html_text", db::FieldType::String, 100);
  ds.OnCalcFields = [](DataSet& d) {
    d.FieldByName("html_text").SetAsString("<i>" + d.FieldByName("TEXT").AsString() + "</i>");
  };
  int scrolls = 0;
  ds.AfterScroll = [&](DataSet&) { ++scrolls; };
  ds.Open();
  ds.Next();
  std::vector<std::string> shown;
  // Rows are numbered from 1. Calculated fields are worked out for the row asked for, although
  // another one is current.
  for (int r = 1; r <= ds.RecordCount(); ++r) shown.push_back(db::ToString(ds.ValueAt(r, ds.FieldByName("html_text"))));
  EXPECT_EQ(shown, (std::vector<std::string>{"<i>Borscht</i>", "<i>Solyanka</i>", "<i>Tea</i>"}));
  EXPECT_EQ(db::ToString(ds.ValueAt(3, ds.FieldByName("PRICE"))), "12.00");
  // There are three rows, so row 4 gives null and no error.
  EXPECT_TRUE(db::IsNull(ds.ValueAt(4, ds.FieldByName("PRICE"))));
  EXPECT_EQ(ds.RecNo(), 2);
  // Only the call to Next is counted; neither the open nor the reads by row raise a scroll event.
  EXPECT_EQ(scrolls, 1);
}

TEST_F(DataSetTest, RefreshDropsARecordThatNoLongerQualifies) {
  DataSet ds;
  SetUpItems(ds);
  // The refresh statement has the condition on the group too, so a row that left group 1 is not
  // found and is dropped. The next record then becomes current.
  ds.SetRefreshSQL("select * from ITEMS where IDKEY = :OLD_IDKEY and IDGROUP = 1");
  ds.Open();
  Exec("update ITEMS set IDGROUP = 2 where IDKEY = 1");
  ds.Refresh();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("TEXT").AsString(), "Solyanka");
}

TEST_F(DataSetTest, FilterIsAFlagThatCanBeSwitchedOff) {
  DataSet ds;
  SetUpItems(ds);
  ds.OnFilterRecord = [](DataSet& d) { return d.FieldByName("IDGROUP").AsInteger() == 2; };
  ds.SetFiltered(true);
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 1);
  ds.Close();
  // The handler stays assigned; with the flag off it is not asked, and all three rows come.
  ds.SetFiltered(false);
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_F(DataSetTest, ExecuteBlockRowsKeepTheirOwnVariables) {
  DataSet ds(&database);
  // Only :places is a parameter of the data set. :n in the body is the block's own variable and
  // must reach the server unchanged.
  ds.SetSelectSQL(
      "execute block (n integer = :places) returns (seat integer, text varchar(20)) as "
      "declare i integer; begin i = -1; while (i <= :n) do begin seat = i; text = 'Seat ' || i; suspend; "
      "if (i = -1) then i = 1; else i = i + 1; end end");
  ds.ParamByName("PLACES").SetAsInteger(3);
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 4);  // -1, 1, 2, 3
  ds.Last();
  EXPECT_EQ(ds.FieldByName("TEXT").AsString(), "Seat 3");
}

namespace {

// Counts each kind of notice. It is a plain struct, so a copy serves as a snapshot of the counts.
struct Recorder : db::DataLink {
  int data = 0, record = 0, state = 0, scrolled = 0;
  void DataChanged(DataSet&) override { ++data; }
  void RecordChanged(DataSet&, db::Field*) override { ++record; }
  void StateChanged(DataSet&) override { ++state; }
  void Scrolled(DataSet&) override { ++scrolled; }
};

}  // namespace

TEST_F(DataSetTest, ObserversHearOfChangesUnlessControlsAreDisabled) {
  DataSet ds;
  SetUpItems(ds);
  db::DataSource source(&ds);
  Recorder rec;
  source.AddLink(&rec);
  ds.Open();
  EXPECT_EQ(rec.data, 1);
  EXPECT_EQ(rec.state, 1);
  ds.Next();
  EXPECT_EQ(rec.scrolled, 1);
  ds.Edit();
  ds.FieldByName("TEXT").SetAsString("y");
  EXPECT_EQ(rec.record, 1);
  ds.Cancel();

  // The changes below are compared with this snapshot, so notices from the first part do not
  // matter.
  const Recorder before = rec;
  ds.DisableControls();
  ds.First();
  ds.Edit();
  ds.FieldByName("TEXT").SetAsString("z");
  ds.Cancel();
  EXPECT_EQ(rec.data, before.data);
  EXPECT_EQ(rec.record, before.record);
  EXPECT_EQ(rec.scrolled, before.scrolled);
  ds.EnableControls();
  EXPECT_EQ(rec.data, before.data + 1) << "one summary notice";
  // rec is declared after source and destroyed before it, so the link has to be taken out first.
  source.RemoveLink(&rec);
}

TEST_F(DataSetTest, TransactionEventsBracketEveryWrite) {
  std::vector<std::string> log;
  // Only the update transaction is watched, so reads leave nothing in the log.
  write.OnBeforeStart = [&](db::Transaction&) { log.push_back("start"); };
  write.OnAfterEnd = [&](db::Transaction&, db::EndAction a, bool) {
    log.push_back(a == db::EndAction::Commit ? "commit" : "rollback");
  };
  DataSet ds;
  SetUpItems(ds);
  ds.Open();
  ds.Edit();
  ds.FieldByName("QTY").SetAsInteger(2);
  ds.Post();
  ds.Delete();
  // With auto-commit the post and the delete each run in a transaction of their own.
  EXPECT_EQ(log, (std::vector<std::string>{"start", "commit", "start", "commit"}));
}

TEST_F(DataSetTest, ClosingTheDatabaseClosesItsDataSetsAndEndsTransactions) {
  DataSet ds;
  SetUpItems(ds);
  // Keeps the post uncommitted, so that closing the database finds an update transaction still
  // open.
  ds.SetAutoCommit(false);
  ds.Open();
  ds.Edit();
  ds.FieldByName("TEXT").SetAsString("lost");
  ds.Post();
  database.Close();
  EXPECT_FALSE(ds.Active());
  EXPECT_FALSE(write.Active());
  database.Open();
  ds.Open();
  EXPECT_EQ(ds.FieldByName("TEXT").AsString(), "Borscht") << "the uncommitted post was rolled back";
}

TEST_F(DataSetTest, MovingAwayPostsAChangedRecordAndDropsAnUntouchedNewOne) {
  DataSet ds;
  SetUpItems(ds);
  // Values set by this handler do not make the record modified. Otherwise the untouched record
  // below would be posted instead of dropped.
  ds.OnNewRecord = [](DataSet& d) { d.FieldByName("QTY").SetAsInteger(1); };
  ds.Open();
  ds.Insert();
  EXPECT_EQ(ds.RecNo(), 1) << "inserted before the current record";
  EXPECT_FALSE(ds.Modified());
  ds.Last();  // nothing typed: the new record is dropped
  EXPECT_EQ(ds.RecordCount(), 3);

  ds.First();
  ds.Insert();
  ds.FieldByName("TEXT").SetAsString("Uzvar");
  ds.Last();  // typed: posted on the way
  EXPECT_EQ(ds.RecordCount(), 4);
  EXPECT_TRUE(ds.Locate("TEXT", std::string("Uzvar")));
  // The new key is higher than the others and would sort last, but the record stays where it was
  // inserted until the set is read again.
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(db::ToString(Stored("TEXT", ds.FieldByName("IDKEY").AsInteger())), "Uzvar");
}

TEST_F(DataSetTest, OldParametersCarryTheValuesBeforeTheEdit) {
  DataSet ds;
  SetUpItems(ds);
  // Replaces the usual update by one that can change the key. Old and new values are both needed:
  // the row is found by 3 and 'Tea' and becomes 30 and 'Black tea'.
  ds.SetUpdateSQL("update ITEMS set IDKEY = :IDKEY, TEXT = :Text where IDKEY = :old_idkey and TEXT = :OLD_TEXT");
  ds.Open();
  ds.Last();
  ds.Edit();
  ds.FieldByName("IDKEY").SetAsInteger(30);
  ds.FieldByName("TEXT").SetAsString("Black tea");
  EXPECT_EQ(ds.FieldByName("IDKEY").OldValue(), db::Variant{std::int64_t{3}});
  ds.Post();
  EXPECT_TRUE(db::IsNull(Stored("TEXT", 3)));
  EXPECT_EQ(db::ToString(Stored("TEXT", 30)), "Black tea");
}

TEST_F(DataSetTest, ManyDifferentMacroTextsInOneSession) {
  // Each search text makes a statement of its own; older ones give way.
  DataSet ds;
  SetUpItems(ds);
  for (int round = 0; round < 40; ++round) {
    // The keys 100 to 139 are not in the table, so each round has a new statement text but the
    // same three rows.
    ds.SetMacro("WhereSearch", " and IDKEY <> " + std::to_string(100 + round));
    ds.Reopen();
    ASSERT_EQ(ds.RecordCount(), 3);
    ds.Edit();
    ds.FieldByName("QTY").SetAsInteger(round);
    ds.Post();  // insert/update/refresh statements share the cache with the selects
  }
  ds.Last();
  EXPECT_EQ(ds.FieldByName("TEXT").AsString(), "Tea");
  // Each reopen starts at the record with key 1, so that row keeps the number of the last round,
  // 39.
  EXPECT_EQ(db::ToInt64(Stored("QTY", 1)), 39);
}

TEST_F(DataSetTest, AHandlerMayPostWhileTheDataSetOpens) {
  // A header that creates itself when it opens empty, with its lines as a detail.
  DataSet header;
  SetUpItems(header);
  // Only the select is replaced; the insert statement and the generator stay, and the handler's
  // post needs them.
  header.SetSelectSQL("select * from ITEMS where IDGROUP = :grp");
  // No item belongs to group 7, so the first open comes up empty.
  header.ParamByName("grp").SetAsInteger(7);
  db::DataSource headerSource(&header);
  DataSet lines(&database);
  lines.SetSelectSQL("select * from ITEMS where IDGROUP = :IDKEY");
  lines.SetDataSource(&headerSource);
  // Runs inside Open, so append and post have to work before that call has returned.
  header.AfterOpen = [](DataSet& d) {
    if (!d.IsEmpty()) return;
    d.Append();
    d.FieldByName("IDGROUP").SetAsInteger(7);
    d.FieldByName("TEXT").SetAsString("new header");
    d.Post();
  };
  header.Open();
  lines.Open();
  EXPECT_EQ(header.RecordCount(), 1);
  EXPECT_EQ(header.FieldByName("IDKEY").AsInteger(), 101);
  // The detail takes its parameter from the key of the header that was made during the open.
  EXPECT_EQ(lines.ParamByName("idkey").AsInteger(), 101);
  EXPECT_EQ(db::ToString(Stored("TEXT", 101)), "new header");
  header.Reopen();  // it exists now: opened as it is
  EXPECT_EQ(header.RecordCount(), 1);
  EXPECT_FALSE(lines.Active()) << "the detail closed with its master";
}
