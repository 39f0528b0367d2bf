// The adapter over the data layer, on a real embedded database.
#include <filesystem>
#include <future>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/webui/DataControls.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/rtl/SafeHtml.h"
#include "platform/webui/Session.h"

namespace {

class DbDataAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("webui_db_" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    database_.SetDatabaseName((dir_ / "test.fdb").string());
    database_.Params() = {"user_name=SYSDBA", "lc_ctype=UTF8"};
    database_.CreateDatabase();
    read_.UseReadCommittedPreset();
    write_.UseReadCommittedPreset();
    Exec("create table ITEMS (IDKEY integer not null primary key, TEXT varchar(50))");
    Exec("insert into ITEMS values (1, 'Borscht')");
    Exec("insert into ITEMS values (2, 'Tea')");
    Exec("insert into ITEMS values (3, 'Coffee')");
    items_.SetDatabase(&database_);
    items_.SetTransaction(&read_);
    items_.SetUpdateTransaction(&write_);
    items_.SetSelectSQL("select IDKEY, TEXT from ITEMS order by IDKEY");
    items_.SetUpdateSQL("update ITEMS set TEXT = :TEXT where IDKEY = :OLD_IDKEY");
    items_.Open();
  }
  void TearDown() override {
    items_.Close();
    try {
      database_.DropDatabase();
    } catch (...) {}
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Exec(const std::string& sql) {
    db::Transaction tr(&database_);
    db::Query q(&database_, &tr);
    q.SetSQL(sql);
    q.ExecQuery();
    tr.Commit();
  }

  std::filesystem::path dir_;
  db::Database database_;
  db::Transaction read_{&database_};
  db::Transaction write_{&database_};
  db::DataSet items_{&database_};
  db::DataSource source_{&items_};
};

TEST_F(DbDataAdapterTest, RowsAndTheCurrentRow) {
  webui::DbDataAdapter a(source_);
  ASSERT_TRUE(a.Active());
  EXPECT_EQ(a.RowCount(), 3);
  EXPECT_EQ(a.Text(2, "text"), "Coffee");
  EXPECT_EQ(a.Text(0, "IDKEY"), "1");
  EXPECT_EQ(a.CurrentRow(), 0);
  a.SetCurrentRow(1);
  EXPECT_EQ(items_.RecNo(), 2);
  EXPECT_EQ(a.CurrentText("TEXT"), "Tea");
}

TEST_F(DbDataAdapterTest, ReadingOtherRowsKeepsAnEditOpen) {
  webui::DbDataAdapter a(source_);
  a.SetCurrentRow(1);
  a.SetText("TEXT", "Green tea");
  EXPECT_EQ(items_.State(), db::DataSetState::Edit);
  EXPECT_EQ(a.Text(0, "TEXT"), "Borscht");
  EXPECT_EQ(a.Text(1, "TEXT"), "Green tea");
  EXPECT_EQ(items_.State(), db::DataSetState::Edit);
  EXPECT_EQ(items_.RecNo(), 2);
}

TEST_F(DbDataAdapterTest, NotifiesReopenScrollAndEdits) {
  webui::DbDataAdapter a(source_);
  std::vector<webui::DataAdapter::Change> seen;
  auto sub = a.Subscribe([&](webui::DataAdapter::Change c) { seen.push_back(c); });
  a.Text(1, "TEXT");  // reading rows notifies nobody
  EXPECT_TRUE(seen.empty());
  items_.Next();
  items_.Reopen();
  using C = webui::DataAdapter::Change;
  EXPECT_NE(std::find(seen.begin(), seen.end(), C::Scroll), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), C::Reset), seen.end());
  Exec("update ITEMS set TEXT = 'Milk' where IDKEY = 3");
  items_.Reopen();
  EXPECT_EQ(a.Text(2, "TEXT"), "Milk");
}

// An edit field bound to the adapter shows and takes the values of a record
// being inserted, and the first keystroke on a browsing record is not lost
// when the data set goes into edit and refreshes the field.
TEST_F(DbDataAdapterTest, DataAwareEditOfInsertedAndBrowsingRecords) {
  items_.SetInsertSQL("insert into ITEMS (IDKEY, TEXT) values (:IDKEY, :TEXT)");
  webui::DbDataAdapter a(source_);
  struct TypedEdit : webui::DBEdit {
    void Type(const std::string& value) { AcceptInput(value); }
  } edit;
  edit.SetDataSource(&a, "TEXT");
  EXPECT_EQ(edit.Text(), "Borscht");

  edit.Type("Borscht with garlic");
  EXPECT_EQ(items_.State(), db::DataSetState::Edit);
  EXPECT_EQ(items_.FieldByName("TEXT").AsString(), "Borscht with garlic");
  items_.Cancel();

  items_.Append();
  items_.FieldByName("IDKEY").SetAsInteger(4);
  items_.FieldByName("TEXT").SetAsString("Pampushky");
  EXPECT_EQ(edit.Text(), "Pampushky");
  edit.Type("Varenyky");
  EXPECT_EQ(items_.FieldByName("TEXT").AsString(), "Varenyky");
  items_.Cancel();
}

TEST_F(DbDataAdapterTest, OneAdapterPerSourceAndSessionUntilTheSessionEnds) {
  auto session = std::make_unique<webui::Session>("s", webui::SessionClasses{}, webui::ClientInfo{}, "");
  session->Start();
  struct Got {
    webui::DbDataAdapter* first;
    webui::DbDataAdapter* second;
    std::weak_ptr<void> kept;
  };
  std::promise<Got> got;
  session->Post([&] {
    webui::DbDataAdapter* first = webui::AdapterFor(source_);
    got.set_value({first, webui::AdapterFor(source_), webui::Session::Current()->FindResource(&source_)});
  });
  const Got adapters = got.get_future().get();
  EXPECT_EQ(adapters.first, adapters.second);
  EXPECT_EQ(adapters.kept.lock().get(), adapters.first);
  EXPECT_THROW(webui::AdapterFor(source_), webui::Error);  // not on a session thread
  session.reset();
  EXPECT_TRUE(adapters.kept.expired()) << "the session's end destroys its adapters";
  // The destroyed adapter has left the data source: moving and reopening it
  // reaches no adapter (a sanitizer build catches one still linked).
  items_.Next();
  items_.Reopen();
}

}  // namespace

namespace {

// Typing into a data-aware field: an emptied or half-typed number leaves the
// field empty instead of failing; blanks and a decimal comma are accepted.
TEST_F(DbDataAdapterTest, TypedNumbersAndEmptyTexts) {
  webui::DbDataAdapter a(source_);
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"", ""}, {"-", ""}, {" 1 2 ", "12"}, {"7,0", "7"}, {".", ""}};
  for (const auto& c : cases) {
    a.SetText("IDKEY", c.typed);
    EXPECT_EQ(items_.FieldByName("IDKEY").AsString(), c.stored) << '"' << c.typed << '"';
  }
  items_.Cancel();
}

TEST_F(DbDataAdapterTest, ARecordBeingInsertedShowsItsOwnValues) {
  webui::DbDataAdapter a(source_);
  items_.Append();
  EXPECT_EQ(a.CurrentText("TEXT"), "");
  a.SetText("TEXT", "Soup");
  EXPECT_EQ(a.CurrentText("TEXT"), "Soup");
  items_.Cancel();
  EXPECT_EQ(a.CurrentText("TEXT"), "Borscht");
}

// A grid's HTML cell keeps the tags of a markup field only: a database text,
// or a plain text written to the markup field, shows as text.
TEST_F(DbDataAdapterTest, OnlyMarkupFieldsKeepTheirTags) {
  Exec("update ITEMS set TEXT = '<b>Tea</b> & milk' where IDKEY = 2");
  items_.Close();
  items_.AddMarkupField("html_TEXT", 100);
  items_.OnCalcFields = [](db::DataSet& d) {
    const std::string text = d.FieldByName("TEXT").AsString();
    db::Field& cell = d.FieldByName("html_TEXT");
    if (d.FieldByName("IDKEY").AsInteger() == 1)
      cell.SetAsString(text + " <i>plain</i>");
    else
      cell.SetAsHtml(rtl::SafeHtml::Markup("<b>") + rtl::SafeHtml::Escape(text) + rtl::SafeHtml::Markup("</b>"));
  };
  items_.Open();
  webui::DbDataAdapter a(source_);
  const struct {
    int row;
    const char* field;
    const char* html;
  } cases[] = {
      {0, "html_TEXT", "Borscht &lt;i&gt;plain&lt;/i&gt;"},  // the current row
      {1, "html_TEXT", "<b>&lt;b&gt;Tea&lt;/b&gt; &amp; milk</b>"},
      {1, "TEXT", "&lt;b&gt;Tea&lt;/b&gt; &amp; milk"},
      {2, "html_TEXT", "<b>Coffee</b>"},
  };
  for (const auto& c : cases) EXPECT_EQ(a.Html(c.row, c.field).Text(), c.html) << c.row << ' ' << c.field;
  EXPECT_THROW(items_.FieldByName("TEXT").SetAsHtml(rtl::SafeHtml::Escape("x")), db::Error);
}

}  // namespace
