// Stock document data sets of the session data module (inventory counts,
// write-offs, transfers, goods receipts): lists by date, lines of a document,
// new keys, auto-commit and the totals kept after every line change.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BillTestSupport.h"
#include "appcore/DataSetHelpers.h"
#include "appcore/UserErrors.h"

namespace {

using billtest::DemoDatabase;
using billtest::NewModule;
using DataSetMember = db::DataSet TUniMainModule::*;

// A date without a time, to match the IDDATE values that the header lists are opened for.
db::Variant Today() { return db::Variant{rtl::DateTime::Now().DateOnly()}; }
db::Variant Yesterday() { return db::Variant{rtl::DateTime::Now().DateOnly().AddDays(-1)}; }
// Built from text so that a figure such as 0.333 is held exactly, without passing through a binary
// floating-point number.
db::Variant Dec(const char* text) { return db::Variant{rtl::Decimal::FromString(text)}; }

// One document type: its three data sets, its tables and a demo document of today.
struct DocType {
  // Also the last part of the test name, so it has to be unique among the types and made of
  // letters, digits or underscores.
  const char* name;
  // Pointers to members, not to data sets, because each test creates its own module. The header
  // and line sets hold lists, while single is opened by the key of one line.
  DataSetMember header, lines, single;
  const char* headerTable;
  const char* lineTable;
  const char* documentKey;  // the line column naming its document
  const char* quantity;     // the quantity that the sale total counts
  int demoDocument, demoLine;
};

// GoogleTest finds this overload through the type's namespace and prints the name in its messages
// in place of the bytes of the struct.
void PrintTo(const DocType& type, std::ostream* os) { *os << type.name; }

// DetailLines picks its types by index 1 to 3, so inventory has to stay first and a new type
// belongs at the end, with the index list extended if its lines follow their header.
const DocType kTypes[] = {
    {"inventory", &TUniMainModule::Inventory, &TUniMainModule::InventoryData, &TUniMainModule::InvRec, "INVENTORY",
     "INVENTORYDATA", "IDINVENTORY", "QUANTITYINDEPOT", 6001, 6002},
    {"writeoff", &TUniMainModule::Invoice04, &TUniMainModule::Dealership04Data, &TUniMainModule::Inv04Rec, "INVOICE04",
     "DEALERSHIP04", "IDINVOICE04", "QUANTITY", 6101, 6102},
    {"transfer", &TUniMainModule::Invoice05, &TUniMainModule::Dealership05Data, &TUniMainModule::Inv05Rec, "INVOICE05",
     "DEALERSHIP05", "IDINVOICE05", "QUANTITY", 6201, 6202},
    {"receipt", &TUniMainModule::Invoice01, &TUniMainModule::Dealership01Data, &TUniMainModule::Inv01Rec, "INVOICE01",
     "DEALERSHIP01", "IDINVOICE01", "QUANTITY", 6301, 6302},
};

// Runs each test once per document type. The database is shared by the whole suite while the
// module is new for each test, so rows that a test posts or inserts are still there for the next
// one. Tests therefore look for their own keys or count within a document they created, and do not
// rely on the size of a header list.
class StockDocuments : public testing::TestWithParam<DocType> {
 protected:
  // DetailLines inherits this function and the static pointer. GoogleTest finishes one suite
  // before it starts the next, so each suite gets a database of its own through the same pointer.
  static void SetUpTestSuite() { database = new DemoDatabase; }
  static void TearDownTestSuite() {
    // The module of the last test is already gone here, since it is destroyed with its fixture
    // object.
    delete database;
    database = nullptr;
  }
  void SetUp() override { m = NewModule(database->File()); }

  // Written as (*m).* because unique_ptr has no ->* operator.
  db::DataSet& Header() { return (*m).*GetParam().header; }
  db::DataSet& Lines() { return (*m).*GetParam().lines; }
  db::DataSet& Single() { return (*m).*GetParam().single; }
  std::string Table() const { return GetParam().headerTable; }

  // A failed ASSERT leaves just this helper, not the test that called it. The parameter is set
  // before the reopen because the query reads it when it opens.
  void OpenHeaders(const db::Variant& date) {
    Header().ParamByName("IDDate").SetValue(date);
    ASSERT_TRUE(ReopenDataSetList({&Header()}));
  }
  // For the line list IDKey is the key of the document; for the single-line set the same parameter
  // is the key of a line.
  void OpenLines(int document) {
    Lines().ParamByName("IDKey").SetAsInteger(document);
    ASSERT_TRUE(ReopenDataSetList({&Lines()}));
  }

  // A new header of today posted through the header list, as the header dialog does.
  int PostNewHeader() {
    // Returns the key of the new document and leaves it as the current record of the header list,
    // which PostLine depends on.
    OpenHeaders(Today());
    db::DataSet& h = Header();
    h.Append();
    // The key is already filled in by Append, so it can be copied to IDPARENT before the post.
    const int key = h.FieldByName("IDKEY").AsInteger();
    h.FieldByName("IDPARENT").SetAsInteger(key);
    h.FieldByName("IDCOMPANY").SetAsInteger(1);
    // The date has to be the one the list was opened for, or the posted document would not belong
    // to the list.
    h.FieldByName("IDDATE").SetValue(Today());
    h.FieldByName("IDCURRENCY").SetAsString("UAH");
    h.FieldByName("RATEAMOUNT").SetAsInteger(1);
    h.FieldByName("DESCRIPTION").SetAsString("Новий документ");
    // The types have different depot columns. FindField gives null for one that this type lacks,
    // so the same loop serves all four; a header without its depot would not be listed.
    for (const char* depot : {"IDDEPOT", "IDDEPOTIN", "IDDEPOTOUT"})
      if (db::Field* f = h.FindField(depot)) f->SetAsInteger(1);
    if (db::Field* supplier = h.FindField("IDSUPPLIER")) supplier->SetAsInteger(1);
    h.Post();
    return key;
  }

  // A line of the header list's current document posted through the
  // single-line set, as the line dialog does.
  int PostLine(int item, const char* price, const char* quantity) {
    db::DataSet& line = Single();
    // No line has the key -1, so the set opens empty and the appended line is its sole record.
    line.ParamByName("IDKey").SetAsInteger(-1);
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(ReopenDataSetList({&line}));
    line.Append();
    const int key = line.FieldByName("IDKEY").AsInteger();
    // The document is whichever header is current, so a caller has to post or locate the header
    // first.
    line.FieldByName(GetParam().documentKey).SetValue(Header().FieldByName("IDKEY").Value());
    line.FieldByName("IDPARENT").SetAsInteger(key);
    line.FieldByName("IDCOMMODITY").SetAsInteger(item);
    line.FieldByName("IDSCHEME").SetAsInteger(67);
    line.FieldByName("SALEPRICE").SetValue(Dec(price));
    if (db::Field* doc = line.FindField("SALEPRICEDOC")) doc->SetValue(Dec(price));  // receipts price from it
    line.FieldByName("QUANTITY").SetValue(Dec(quantity));
    // For inventory this fills QUANTITYINDEPOT beside QUANTITY; for the other types it writes the
    // same column again.
    line.FieldByName(GetParam().quantity).SetValue(Dec(quantity));
    // Post can throw FieldRefusal. The set then still holds the unposted line, and the caller has
    // to cancel it.
    line.Post();
    return key;
  }

  // Reads the table through DemoDatabase and not through the module's data sets, so it shows what
  // was stored and not what a data set holds in memory.
  rtl::Decimal StoredTotal(int document) {
    return database->Dec("select saleamount from " + Table() + " where idkey = " + std::to_string(document));
  }

  static DemoDatabase* database;
  std::unique_ptr<TUniMainModule> m;
};
DemoDatabase* StockDocuments::database = nullptr;

// The generator makes names such as
// Types/StockDocuments.LineListHoldsTheLinesOfItsDocument/transfer, so one type can be picked with
// a filter.
INSTANTIATE_TEST_SUITE_P(Types, StockDocuments, testing::ValuesIn(kTypes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(StockDocuments, HeaderListHoldsTheDocumentsOfOneDate) {
  OpenHeaders(Today());
  EXPECT_TRUE(Header().Locate("IDKEY", db::Variant{std::int64_t{GetParam().demoDocument}}));
  // Holds because the documents added by these tests are dated today.
  OpenHeaders(Yesterday());
  EXPECT_TRUE(Header().IsEmpty());
}

TEST_P(StockDocuments, HeaderWithoutItsDepotIsNotListed) {
  // Adding 90 gives 6091, 6191, 6291 and 6391, clear of the demo documents and lines of all four
  // types.
  const std::string key = std::to_string(GetParam().demoDocument + 90);
  // A transfer without its sending depot; a receipt without its supplier.
  std::string columns = "iddepot", values = "99";
  // The comma joins both assignments into the one statement that the if controls.
  if (Table() == "INVOICE05") columns = "iddepotin, iddepotout", values = "1, null";
  if (Table() == "INVOICE01") columns = "iddepot, idsupplier", values = "1, 99";
  database->Exec("insert into " + Table() + " (idkey, idparent, idcompany, iddate, " + columns + ") values (" + key +
                 ", " + key + ", 1, current_date, " + values + ")");
  OpenHeaders(Today());
  EXPECT_FALSE(Header().Locate("IDKEY", db::Variant{std::int64_t{GetParam().demoDocument + 90}}));
  // The row is in the table, so it is the list that leaves it out and not a failed insert.
  EXPECT_EQ(database->Int("select count(*) from " + Table() + " where idkey = " + key), 1);
}

TEST_P(StockDocuments, LineListHoldsTheLinesOfItsDocument) {
  OpenHeaders(Today());
  ASSERT_TRUE(Header().Locate("IDKEY", db::Variant{std::int64_t{GetParam().demoDocument}}));
  OpenLines(GetParam().demoDocument);
  EXPECT_TRUE(Lines().Locate("IDKEY", db::Variant{std::int64_t{GetParam().demoLine}}));
  EXPECT_FALSE(Lines().FieldByName("TEXT").IsNull());
  EXPECT_FALSE(Lines().FieldByName("GROUPTEXT").IsNull());
}

// The write-off, transfer and receipt line lists are details of their header
// list; the inventory screen sets the document key itself.
class DetailLines : public StockDocuments {};
// GoogleTest ties a TEST_P to the fixture class it names, so DetailLines runs its own test and
// does not repeat those of StockDocuments.
INSTANTIATE_TEST_SUITE_P(Types, DetailLines, testing::Values(kTypes[1], kTypes[2], kTypes[3]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DetailLines, LineListFollowsTheCurrentHeader) {
  const int other = PostNewHeader();
  // The new document gets exactly one line, so its list can be told from that of the demo document
  // by count and key.
  const int line = PostLine(2003, "65", "2");
  OpenHeaders(Today());
  ASSERT_TRUE(Header().Locate("IDKEY", db::Variant{std::int64_t{GetParam().demoDocument}}));
  OpenLines(GetParam().demoDocument);
  EXPECT_TRUE(Lines().Locate("IDKEY", db::Variant{std::int64_t{GetParam().demoLine}}));
  // Just the header moves here. Nothing reopens the lines, so the checks below hold only if the
  // list loads the lines of the new current header by itself.
  ASSERT_TRUE(Header().Locate("IDKEY", db::Variant{std::int64_t{other}}));
  ASSERT_TRUE(Lines().Active());
  ASSERT_EQ(Lines().RecordCount(), 1);
  EXPECT_EQ(Lines().FieldByName("IDKEY").AsInteger(), line);
}

TEST_P(StockDocuments, LineRefreshKeepsALineOfTheOpenDocument) {
  OpenHeaders(Today());
  ASSERT_TRUE(Header().Locate("IDKEY", db::Variant{std::int64_t{GetParam().demoDocument}}));
  OpenLines(GetParam().demoDocument);
  ASSERT_TRUE(Lines().Locate("IDKEY", db::Variant{std::int64_t{GetParam().demoLine}}));
  // The count is compared as well as the key, because a refresh that failed to find the line again
  // could drop it and move to a neighbour.
  const int count = Lines().RecordCount();
  Lines().Refresh();
  EXPECT_EQ(Lines().RecordCount(), count);
  EXPECT_EQ(Lines().FieldByName("IDKEY").AsInteger(), GetParam().demoLine);
}

TEST_P(StockDocuments, SingleLineSetHoldsOneLineOrNone) {
  Single().ParamByName("IDKey").SetAsInteger(GetParam().demoLine);
  ASSERT_TRUE(ReopenDataSetList({&Single()}));
  EXPECT_EQ(Single().RecordCount(), 1);
  // The empty result for -1 is what PostLine relies on to start a new line.
  Single().ParamByName("IDKey").SetAsInteger(-1);
  ASSERT_TRUE(ReopenDataSetList({&Single()}));
  EXPECT_TRUE(Single().IsEmpty());
}

TEST_P(StockDocuments, NewHeaderHasItsKeyBeforeThePostAndIsCommittedAtOnce) {
  OpenHeaders(Today());
  Header().Append();
  const int key = Header().FieldByName("IDKEY").AsInteger();
  EXPECT_GE(key, 10000);  // from DOCUMENTGEN
  // The cancelled header gives its key up for good: the generator does not step back, so the next
  // header gets a higher one.
  Header().Cancel();

  const int posted = PostNewHeader();
  EXPECT_GT(posted, key);
  const std::string where = " from " + Table() + " where idkey = " + std::to_string(posted);
  EXPECT_EQ(db::ToString(database->Value("select description" + where)), "Новий документ");  // committed
  EXPECT_EQ(Header().FieldByName("IDKEY").AsInteger(), posted);
  EXPECT_FALSE(Header().FieldByName("IDNO").IsNull());  // read back after the post

  Header().Edit();
  // The quotes show that the text reaches the table unchanged.
  Header().FieldByName("DESCRIPTION").SetAsString("Виправлено 'так'");
  Header().Post();
  EXPECT_EQ(db::ToString(database->Value("select description" + where)), "Виправлено 'так'");
  // The delete is followed by no explicit commit either, yet the count read through DemoDatabase
  // has to be 0 at once.
  Header().Delete();
  EXPECT_EQ(database->Int("select count(*)" + where), 0);
}

TEST_P(StockDocuments, EveryLineChangeStoresTheDocumentsSaleTotal) {
  const int document = PostNewHeader();
  const int first = PostLine(2003, "65", "2");
  EXPECT_EQ(StoredTotal(document), rtl::Decimal::FromString("130"));
  // The header list is not reopened after the line is posted, so the new total has to be brought
  // into its current record by the line's post.
  EXPECT_EQ(Header().FieldByName("SALEAMOUNT").AsDecimal(), rtl::Decimal::FromString("130"));  // refreshed
  // 19.5 x 0.5 = 9.75, and 130 + 9.75 = 139.75.
  PostLine(2004, "19.5", "0.5");
  EXPECT_EQ(StoredTotal(document), rtl::Decimal::FromString("139.75"));

  // PostLine left the set on the second line, so the first one has to be opened by its key before
  // it can be edited.
  Single().ParamByName("IDKey").SetAsInteger(first);
  ASSERT_TRUE(ReopenDataSetList({&Single()}));
  Single().Edit();
  Single().FieldByName("SALEPRICE").SetValue(Dec("70"));
  if (db::Field* doc = Single().FindField("SALEPRICEDOC")) doc->SetValue(Dec("70"));
  Single().Post();
  // The first line is now 70 x 2 = 140, and with the 9.75 of the second that makes 149.75.
  // Deleting the first line below leaves 9.75.
  EXPECT_EQ(StoredTotal(document), rtl::Decimal::FromString("149.75"));

  Single().Delete();
  EXPECT_EQ(StoredTotal(document), rtl::Decimal::FromString("9.75"));
  EXPECT_EQ(Header().FieldByName("SALEAMOUNT").AsDecimal(), rtl::Decimal::FromString("9.75"));
  EXPECT_EQ(database->Int("select count(*) from " + std::string(GetParam().lineTable) +
                          " where idkey = " + std::to_string(first)),
            0);
}

// What the database cannot compute exactly (a price of 3 places times a
// quantity of 6 overflows beyond 9.2 billion) or store is refused before the
// line is written; the total stays what it was.
TEST_P(StockDocuments, FiguresBeyondTheDatabaseAreRefusedBeforeAnythingIsWritten) {
  const int document = PostNewHeader();
  // The one accepted line, 65 x 2 = 130. Each refused case is checked against this count of 1 and
  // this total.
  PostLine(2003, "65", "2");
  // The last case is 9223372 x 1000 = 9223372000, just under the largest 64-bit value at 9 decimal
  // places, about 9223372036.85. With the 130 already in the document it comes to 9223372130 and
  // goes over.
  const struct {
    const char* price;
    const char* quantity;
    const char* refusal;
  } cases[] = {
      {"65", "99999999999999", "linevaluetoolarge"},      // beyond the quantity's column
      {"65", "99999999999", "lineamounttoolarge"},        // the line's amount
      {"65", "4820000000042", "lineamounttoolarge"},      // a barcode scanned into the quantity
      {"9223372", "1000", "documenttotaltoolarge"},       // the line fits, with the others it does not
  };
  for (const auto& c : cases) {
    try {
      PostLine(2003, c.price, c.quantity);
      // Reached only when nothing was thrown. ADD_FAILURE records the failure and lets the
      // remaining cases run.
      ADD_FAILURE() << c.quantity << " x " << c.price << " written";
    } catch (const FieldRefusal& e) {
      EXPECT_EQ(e.TextKey(), c.refusal) << c.quantity << " x " << c.price;
      // Drops the refused line, which is still being inserted, so that the set can be opened again
      // for the next case.
      Single().Cancel();
    }
    EXPECT_EQ(database->Int("select count(*) from " + std::string(GetParam().lineTable) + " where " +
                            GetParam().documentKey + " = " + std::to_string(document)),
              1);
    EXPECT_EQ(StoredTotal(document), rtl::Decimal(130));
  }
  // 9000000 x 900 = 8100000000, plus 130. It also shows that the refusals before it left the
  // module able to post.
  PostLine(2003, "9000000", "900");  // up to the limit
  EXPECT_EQ(StoredTotal(document), rtl::Decimal::FromString("8100000130"));
}

// A line written by another program with figures whose amount the database
// cannot compute is still listed (its amounts empty) and can be deleted.
TEST_P(StockDocuments, ALineBeyondTheDatabaseIsListedAndCanBeDeleted) {
  const int document = PostNewHeader();
  PostLine(2003, "65", "2");
  const int bad = PostLine(2004, "19.5", "1");
  // Written straight to the table because the module would refuse this quantity: 19.5 x
  // 99999999999 is about 1.95 trillion.
  database->Exec("update " + std::string(GetParam().lineTable) + " set " + GetParam().quantity +
                 " = 99999999999 where idkey = " + std::to_string(bad));
  OpenLines(document);
  ASSERT_EQ(Lines().RecordCount(), 2);
  ASSERT_TRUE(Lines().Locate("IDKEY", db::Variant{std::int64_t{bad}}));
  // The amount that cannot be computed comes back as null, so the line does not stop the rest of
  // the list from opening.
  EXPECT_TRUE(Lines().FieldByName("SALEAMOUNT").IsNull());
  Single().ParamByName("IDKey").SetAsInteger(bad);
  ASSERT_TRUE(ReopenDataSetList({&Single()}));
  Single().Delete();
  // The total is worked out from the line that remains, 65 x 2.
  EXPECT_EQ(StoredTotal(document), rtl::Decimal(130));
  // The delete went through the single-line set, so the list is opened again before its lines are
  // counted.
  OpenLines(document);
  EXPECT_EQ(Lines().RecordCount(), 1);
}

}  // namespace

namespace {

// Amounts and display cells of the lines of the demo documents.
class StockLines : public testing::Test {
 protected:
  // Tests of this suite add lines straight to the demo documents of one shared database, so each
  // added row needs a key that no other test uses.
  static void SetUpTestSuite() {
    database = new DemoDatabase;
    // An item without code whose name has blanks and markup around it.
    database->Exec(
        "insert into commodity (idkey, idcommoditytree, idclass, code1, text, idmeasure, saleprices)"
        " values (2101, 51, 0, null, '  Сіль <йодована> ', 'шт', 8)");
  }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override { m = NewModule(database->File()); }

  // The key names a document for the line lists and a line for the single-line sets. The data set
  // is returned so that a check can follow in the same expression.
  db::DataSet& Open(db::DataSet& ds, int key) {
    ds.ParamByName("IDKey").SetAsInteger(key);
    EXPECT_TRUE(ReopenDataSetList({&ds}));
    return ds;
  }
  static bool At(db::DataSet& ds, int key) { return ds.Locate("IDKEY", db::Variant{std::int64_t{key}}); }

  static DemoDatabase* database;
  std::unique_ptr<TUniMainModule> m;
};
DemoDatabase* StockLines::database = nullptr;

TEST_F(StockLines, HeadersShowTheirDepotsAndSupplier) {
  for (db::DataSet* header : {&m->Inventory, &m->Invoice05, &m->Invoice01})
    header->ParamByName("IDDate").SetValue(Today());
  ASSERT_TRUE(ReopenDataSetList({&m->Inventory, &m->Invoice05, &m->Invoice01}));
  EXPECT_EQ(m->Inventory.FieldByName("DEPOTTEXT").AsString(), "Ресторан \"Калина\"");
  EXPECT_EQ(m->Invoice05.FieldByName("DEPOTTEXTOUT").AsString(), "Центральний склад");
  EXPECT_EQ(m->Invoice05.FieldByName("DEPOTTEXTIN").AsString(), "Ресторан \"Калина\"");
  EXPECT_EQ(m->Invoice01.FieldByName("SUPPLIERTEXT").AsString(), "ПП \"Молочний край\"");
  EXPECT_EQ(m->Invoice01.FieldByName("COSTAMOUNT").AsDecimal(), rtl::Decimal(850));
  // 170 more than the 850 of COSTAMOUNT.
  EXPECT_EQ(m->Invoice01.FieldByName("COSTAMOUNTFULL").AsDecimal(), rtl::Decimal(1020));  // with the tax
  EXPECT_EQ(m->Invoice01.FieldByName("html_costamount").AsString(), "850");
}

TEST_F(StockLines, InventoryAmountsUseTheCountedQuantity) {
  // This line has a booked quantity of 20 but no counted one, so it shows which of the two the
  // amounts are taken from.
  database->Exec(
      "insert into inventorydata (idkey, idinventory, idparent, idcommodity, idscheme, costprice, saleprice,"
      " quantity, quantityindepot) values (6010, 6001, 6010, 2005, 67, 32, 42, 20, null)");
  database->Exec(
      "insert into dealership04 (idkey, idinvoice04, idparent, idcommodity, idscheme, saleprice, quantity,"
      " isgo) values (6110, 6101, 6003, 2002, 67, 56, 9, 0)");
  db::DataSet& lines = Open(m->InventoryData, 6001);
  ASSERT_TRUE(At(lines, 6002));
  EXPECT_EQ(lines.FieldByName("COSTAMOUNT").AsDecimal(), rtl::Decimal(684));  // 28.5 x 24 counted
  // 35 x 24 counted.
  EXPECT_EQ(lines.FieldByName("SALEAMOUNT").AsDecimal(), rtl::Decimal(840));
  EXPECT_TRUE(lines.FieldByName("QUANTITY04").IsNull());
  EXPECT_EQ(lines.FieldByName("NESTEDTEXT").AsString(), "");
  ASSERT_TRUE(At(lines, 6003));
  EXPECT_EQ(lines.FieldByName("QUANTITY04").AsDecimal(), rtl::Decimal(9));  // written off against this line
  ASSERT_TRUE(At(lines, 6010));
  // A missing count gives null amounts. It is not read as 0, and the booked 20 does not take its
  // place.
  EXPECT_TRUE(lines.FieldByName("SALEAMOUNT").IsNull());
  EXPECT_TRUE(lines.FieldByName("COSTAMOUNT").IsNull());
  EXPECT_EQ(lines.FieldByName("html_QUANTITYINDEPOT").AsString(), "");
}

TEST_F(StockLines, OnlyTransferAmountsAreRoundedToTwoPlaces) {
  // The transfer line gets no COSTPRICE, so its cost amount has to come from COSTPRICEMOVE.
  database->Exec(
      "insert into dealership05 (idkey, idinvoice05, idparent, idcommodity, idscheme, saleprice, quantity,"
      " salepricemove, costpricemove, isgo) values (6210, 6201, 6210, 2003, 67, 0.333, 3.5, 0.333, 0.111, 0)");
  database->Exec(
      "insert into dealership04 (idkey, idinvoice04, idparent, idcommodity, idscheme, saleprice, costprice,"
      " quantity, isgo) values (6111, 6101, 6111, 2003, 67, 0.333, 0.111, 3.5, 0)");
  db::DataSet& moved = Open(m->Inv05Rec, 6210);
  // 0.333 x 3.5 = 1.1655 becomes 1.17, and 0.111 x 3.5 = 0.3885 becomes 0.39. The write-off below
  // has the same figures and keeps all four places.
  EXPECT_EQ(moved.FieldByName("SALEAMOUNT").AsDecimal(), rtl::Decimal::FromString("1.17"));
  EXPECT_EQ(moved.FieldByName("COSTAMOUNT").AsDecimal(), rtl::Decimal::FromString("0.39"));
  db::DataSet& written = Open(m->Inv04Rec, 6111);
  EXPECT_EQ(written.FieldByName("SALEAMOUNT").AsDecimal(), rtl::Decimal::FromString("1.1655"));
  EXPECT_EQ(written.FieldByName("COSTAMOUNT").AsDecimal(), rtl::Decimal::FromString("0.3885"));
}

TEST_F(StockLines, InventoryLineDialogShowsNameAndBarcodeInOneField) {
  database->Exec(
      "insert into inventorydata (idkey, idinventory, idparent, idcommodity, idscheme, quantity,"
      " quantityindepot, barcode) values (6011, 6001, 6011, 2007, 67, 1, 1, null)");
  EXPECT_EQ(Open(m->InvRec, 6002).FieldByName("TEXT").AsString(), "Цукор білий 4820000000011");
  // Without a barcode the blank after the name stays and the field does not turn null. The
  // write-off dialog below shows the name alone.
  EXPECT_EQ(Open(m->InvRec, 6011).FieldByName("TEXT").AsString(), "Сир твердий ваговий ");
  EXPECT_EQ(Open(m->Inv04Rec, 6102).FieldByName("TEXT").AsString(), "Молоко 2,5% 0,9 л");
}

TEST_F(StockLines, DisplayCellsOfTheDocumentLists) {
  m->Inventory.ParamByName("IDDate").SetValue(Today());
  m->Invoice04.ParamByName("IDDate").SetValue(Today());
  // Dealership04Data gets no IDKey here: it is a detail of Invoice04 and takes its document from
  // the current header.
  ASSERT_TRUE(ReopenDataSetList({&m->Inventory, &m->Invoice04, &m->Dealership04Data}));
  EXPECT_EQ(m->Inventory.FieldByName("html_saleamount").AsString(), "1008");
  EXPECT_EQ(m->Invoice04.FieldByName("html_saleamount").AsString(), "73.8");

  db::DataSet& counted = Open(m->InventoryData, 6001);
  ASSERT_TRUE(At(counted, 6002));
  EXPECT_EQ(counted.FieldByName("html_QUANTITYINDEPOT").AsString(), "24");
  EXPECT_EQ(counted.FieldByName("html_saleprice").AsString(), "35");
  // Code, name and barcode, each parted by one blank.
  EXPECT_EQ(counted.FieldByName("html_Text").AsString(), "101 Цукор білий 4820000000011");

  ASSERT_TRUE(At(m->Dealership04Data, 6102));
  EXPECT_EQ(m->Dealership04Data.FieldByName("html_quantity").AsString(), "2");
  EXPECT_EQ(m->Dealership04Data.FieldByName("html_saleprice").AsString(), "36.9");
  EXPECT_EQ(m->Dealership04Data.FieldByName("html_text").AsString(), "106 Молоко 2,5% 0,9 л 4820000000066");

  // A line without code starts with a blank; name and barcode are trimmed and shown as text.
  database->Exec(
      "insert into dealership05 (idkey, idinvoice05, idparent, idcommodity, idscheme, saleprice, quantity,"
      " salepricemove, isgo, barcode) values (6211, 6201, 6211, 2101, 67, 8, 0.125, 8, 0, ' 482 ')");
  db::DataSet& moved = Open(m->Dealership05Data, 6201);
  ASSERT_TRUE(At(moved, 6211));
  // The blank at the front is the one that follows the code, here empty. The blanks around the
  // name and around ' 482 ' are gone, and the angle brackets are escaped so that a browser shows
  // them and does not read a tag.
  EXPECT_EQ(moved.FieldByName("html_Text").AsString(), " Сіль &lt;йодована&gt; 482");
  EXPECT_EQ(moved.FieldByName("html_quantity").AsString(), "0.125");
  EXPECT_EQ(Open(m->Inv05Rec, 6211).RecordCount(), 1);  // bound handler, no cells to fill
}

}  // namespace
