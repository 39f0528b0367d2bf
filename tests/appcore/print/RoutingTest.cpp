// The editable routing list of one server name: its rows, and the insert,
// update and delete statements on XF_DEPOT_TERM.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appcore/MainModule.h"
#include "tests/appcore/billcore/BillTestSupport.h"

namespace {

// Edits the routing list of one terminal through its data set and then checks the table itself.
// Rows reads the open list as sorted "department|printer" texts, so the order of the query does
// not matter. The test appends, changes and deletes a row and commits TrWrite once before it
// counts the results.
std::vector<std::string> Rows(db::DataSet& ds) {
  std::vector<std::string> rows;
  for (ds.First(); !ds.Eof(); ds.Next())
    rows.push_back(ds.FieldByName("TEXT").AsString() + "|" + ds.FieldByName("PRINTERNAME").AsString());
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(Routing, RowsOfOneServerAreEdited) {
  billtest::DemoDatabase database;
  // A row of another terminal: it must not be listed, and the edits must not touch it.
  database.Exec(
      "insert into xf_depot_term (idkey, iddepot, terminalname, printername) values (91, 20, 'kassa 2', 'bar2')");
  auto m = billtest::NewModule(database.File());
  db::DataSet& routing = m->xf_depot_printers;
  // Set before Open, because it selects the rows; the letter case differs from the stored name on
  // purpose.
  routing.ParamByName("terminalname").SetAsString("KASSA 1");
  routing.Open();
  EXPECT_EQ(Rows(routing), (std::vector<std::string>{"Бар|bar", "Десерти|kitchen", "Кухня|kitchen"}));

  routing.Append();
  routing.FieldByName("IDDEPOT").SetAsInteger(30);
  routing.FieldByName("TERMINALNAME").SetAsString("kassa 1");
  routing.FieldByName("PRINTERNAME").SetAsString("dessert");
  routing.Post();
  // IDKEY was not filled in by the test, so Post has to supply it. It is read before Locate moves
  // the data set to another row.
  const std::int64_t key = routing.FieldByName("IDKEY").AsInt64();
  EXPECT_GT(key, 0);
  // An ASSERT, because Edit would otherwise change whatever row is current.
  ASSERT_TRUE(routing.Locate("IDKEY", db::Variant{std::int64_t{1}}));
  routing.Edit();
  routing.FieldByName("PRINTERNAME").SetAsString("kitchen 2");
  routing.Post();
  ASSERT_TRUE(routing.Locate("IDKEY", db::Variant{std::int64_t{2}}));
  routing.Delete();
  // The three edits are made in the write transaction and are committed together before the counts
  // below.
  m->TrWrite.Commit();

  EXPECT_EQ(database.Int("select count(*) from xf_depot_term where idkey = " + std::to_string(key) +
                         " and iddepot = 30 and printername = 'dessert'"),
            1);
  EXPECT_EQ(database.Int("select count(*) from xf_depot_term where idkey = 1 and printername = 'kitchen 2'"), 1);
  EXPECT_EQ(database.Int("select count(*) from xf_depot_term where idkey = 2"), 0);
  EXPECT_EQ(database.Int("select count(*) from xf_depot_term where idkey = 91"), 1);
}

}  // namespace
