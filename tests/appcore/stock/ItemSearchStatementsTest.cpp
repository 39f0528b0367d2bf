// The item search statements narrow the items by their indexes and read the
// items without stock in one pass; for every kind of search text they must
// list the same rows as the plain statements that test every item
// (ReferenceItemSearch.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BillTestSupport.h"
#include "ReferenceItemSearch.h"
#include "appcore/DataSetHelpers.h"
#include "appcore/SearchCondition.h"

namespace {

using billtest::DemoDatabase;
using billtest::NewModule;

// Every field of every row as text, sorted: neither statement orders the
// stock hits.
std::vector<std::string> Rows(db::DataSet& s) {
  std::vector<std::string> rows;
  for (s.First(); !s.Eof(); s.Next()) {
    std::string row;
    for (int i = 0; i < s.FieldCount(); ++i) {
      db::Field& f = s.Fields(i);
      if (f.FieldName().starts_with("html_")) continue;
      row += f.FieldName() + "=" + (f.IsNull() ? "<null>" : f.AsString()) + "|";
    }
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The names in the order read.
std::vector<std::string> Names(db::DataSet& s) {
  std::vector<std::string> names;
  for (s.First(); !s.Eof(); s.Next()) names.push_back(s.FieldByName("TEXT").AsString());
  return names;
}

// Name, type, scale and size of every field read from the database.
std::vector<std::string> Types(db::DataSet& s) {
  std::vector<std::string> types;
  for (int i = 0; i < s.FieldCount(); ++i) {
    const db::Field& f = s.Fields(i);
    if (f.FieldName().starts_with("html_")) continue;
    types.push_back(f.FieldName() + " " + std::to_string(static_cast<int>(f.DataType())) + " " +
                    std::to_string(f.Scale()) + " " + std::to_string(f.Size()));
  }
  return types;
}

class ItemSearchStatements : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    database = new DemoDatabase;
    // Groups below group 0, which the receipt search leaves out.
    database->Exec("insert into commoditytree (idkey, idparent, text) values (60, 0, 'Архів')");
    database->Exec("insert into commoditytree (idkey, idparent, text) values (61, 60, 'Архів старий')");
    const char* const items[] = {
        // key, code, barcode, name, class, tree, currency
        "3001, '7001', '4820000007001', 'Вода тестова', 0, 51, 'UAH'",
        "3002, '7002', '4820000007002', 'Вода з нульовим залишком', 0, 51, 'UAH'",
        "3003, '7003', '4820000007003', 'Вода завтрашня', 0, 51, 'UAH'",
        "3004, '7004', '4820000007004', 'Вода з іншого складу', 0, 51, 'UAH'",
        "3005, '4820000007001', null, 'Код як штрихкод', 0, 51, 'UAH'",
        "3006, '7006', '4820000007006', 'Вода іншого класу', 1, 51, 'UAH'",
        "3007, null, null, 'Вода без кольору', null, 51, 'UAH'",
        "3008, '7008', '4820000007008', 'Вода без групи', 0, 9999, 'UAH'",
        "3009, '7009', '4820000007009', 'Вода архівна', 0, 60, 'UAH'",
        "3010, '7010', null, 'Вода архівна стара', 0, 61, 'UAH'",
        "3011, '7011', null, 'Вода тестова', 0, 51, 'USD'",   // the same name as another
        "3012, '7012', null, 'Вода в злотих', 0, 51, 'PLN'",  // a currency without rates
        "3013, '7013', null, 'Вода без валюти', 0, 51, null",
    };
    for (const char* item : items)
      database->Exec(std::string("insert into commodity (idkey, code1, barcode, text, idclass, idcommoditytree,"
                                 " idcurrency, idmeasure, deliveryprice, saleprices) values (") +
                     item + ", 'шт', 5, 8)");
    const char* const stock[] = {
        // key, depot, item, date, quantity, cost, sale, colour, barcode
        "5001, 1, 3001, current_date - 3, 3, 4, 6, 1, '4820000007001'",
        "5002, 1, 3001, current_date - 2, 2, 4, 6, 1, '4820000007001'",  // same group: summed
        "5003, 1, 3001, current_date - 1, 1, 4.5, 6, 2, '4820000007001'",
        "5004, 1, 3001, current_date + 1, 9, 4, 6, 1, '4820000007001'",  // not yet
        "5005, 2, 3001, current_date - 1, 7, 4, 6, 1, '4820000007001'",  // another depot
        "5006, 1, 3002, current_date - 2, 5, 4, 6, 0, null",
        "5007, 1, 3002, current_date - 1, -5, 4, 6, 0, null",  // sums to nothing
        "5008, 1, 3003, current_date + 1, 4, 4, 6, 0, null",
        "5009, 2, 3004, current_date - 1, 4, 4, 6, 0, null",
        "5010, 1, 3006, current_date - 1, 4, 4, 6, 0, null",
        "5011, 1, 3007, current_date - 1, 4, null, null, null, null",
        "5012, 1, 3008, current_date - 1, 4, 4, 6, 0, null",
    };
    for (const char* row : stock)
      database->Exec(std::string("insert into remainder_quick (idkey, iddepot, idcommodity, iddate, quantity_rem,"
                                 " costprice, saleprice, idcolor, barcode) values (") +
                     row + ")");
    const char* const barcodes[] = {
        "6001, 3001, '4820000009999'",  "6002, 3004, '4820000009999'", "6003, 3006, '4820000009999'",
        "6004, 99999, '4820000009999'",  // an item that is gone
        "6005, 3003, '4820000009999'",  "6006, 3003, '7001'",          "6007, 3009, '4820000009999'",
    };
    for (const char* row : barcodes)
      database->Exec(std::string("insert into commodity_barcode (idkey, idcommodity, barcode) values (") + row + ")");
  }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override {
    m = NewModule(database->File());
    for (db::DataSet* reference : {&inDepot, &inCurrency}) {
      reference->SetDatabase(&m->webdatabase);
      reference->SetTransaction(&m->TrRead);
      reference->SetBigIntAsDecimal(true);
    }
    inDepot.SetSelectSQL(itemsearch::kReferenceInDepot);
    inCurrency.SetSelectSQL(itemsearch::kReferenceInCurrency);
  }

  // The search as the search frame gives it, or the plain statement with the
  // same text, depot, scheme and date.
  void Give(db::DataSet& s, const std::string& text, bool withoutStock, bool current) {
    s.Close();
    if (current)
      m->GiveItemsSearch_Inv(text, 1, withoutStock);
    else
      itemsearch::GiveReferenceInDepot(s, text, 1, withoutStock);
    ASSERT_TRUE(ReopenDataSetList({&s}));
  }

  void GiveReceipt(db::DataSet& s, const std::string& text, bool current) {
    s.Close();
    s.SetMacro("SearchMacro", MakeSearchCondition(text));
    if (current) s.SetMacro("SearchItems", MakeSearchItems(text));
    s.ParamByName("IDDate").SetAsDateTime(rtl::DateTime::Now().DateOnly());
    s.ParamByName("IDCompany").SetAsInteger(1);
    s.ParamByName("IDCurrency").SetAsString("UAH");
    ASSERT_TRUE(ReopenDataSetList({&s}));
  }

  static DemoDatabase* database;
  std::unique_ptr<TUniMainModule> m;
  db::DataSet inDepot, inCurrency;
};
DemoDatabase* ItemSearchStatements::database = nullptr;

const char* const kTexts[] = {
    "2900042012345",   // weight barcode of the cheese (code 42)
    "29abcdefghijk",   // a weight barcode with an empty code
    "29000420123456",  // 14 characters: a plain number
    "4820000007001",   // a main barcode and another item's code
    "4820000009999",   // an extra barcode of several items, one gone, one of another class
    "4820000000035",   // a stock row's barcode only
    "4820000000011",   // demo main barcode
    "4820000000097",   // demo extra barcode
    "48200001",        // demo extra barcode of 8 digits
    "7001",            // a code and an extra barcode of another item
    "7002",
    "7003",
    "7004",
    "7008",  // nothing in stock, not yet, another depot, no group
    "7009",
    "4820000007009",
    "7011",
    "7012",
    "7013",  // a group below group 0, another currency, one without rates, none
    "101",
    "1022",
    "42",
    "Вода",
    "вода",
    "ВОДА",
    "Кефір",
    "Крупа",
    "о",  // names, any case
    "2,5%",
    "%",
    "_",
    "O'Brien",
    "x'); delete from commodity; --",
    "",  // every item
};

TEST_F(ItemSearchStatements, StockSearchListsTheSameRowsAsTheStockProcedure) {
  for (const bool withoutStock : {true, false}) {
    for (const char* text : kTexts) {
      SCOPED_TRACE(std::string("text '") + text + "'" + (withoutStock ? "" : ", stock only"));
      Give(inDepot, text, withoutStock, false);
      Give(m->ItemsSearch_Inv, text, withoutStock, true);
      EXPECT_EQ(Rows(m->ItemsSearch_Inv), Rows(inDepot));
    }
  }
  EXPECT_GT(Rows(m->ItemsSearch_Inv).size(), 10u);
  EXPECT_EQ(Types(m->ItemsSearch_Inv), Types(inDepot));
}

TEST_F(ItemSearchStatements, ReceiptSearchListsTheSameRows) {
  for (const char* text : kTexts) {
    SCOPED_TRACE(std::string("text '") + text + "'");
    GiveReceipt(inCurrency, text, false);
    GiveReceipt(m->ItemsSearch_Inv01, text, true);
    EXPECT_EQ(Rows(m->ItemsSearch_Inv01), Rows(inCurrency));
    EXPECT_EQ(Names(m->ItemsSearch_Inv01), Names(inCurrency));  // sorted by name
  }
  EXPECT_EQ(Types(m->ItemsSearch_Inv01), Types(inCurrency));
}

}  // namespace
