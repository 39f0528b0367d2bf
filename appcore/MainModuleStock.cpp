// Stock documents (inventory counts, write-offs, transfers), goods receipts,
// depot and supplier lists, the item search, and the events that complete
// receipt lines and keep the documents' totals.

#include <sstream>
#include <string>
#include <vector>

#include "appcore/MainModule.h"
#include "appcore/SearchCondition.h"
#include "appcore/UserErrors.h"

namespace {

std::vector<std::string> Words(const std::string& columns) {
  std::istringstream in(columns);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

std::string Cols(std::initializer_list<std::string> parts) { return Join(std::vector<std::string>(parts), " "); }

// Every column with the record's value.
std::string Insert(const std::string& table, const std::string& columns) {
  std::vector<std::string> names = Words(columns), values;
  for (const std::string& n : names) values.push_back(":" + n);
  return "insert into " + table + " (" + Join(names, ", ") + ")\nvalues (" + Join(values, ", ") + ")";
}

// Every column but the key, found by the key the record was read with.
std::string Update(const std::string& table, const std::string& columns) {
  std::vector<std::string> sets;
  for (const std::string& n : Words(columns)) sets.push_back(n + " = :" + n);
  return "update " + table + " set\n  " + Join(sets, ",\n  ") + "\nwhere IDKEY = :OLD_IDKEY";
}

std::string Delete(const std::string& table) { return "delete from " + table + " where IDKEY = :OLD_IDKEY"; }

std::string WithKey(const std::string& columns) { return "IDKEY " + columns; }

// Header columns shared by the three stock documents.
const char* const kStockHeadCommon =
    "IDPARENT IDPARENTDOCUMENT IDPARAM IDCOMPANY IDDATE IDNO IDCURRENCY RATEAMOUNT TAXNDS TAXNDSTYPE "
    "TAXAMOUNT DESCRIPTION TEXT1 TEXT2 TEXT3 USERNAME LASTCREATE LASTUPDATE";
// Line columns shared by the stock documents (after IDKEY and the document key).
const char* const kStockLineCommon =
    "IDPARENT IDPARENTDOCUMENT IDCOMMODITY IDSCHEME IDMEASURE IDMEASUREADD IDMEASUREFACTOR COSTPRICE "
    "SALEPRICE IDCOLOR BARCODE USEBYDATE PARAM1 PARAM2 QUANTITYFACTOR QUANTITY DESCRIPTION "
    "NCOL1 NCOL2 NCOL3 NCOL4 NCOL5 CCOL1 CCOL2 CCOL3 CCOL4 CCOL5";

const std::string kInventoryHead = Cols(
    {kStockHeadCommon, "IDDEPOT SALEAMOUNT COSTAMOUNT IDREPL IDSAVE IDCOMMODITYGROUP IDSCHEME KEEPPLACE IDLOCKGROUP"});
const std::string kInvoice04Head =
    Cols({kStockHeadCommon, "IDDEPOT SALEAMOUNT COSTAMOUNT IDREPL IDSAVE IDFILTER IDFINISH IDCLASSEXT CODECLASS"});
// A transfer's IDREPL is written once, when it is inserted.
const std::string kInvoice05Head = Cols({kStockHeadCommon, "IDDEPOTIN IDDEPOTOUT SALEAMOUNT COSTAMOUNT IDSAVE"});
const std::string kInventoryLine = Cols({"IDINVENTORY", kStockLineCommon, "QUANTITYINDEPOT LASTCREATE"});
const std::string kDealership04Line = Cols({"IDINVOICE04", kStockLineCommon, "IDFILTER ISGO"});
const std::string kDealership05Line = Cols({"IDINVOICE05", kStockLineCommon, "SALEPRICEMOVE COSTPRICEMOVE ISGO"});

const char* const kInvoice01Head =
    "IDPARENT IDPARENTDOCUMENT IDPARAM IDCOMPANY IDDATE IDNO IDCURRENCY RATEAMOUNT RATEAMOUNTSALE TAXNDS "
    "TAXNDSTYPE DESCRIPTION TEXT1 TEXT2 TEXT3 USERNAME LASTCREATE LASTUPDATE IDDEPOT IDSUPPLIER "
    "SALEAMOUNT COSTAMOUNT TAXAMOUNT IDDATEPAY IDSAVE IDCOLORDEAFAUL AMOUNTTRANSPORT";
const char* const kDealership01Line =
    "IDINVOICE01 IDPARENT IDPARENTDOCUMENT IDCOMMODITY IDSCHEME IDMEASURE IDMEASUREADD IDMEASUREFACTOR "
    "COSTPRICE SALEPRICE IDCOLOR BARCODE USEBYDATE PARAM1 PARAM2 QUANTITYFACTOR QUANTITY QUANTITYCHECK "
    "DESCRIPTION DELIVERYPRICEEXPECT DELIVERYDISCOUNT DELIVERYPRICE SALEPRICEDOC QUANTITYBACK NCOL1 "
    "NCOL2 NCOL3 NCOL4 NCOL5 CCOL1 CCOL2 CCOL3 CCOL4 CCOL5 ISGO";
// Numeric columns of a receipt line that its editors show.
const char* const kDealership01Numbers =
    "IDMEASUREFACTOR COSTPRICE SALEPRICE PARAM2 QUANTITYFACTOR QUANTITY QUANTITYCHECK DELIVERYPRICEEXPECT "
    "DELIVERYDISCOUNT DELIVERYPRICE SALEPRICEDOC QUANTITYBACK NCOL1 NCOL2 NCOL3 NCOL4 NCOL5";
// Columns of DEALERSHIP01 that the database declares not null.
const char* const kDealership01NotNull = "IDKEY IDINVOICE01 IDCOMMODITY";

// Item columns and group text of a stock line.
const char* const kStockItem =
    "com.CODE1, com.CODE2, com.TEXTADD, com.PROPERTYTEXT, com.PROPERTYTEXTADD,\n"
    "  com.IDCOMMODITYTREE, com.IDCOMMODITYTYPE, ct.TEXT as GROUPTEXT";

std::string StockLines(const std::string& table, const std::string& text, const std::string& amounts,
                       const std::string& itemJoin, const std::string& where = "", const std::string& order = "") {
  return "select dea.*, " + text + " as TEXT,\n  " + kStockItem + ",\n  " + amounts + "\n" + "from " + table +
         " dea\n" + "join COMMODITY com on com.IDKEY = dea.IDCOMMODITY" + itemJoin + "\n" +
         "join COMMODITYTREE ct on ct.IDKEY = com.IDCOMMODITYTREE" + where + order;
}

// A price times a quantity, exact (9 places) where the database's exact
// arithmetic can hold it, and null where it cannot: the product would
// otherwise fail the whole statement ("Integer overflow"), and a line that
// holds such figures (written by another program) could be neither listed
// nor opened to delete it. The bound is tested in floating point, so the
// test itself never overflows; it stays below 2^63 units of 9 places.
std::string Amount(const std::string& price, const std::string& quantity) {
  return "iif(abs(cast(" + price + " as double precision) * " + quantity + ") < 9.2e9, " + price + " * " + quantity +
         ", null)";
}

std::string RoundedAmount(const std::string& price, const std::string& quantity) {
  return "cast(round(" + Amount(price, quantity) + ", 2) as numeric(18,3))";
}

const std::string kInventoryAmounts =
    "(select sum(w.QUANTITY) from DEALERSHIP04 w where w.IDPARENT = dea.IDKEY) as QUANTITY04,\n  " +
    Amount("dea.COSTPRICE", "dea.QUANTITYINDEPOT") + " as COSTAMOUNT,\n  " +
    Amount("dea.SALEPRICE", "dea.QUANTITYINDEPOT") + " as SALEAMOUNT,\n  cast('' as varchar(1)) as NESTEDTEXT";
const std::string kWriteOffAmounts = Amount("dea.COSTPRICE", "dea.QUANTITY") + " as COSTAMOUNT,\n  " +
                                     Amount("dea.SALEPRICE", "dea.QUANTITY") + " as SALEAMOUNT";
const std::string kTransferAmounts = RoundedAmount("dea.COSTPRICEMOVE", "dea.QUANTITY") + " as COSTAMOUNT,\n  " +
                                     RoundedAmount("dea.SALEPRICEMOVE", "dea.QUANTITY") + " as SALEAMOUNT";

const char* const kInventoryHeadSelect =
    "select inv.*, d.TEXT as DEPOTTEXT\nfrom INVENTORY inv\n"
    "join DEPOT d on d.IDKEY = inv.IDDEPOT and inv.IDDATE = :IDDATE";
const char* const kWriteOffHeadSelect =
    "select inv.*, d.TEXT as DEPOTTEXT\nfrom INVOICE04 inv\njoin DEPOT d on d.IDKEY = inv.IDDEPOT";
const char* const kTransferHeadSelect =
    "select inv.*, din.TEXT as DEPOTTEXTIN, dout.TEXT as DEPOTTEXTOUT\nfrom INVOICE05 inv\n"
    "join DEPOT din on din.IDKEY = inv.IDDEPOTIN\njoin DEPOT dout on dout.IDKEY = inv.IDDEPOTOUT";
const char* const kByOldKey = "\nwhere inv.IDKEY = :OLD_IDKEY";

// Every column of INVOICE01 in table order.
const char* const kInvoice01Columns =
    "IDKEY IDPARENT IDPARENTDOCUMENT IDPARAM IDCOMPANY IDDATE IDNO IDCURRENCY RATEAMOUNT RATEAMOUNTSALE TAXNDS "
    "TAXNDSTYPE DESCRIPTION TEXT1 TEXT2 TEXT3 USERNAME LASTCREATE LASTUPDATE IDDEPOT IDSUPPLIER SALEAMOUNT "
    "COSTAMOUNT TAXAMOUNT AMOUNTPAY IDDATEPAY IDREPL IDSAVE IDCOLORDEAFAUL IDFINISH AMOUNTTRANSPORT GIDKEY";

// The header's cost total rounded to 2 places comes first as COSTAMOUNT (and
// is what an update writes back); the column as stored follows as COSTAMOUNT1.
std::string ReceiptHeadSelect() {
  std::vector<std::string> columns;
  for (const std::string& c : Words(kInvoice01Columns))
    columns.push_back(c == "COSTAMOUNT" ? "inv.COSTAMOUNT as COSTAMOUNT1" : "inv." + c);
  return "select cast(inv.COSTAMOUNT as numeric(15,2)) as COSTAMOUNT,\n  " + Join(columns, ", ") +
         ",\n  d.TEXT as DEPOTTEXT, s.TEXT as SUPPLIERTEXT,\n"
         "  iif(Inv.TaxNDSType=0,Inv.CostAmount,Inv.CostAmount+Inv.taxamount) as COSTAMOUNTFULL\n"
         "from INVOICE01 inv\njoin DEPOT d on d.IDKEY = inv.IDDEPOT\njoin SUPPLIER s on s.IDKEY = inv.IDSUPPLIER";
}

const std::string kReceiptLines = R"(select dea.*, ct.TEXT as GROUPTEXT,
  com.ZED, com.CODE1, com.CODE2, com.TEXT, com.TEXTADD, com.PROPERTYTEXT, com.PROPERTYTEXTADD,
  com.CCOL1 as HASNDS, com.IDCOMMODITYTREE, com.NCOL9 as AUTOADD, com.DELIVERYPRICEFIX,
  coalesce(com.AWEIGHT, 0) as AWEIGHT, coalesce(com.AVOLUME, 0) as AVOLUME,
  )" + Amount("coalesce(com.AWEIGHT, 0)", "dea.QUANTITY") + " as FFWEIGHT, " +
                                  Amount("coalesce(com.AVOLUME, 0)", "dea.QUANTITY") + R"( as FFVOLUME,
  )" + RoundedAmount("dea.DELIVERYPRICE", "dea.QUANTITY") + R"( as COSTAMOUNT,
  )" + RoundedAmount("dea.SALEPRICEDOC", "dea.QUANTITY") + R"( as SALEAMOUNT,
  cast(case 0 when 1 then 0 else round()" + Amount("dea.DELIVERYPRICE", "dea.QUANTITY") +
                                  R"(, 2) end as numeric(18,3)) as TAXAMOUNT,
  (select round(sum(r.QUANTITY_REM), 3) from REMAINDER_QUICK r
    where r.IDCOMMODITY = dea.IDCOMMODITY and r.IDDEPOT = inv.IDDEPOT) as QUANTITY_REM,
  cast(0 as numeric(18,3)) as SALEPRICEAVG,
  decode(d.IDCOLUMN, 0, com.SALEPRICES, 1, com.SALEPRICES1, 2, com.SALEPRICES2) as SALEPRICE_CATALOG,
  coalesce(com.CCOL8, '0') as IDMARK
from DEALERSHIP01 dea
join COMMODITY com on com.IDKEY = dea.IDCOMMODITY and )";
const char* const kReceiptJoins = R"(
join COMMODITYTREE ct on ct.IDKEY = com.IDCOMMODITYTREE
join INVOICE01 inv on inv.IDKEY = dea.IDINVOICE01
join DEPOT d on d.IDKEY = inv.IDDEPOT)";

std::string ReceiptLines(const std::string& itemCondition, const std::string& where = "") {
  return kReceiptLines + itemCondition + kReceiptJoins + where;
}

// Item columns of both parts of the stock search.
const char* const kStockSearchItem =
    R"(A.IDKEY as IDCOMMODITY, CT.TEXT as GROUPTEXT, A.IDCOMMODITYTREE, A.IDCOMMODITYTYPE,
  A.GROUPABC, A.GROUPXYZ, A.CODE1, A.CODE2, A.TEXT, A.PROPERTYTEXT, A.IDMEASURE,
  A.TEXTADD, A.PROPERTYTEXTADD, A.IDMEASUREADD, A.GROUPABC as GROUPABC1, A.GROUPXYZ as GROUPXYZ1,
  )";

// The two parts of the stock search, after the item columns.
const char* const kItemsWithStock = R"(rem.COSTPRICE, rem.SALEPRICE, rem.USEBYDATE, rem.IDCOLOR, rem.BARCODE,
  rem.PARAM1, rem.PARAM2, rem.QUANTITY, A.IDCLASS
from @@SearchItems%COMMODITY A@
join SP_QUICK_REMAINDER(:IDDepot, :IDScheme, :IDDate, :LShowDiscount) rem on A.IDKEY = rem.IDCOMMODITY
left join DEPOT Dep on Dep.IDKEY = rem.IDDEPOT
join COMMODITYTREE CT on CT.IDKEY = A.IDCOMMODITYTREE @@CommodityType%@ @@SearchMacro%@ @@PriceFilter%@
  and @@sidclass%coalesce(a.idclass,0) in (0)@
)";
const char* const kItemsWithoutStock = R"(A.DELIVERYPRICE, A.SALEPRICES, cast(null as date), 0, A.BARCODE,
  cast(null as varchar(50)), cast(null as numeric(18,3)), cast(1 as numeric(18,6)), A.IDCLASS
from @@SearchItems%COMMODITY A@
join COMMODITYTREE CT on CT.IDKEY = A.IDCOMMODITYTREE
where 1=1 @@EmptyRem%@ @@SearchMacro%@ @@PriceFilter%@ and @@sidclass%coalesce(a.idclass,0) in (0)@
  and not exists (select 1 from REMAINDER_QUICK q
                   where q.IDCOMMODITY = A.IDKEY and q.IDDEPOT = :IDDepot and q.IDDATE <= :IDDate))";

// Items with stock in the depot: one row for each row that the business
// database's stock procedure answers for the depot, scheme and date, with the
// procedure's figures; and, unless EmptyRem closes it, once each item without
// any stock row there up to the date, at catalogue prices with quantity 1.
//
// The procedure owns every stock figure, so the search takes them from it as
// they come. What is this system's own is narrowed: SearchItems reaches the
// items of a code or barcode through their indexes, and the items without
// stock are read in one pass over the items the text lets through, each
// tested against the stock table's item index.
std::string ItemsInDepotSelect() {
  return std::string("select ") + kStockSearchItem + kItemsWithStock + "union all\nselect " + kStockSearchItem +
         kItemsWithoutStock;
}

// Catalogue items with their prices in the document's currency and their
// stock in the company's depots.
//
// The hits are found in one pass over the items (the search condition tested
// first, the group checks only for what it lets through) and sorted on key,
// name and group text alone; the whole item row, the rate procedure and the
// stock sum are joined to the sorted hits. The engine sorts the outer side of
// a left join before joining, so the sort never carries the item's wide rows;
// the left join to the item by its key finds it for every hit, and the WHERE
// drops one deleted since the pass.
const char* const kItemsInCurrencySelect =
    R"(select H.GROUPTEXT, A.IDKEY, A.IDKEY as IDCOMMODITY, A.IDCOMMODITYTREE, A.IDCOMMODITYTYPE,
  A.CODE1, A.ZED, A.CODE2, A.BARCODE, A.TEXT, A.TEXTADD, A.PROPERTYTEXT, A.PROPERTYTEXTADD, A.IDMEASURE,
  A.IDMEASUREADD, A.IDCURRENCY, A.FACTOR, A.QUANTITYPLANE, A.DELIVERYPRICE, A.DELIVERYDISCOUNT,
  A.SALEPRICES, A.SALEPRICES1, A.SALEPRICES2, A.IDMADER,
  iif(A.NCOL10 > 0, A.NCOL10, 1) as IDMEASUREFACTOR,
  A.NCOL1, A.NCOL2, A.NCOL3, A.NCOL4, A.NCOL5, A.NCOL9, A.NCOL10,
  A.NCOL6 as TCOL1, A.NCOL7 as TCOL2, A.NCOL8 as TCOL3,
  A.CCOL1, A.CCOL2, A.CCOL3, A.CCOL4, A.CCOL7, A.GROUPABC, A.TEXT7, A.CCOL9, A.CCOL8, A.GROUPXYZ,
  A.IDDAYS, A.IDDATEWORK, A.MACROSOURCE, A.PICTURE, A.PICTUREEXT, A.DESCRIPTION, A.SUMMARY, A.LASTUPDATE,
  A.AWEIGHT, A.LOCKDISCOUNT, A.TEXT2, A.AVOLUME, A.DELIVERYPRICEFIX, A.IDSUPPLIER, A.KEEPPLACE,
  Sup.TEXT as SUPPLIERTEXT,
  cast(round(A.DELIVERYPRICE * Ref5.RATEAMOUNT, 3) as PD_PRICE) as DELIVERYPRICE_CURRENCY,
  cast(round(A.SALEPRICES * Ref5.RATEAMOUNTSALE, 3) as PD_PRICE) as SALEPRICES_CURRENCY,
  cast(round(A.SALEPRICES * Ref5.RATEAMOUNTSALE, 3) as PD_PRICE) as SALEPRICEDOC,
  cast(round(A.SALEPRICES1 * Ref5.RATEAMOUNTSALE, 3) as PD_PRICE) as SALEPRICES1_CURRENCY,
  cast(round(A.SALEPRICES2 * Ref5.RATEAMOUNTSALE, 3) as PD_PRICE) as SALEPRICES2_CURRENCY,
  cast(round(A.NCOL1 * Ref5.RATEAMOUNT1, 3) as PD_PRICE) as NCOL1_CURRENCY,
  cast(round(A.NCOL2 * Ref5.RATEAMOUNT2, 3) as PD_PRICE) as NCOL2_CURRENCY,
  cast(round(A.NCOL3 * Ref5.RATEAMOUNT3, 3) as PD_PRICE) as NCOL3_CURRENCY,
  cast(round(A.NCOL4 * Ref5.RATEAMOUNT4, 3) as PD_PRICE) as NCOL4_CURRENCY,
  cast(round(A.NCOL5 * Ref5.RATEAMOUNT5, 3) as PD_PRICE) as NCOL5_CURRENCY,
  (select sum(r.QUANTITY_REM) from REMAINDER_QUICK r
    where r.IDCOMMODITY = A.IDKEY and r.IDCOMPANY = :IDCOMPANY and @@MacroDepotList%0=0@) as QUANTITY,
  Ref5.RATEAMOUNT, A.IDCLASS
from (select A.IDKEY, A.TEXT, CT.TEXT as GROUPTEXT
  from @@SearchItems%COMMODITY A@
  left join COMMODITYTREE CT on CT.IDKEY = A.IDCOMMODITYTREE
  where CT.IDKEY is not null @@SearchMacro%@
    and not exists (select 1 from SP_GETALLCHILD(0, 1) g where g.IDCOMMODITYTREE = CT.IDKEY)
    and @@CommodityType%0=0@ and @@sidclass%coalesce(a.idclass,0) in (0)@) H
left join COMMODITY A on A.IDKEY = H.IDKEY
left join SP_GET_RATE_FULL(A.IDCURRENCY, :IDCURRENCY, :IDDATE, :IDCOMPANY) Ref5 on 0=0
left join SUPPLIER Sup on Sup.IDKEY = A.IDSUPPLIER
where A.IDKEY is not null
order by H.TEXT)";

// The sum at sale prices of a document's lines, stored in its header.
std::string SaleTotal(const std::string& header, const std::string& lines, const std::string& documentKey,
                      const std::string& quantity) {
  return "update " + header + " set SALEAMOUNT =\n  (select sum(l.SALEPRICE * l." + quantity + ") from " + lines +
         " l where l." + documentKey + " = :IDKEY)\nwhere IDKEY = :IDKEY";
}

const char* const kReceiptTotal = R"(update INVOICE01 set
  SALEAMOUNT = (select sum(l.SALEPRICE * l.QUANTITY) from DEALERSHIP01 l where l.IDINVOICE01 = :IDKEY),
  COSTAMOUNT = (select sum(l.COSTPRICE * l.QUANTITY) from DEALERSHIP01 l where l.IDINVOICE01 = :IDKEY)
where IDKEY = :IDKEY)";

}  // namespace

void TUniMainModule::SetupStockStatements() {
  for (db::DataSet* depots : {&Depots, &DepotsAdd}) depots->SetSelectSQL("Select * from Depot");
  SetupInventoryStatements();
  SetupWriteOffStatements();
  SetupTransferStatements();
  SetupReceiptStatements();
  SetupItemSearchStatements();
  SetupStockTotals();

  // Every document set numbers its new rows from one generator, so a new
  // record knows its key before it is posted.
  for (db::DataSet* ds : {&Inventory, &InventoryData, &InvRec, &Invoice04, &Dealership04Data, &Inv04Rec, &Invoice05,
                          &Dealership05Data, &Inv05Rec, &Invoice01, &Dealership01Data, &Inv01Rec})
    ds->SetGenerator("DOCUMENTGEN", "IDKEY");
  // Only the headers are read again after a post.
  for (db::DataSet* ds : {&InventoryData, &InvRec, &Dealership04Data, &Inv04Rec, &Dealership05Data, &Inv05Rec,
                          &Dealership01Data, &Inv01Rec})
    ds->SetRefreshAfterPost(false);

  for (db::DataSet* ds : {&Inventory, &InventoryData, &Invoice04, &Dealership04Data, &Invoice05, &Dealership05Data,
                          &Inv05Rec, &Invoice01})
    ds->OnCalcFields = [this](db::DataSet& d) { OnFBCalcFields(d); };
  for (db::DataSet* header : {&Inventory, &Invoice04, &Invoice05}) header->AddMarkupField("html_saleamount", 50);
}

void TUniMainModule::SetupInventoryStatements() {
  Inventory.SetSelectSQL(kInventoryHeadSelect);
  Inventory.SetRefreshSQL(std::string(kInventoryHeadSelect) + kByOldKey);
  Inventory.SetInsertSQL(Insert("INVENTORY", WithKey(kInventoryHead)));
  Inventory.SetUpdateSQL(Update("INVENTORY", kInventoryHead));
  Inventory.SetDeleteSQL(Delete("INVENTORY"));

  InventoryData.SetSelectSQL(
      StockLines("INVENTORYDATA", "com.TEXT", kInventoryAmounts, " and dea.IDINVENTORY = :IDKEY"));
  InventoryData.SetRefreshSQL(
      StockLines("INVENTORYDATA", "com.TEXT", kInventoryAmounts, "", "\nwhere dea.IDKEY = :OLD_IDKEY"));
  InventoryData.AddMarkupField("html_QUANTITYINDEPOT", 50);
  InventoryData.AddMarkupField("html_saleprice", 20);
  InventoryData.AddMarkupField("html_Text", 500);

  // Name and barcode in one field for the line dialog.
  InvRec.SetSelectSQL(StockLines("INVENTORYDATA", "cast(com.TEXT || ' ' || coalesce(dea.BARCODE, '') as varchar(301))",
                                 kInventoryAmounts, " and dea.IDKEY = :IDKEY"));
  for (db::DataSet* ds : {&InventoryData, &InvRec}) {
    ds->SetInsertSQL(Insert("INVENTORYDATA", WithKey(kInventoryLine)));
    ds->SetUpdateSQL(Update("INVENTORYDATA", kInventoryLine));
    ds->SetDeleteSQL(Delete("INVENTORYDATA"));
  }
}

void TUniMainModule::SetupWriteOffStatements() {
  Invoice04.SetSelectSQL(std::string(kWriteOffHeadSelect) + " and inv.IDDATE = :IDDATE");
  Invoice04.SetRefreshSQL(std::string(kWriteOffHeadSelect) + kByOldKey);
  Invoice04.SetInsertSQL(Insert("INVOICE04", WithKey(kInvoice04Head)));
  Invoice04.SetUpdateSQL(Update("INVOICE04", kInvoice04Head));
  Invoice04.SetDeleteSQL(Delete("INVOICE04"));

  Dealership04Data.SetSelectSQL(
      StockLines("DEALERSHIP04", "com.TEXT", kWriteOffAmounts, " and dea.IDINVOICE04 = :IDKEY"));
  // The line must still belong to the document it was read with. (":IDKEY"
  // would name the line's own key here, not the document's.)
  Dealership04Data.SetRefreshSQL(StockLines("DEALERSHIP04", "com.TEXT", kWriteOffAmounts, "",
                                            "\nwhere dea.IDKEY = :OLD_IDKEY and dea.IDINVOICE04 = :OLD_IDINVOICE04"));
  Dealership04Data.AddMarkupField("html_saleprice", 50);
  Dealership04Data.AddMarkupField("html_quantity", 50);
  Dealership04Data.AddMarkupField("html_text", 500);

  Inv04Rec.SetSelectSQL(StockLines("DEALERSHIP04", "com.TEXT", kWriteOffAmounts, " and dea.IDKEY = :IDKEY"));
  for (db::DataSet* ds : {&Dealership04Data, &Inv04Rec}) {
    ds->SetInsertSQL(Insert("DEALERSHIP04", WithKey(kDealership04Line)));
    ds->SetUpdateSQL(Update("DEALERSHIP04", kDealership04Line));
    ds->SetDeleteSQL(Delete("DEALERSHIP04"));
  }
}

void TUniMainModule::SetupTransferStatements() {
  Invoice05.SetSelectSQL(std::string(kTransferHeadSelect) + "\nwhere inv.iddate=:iddate");
  Invoice05.SetRefreshSQL(std::string(kTransferHeadSelect) + kByOldKey);
  Invoice05.SetInsertSQL(Insert("INVOICE05", WithKey(kInvoice05Head + " IDREPL")));
  Invoice05.SetUpdateSQL(Update("INVOICE05", kInvoice05Head));
  Invoice05.SetDeleteSQL(Delete("INVOICE05"));

  Dealership05Data.SetSelectSQL(StockLines("DEALERSHIP05", "com.TEXT", kTransferAmounts,
                                           " and dea.IDINVOICE05 = :IDKEY", "", "\norder by dea.IDKEY"));
  Dealership05Data.SetRefreshSQL(
      StockLines("DEALERSHIP05", "com.TEXT", kTransferAmounts, "", "\nwhere dea.IDKEY = :OLD_IDKEY"));
  Dealership05Data.AddMarkupField("html_Text", 500);
  Dealership05Data.AddMarkupField("html_quantity", 50);
  Dealership05Data.AddMarkupField("html_saleprice", 50);

  Inv05Rec.SetSelectSQL(StockLines("DEALERSHIP05", "com.TEXT", kTransferAmounts, " and dea.IDKEY = :IDKEY"));
  for (db::DataSet* ds : {&Dealership05Data, &Inv05Rec}) {
    ds->SetInsertSQL(Insert("DEALERSHIP05", WithKey(kDealership05Line)));
    ds->SetUpdateSQL(Update("DEALERSHIP05", kDealership05Line));
    ds->SetDeleteSQL(Delete("DEALERSHIP05"));
  }
}

void TUniMainModule::SetupReceiptStatements() {
  Invoice01.SetSelectSQL(ReceiptHeadSelect() + "\nwhere inv.IDDATE = :IDDATE");
  Invoice01.SetRefreshSQL(ReceiptHeadSelect() + kByOldKey);
  Invoice01.SetInsertSQL(Insert("INVOICE01", WithKey(kInvoice01Head)));
  Invoice01.SetUpdateSQL(Update("INVOICE01", kInvoice01Head));
  Invoice01.SetDeleteSQL(Delete("INVOICE01"));
  Invoice01.AddMarkupField("html_costamount", 20);

  Dealership01Data.SetSelectSQL(ReceiptLines("dea.IDINVOICE01 = :IDKEY"));
  Inv01Rec.SetSelectSQL(ReceiptLines("dea.IDKEY = :IDKEY"));
  for (db::DataSet* ds : {&Dealership01Data, &Inv01Rec}) {
    // The document condition compares with the document the line was read
    // with (":IDKEY" would name the line's own key here).
    ds->SetRefreshSQL(ReceiptLines("dea.IDINVOICE01 = :OLD_IDINVOICE01", "\nwhere dea.IDKEY = :OLD_IDKEY"));
    ds->SetInsertSQL(Insert("DEALERSHIP01", WithKey(kDealership01Line)));
    ds->SetUpdateSQL(Update("DEALERSHIP01", kDealership01Line));
    ds->SetDeleteSQL(Delete("DEALERSHIP01"));
    for (const std::string& name : Words(kDealership01Numbers)) ds->DeclareField(name).editFormat = "#,##0.";
  }
  for (const std::string& name : Words(kDealership01NotNull)) Inv01Rec.DeclareField(name).required = true;
  // The receipt's grids show prices and quantities as every other stock grid
  // does, without trailing zeros.
  Dealership01Data.DeclareField("DELIVERYPRICE").displayFormat = PatternPrice;
  Dealership01Data.DeclareField("QUANTITY").displayFormat = PatternQuantity;

  Supplier.SetSelectSQL("select IDKEY, TEXT from SUPPLIER where ISREAL = 1 order by TEXT");
}

void TUniMainModule::SetupItemSearchStatements() {
  ItemsSearch_Inv.SetSelectSQL(ItemsInDepotSelect());
  for (const char* name : {"html_saleprice", "html_quantity", "html_idcolor", "html_text"})
    ItemsSearch_Inv.AddMarkupField(name, 100);
  ItemsSearch_Inv.OnCalcFields = [this](db::DataSet& d) { ItemsSearch_InvCalcFields(d); };
  ItemsSearch_Inv01.SetSelectSQL(kItemsInCurrencySelect);
  ItemsSearch_Inv01.DeclareField("DELIVERYPRICE").displayFormat = PatternPrice;
}

void TUniMainModule::GiveItemsSearch_Inv(const std::string& text, int depot, bool withoutStock) {
  ItemsSearch_Inv.SetMacro("SearchMacro", MakeSearchCondition(text));
  ItemsSearch_Inv.SetMacro("SearchItems", MakeSearchItems(text));
  ItemsSearch_Inv.ParamByName("IDDate").SetAsDateTime(rtl::DateTime::Now().DateOnly());
  ItemsSearch_Inv.ParamByName("IDDepot").SetAsInteger(depot);
  ItemsSearch_Inv.ParamByName("IDScheme").SetAsInteger(StockScheme);
  ItemsSearch_Inv.SetMacro("EmptyRem", withoutStock ? "" : " and 1=0");
}

void TUniMainModule::SetupStockTotals() {
  StockTotalTr.SetName("StockTotalTr");
  StockTotalTr.SetDatabase(&webdatabase);
  StockTotalTr.UseReadCommittedPreset();
  const struct {
    db::Query* query;
    const char* name;
    std::string sql;
  } totals[] = {
      {&InventoryTotalSQL, "InventoryTotalSQL",
       SaleTotal("INVENTORY", "INVENTORYDATA", "IDINVENTORY", "QUANTITYINDEPOT")},
      {&Invoice04TotalSQL, "Invoice04TotalSQL", SaleTotal("INVOICE04", "DEALERSHIP04", "IDINVOICE04", "QUANTITY")},
      {&Invoice05TotalSQL, "Invoice05TotalSQL", SaleTotal("INVOICE05", "DEALERSHIP05", "IDINVOICE05", "QUANTITY")},
      {&Invoice01TotalSQL, "Invoice01TotalSQL", kReceiptTotal},
  };
  for (const auto& [query, name, sql] : totals) {
    query->SetName(name);
    query->SetDatabase(&webdatabase);
    query->SetTransaction(&StockTotalTr);
    query->SetAutoCommit(true);
    query->SetSQL(sql);
  }
}

// Rules of the stock members of the data set container: receipt lines are
// completed before they are written; after a line was posted or deleted
// through a single-line set its document's totals are stored again.
void TUniMainModule::StockDataSetEvent(db::DataSet& DataSet, db::DataSetEvent Event) {
  const bool changed = Event == db::DataSetEvent::AfterPost || Event == db::DataSetEvent::AfterDelete;
  if (&DataSet == &Inv01Rec && Event == db::DataSetEvent::BeforePost) CompleteReceiptLine();
  if (Event == db::DataSetEvent::BeforePost) CheckStockLineFigures(DataSet);
  if (!changed) return;
  if (&DataSet == &InvRec) UpdateStockTotal(Inventory, InventoryTotalSQL);
  if (&DataSet == &Inv04Rec) UpdateStockTotal(Invoice04, Invoice04TotalSQL);
  if (&DataSet == &Inv05Rec) UpdateStockTotal(Invoice05, Invoice05TotalSQL);
  if (&DataSet == &Inv01Rec) UpdateStockTotal(Invoice01, Invoice01TotalSQL);
}

// The totals of the header's current document, committed at once, then the
// header read again. Errors reach the screen whose post or delete ran this.
void TUniMainModule::UpdateStockTotal(db::DataSet& header, db::Query& total) {
  if (!header.Active() || header.IsEmpty()) return;  // no document to total
  total.ParamByName("IDKEY").SetValue(header.FieldByName("IDKEY").Value());
  {
    db::TransactionScope unit(StockTotalTr);
    total.ExecQuery();
    unit.Commit();
  }
  header.Refresh();
}

void TUniMainModule::CompleteReceiptLine() {
  db::DataSet& line = Inv01Rec;
  const auto field = [&line](const char* name) -> db::Field& { return line.FieldByName(name); };
  const auto number = [&field](const char* name) {
    const db::Field& f = field(name);
    return f.IsNull() ? rtl::Decimal(0) : f.AsDecimal();
  };
  for (const char* name : {"DELIVERYDISCOUNT", "SALEPRICEDOC", "NCOL5", "DELIVERYPRICEEXPECT"})
    if (field(name).IsNull()) field(name).SetAsInteger(0);
  if (field("QUANTITY").IsNull()) field("QUANTITY").SetAsInteger(1);
  const rtl::Decimal quantity = number("QUANTITY");
  field("FFWEIGHT").SetAsDecimal(number("AWEIGHT") * quantity);
  field("FFVOLUME").SetAsDecimal(number("AVOLUME") * quantity);
  const rtl::Decimal expect = number("DELIVERYPRICEEXPECT");
  const rtl::Decimal discount = number("DELIVERYDISCOUNT");
  const rtl::Decimal price = expect - rtl::Decimal::Divide(expect * discount, 100, rtl::Decimal::MaxScale / 2);
  field("DELIVERYPRICE").SetAsDecimal(price);
  field("COSTPRICE").SetValue(field("DELIVERYPRICE").Value());
  field("SALEPRICE").SetValue(field("SALEPRICEDOC").Value());
}

namespace {

// The figures of a stock line that the database multiplies: its quantity
// times each price, in the line's statements and in the totals its document's
// header keeps.
struct LineFigures {
  const char* quantity;
  std::vector<const char*> prices;
  db::DataSet* header;
  const char* table;        // the lines' table
  const char* documentKey;  // its column naming the document
  std::vector<std::pair<const char*, const char*>> totals;  // header column, the price it sums
};

std::string Detail(const db::DataSet& line, const std::string& what) { return line.Name() + ": " + what; }

}  // namespace

// Refuses, before anything is written, a line whose figures do not fit its
// columns, whose amounts the database cannot compute, or that would take its
// document's total beyond what the header can hold: the database would
// refuse the line, or write it and then fail on the total, leaving a line
// that the document's lists could not read.
void TUniMainModule::CheckStockLineFigures(db::DataSet& line) {
  const std::optional<LineFigures> figures =
      &line == &InvRec     ? LineFigures{"QUANTITYINDEPOT", {"SALEPRICE", "COSTPRICE"}, &Inventory, "INVENTORYDATA",
                                     "IDINVENTORY", {{"SALEAMOUNT", "SALEPRICE"}}}
      : &line == &Inv04Rec ? LineFigures{"QUANTITY", {"SALEPRICE", "COSTPRICE"}, &Invoice04, "DEALERSHIP04",
                                         "IDINVOICE04", {{"SALEAMOUNT", "SALEPRICE"}}}
      : &line == &Inv05Rec ? LineFigures{"QUANTITY", {"SALEPRICE", "SALEPRICEMOVE", "COSTPRICEMOVE"}, &Invoice05,
                                         "DEALERSHIP05", "IDINVOICE05", {{"SALEAMOUNT", "SALEPRICE"}}}
      : &line == &Inv01Rec
          ? LineFigures{"QUANTITY",
                        {"SALEPRICE", "COSTPRICE", "DELIVERYPRICE", "SALEPRICEDOC", "AWEIGHT", "AVOLUME"},
                        &Invoice01,
                        "DEALERSHIP01",
                        "IDINVOICE01",
                        {{"SALEAMOUNT", "SALEPRICE"}, {"COSTAMOUNT", "COSTPRICE"}}}
          : std::optional<LineFigures>{};
  if (!figures) return;
  db::Field& quantity = line.FieldByName(figures->quantity);
  for (int i = 0; i < line.FieldCount(); ++i) {
    const db::Field& f = line.Fields(i);
    const bool written = !f.Calculated() && !f.RelationName().empty() && f.IsNumeric();
    if (written && !f.IsNull() && !f.CanHold(f.AsDecimal()))
      throw FieldRefusal("linevaluetoolarge", f.FieldName(),
                         Detail(line, f.FieldName() + " " + f.AsDecimal().ToString() + " does not fit its column"));
  }
  if (quantity.IsNull()) return;
  const auto amount = [&](const char* price) -> std::optional<rtl::Decimal> {
    const db::Field* f = line.FindField(price);
    if (!f || f->IsNull()) return std::nullopt;
    return f->AsDecimal().Rescaled(f->Scale()) * quantity.AsDecimal().Rescaled(quantity.Scale());
  };
  for (const char* price : figures->prices)
    if (const auto a = amount(price); a && !db::FitsExactArithmetic(*a))
      throw FieldRefusal("lineamounttoolarge", quantity.FieldName(),
                         Detail(line, std::string(price) + " x " + quantity.FieldName() + " = " + a->ToString()));
  db::DataSet& header = *figures->header;
  if (!header.Active() || header.IsEmpty()) return;
  for (const auto& [column, price] : figures->totals) {
    const std::optional<rtl::Decimal> own = amount(price);
    if (!own) continue;
    // The other lines' sum in floating point: it only has to tell whether
    // the exact sum would overflow, and must not overflow itself.
    const db::Variant others = db::QueryValue(
        webdatabase, TrRead,
        std::string("select sum(cast(l.") + price + " as double precision) * l." + figures->quantity + ") from " +
            figures->table + " l where l." + figures->documentKey + " = :DOC and l.IDKEY <> :LINE",
        {{"DOC", header.FieldByName("IDKEY").Value()}, {"LINE", line.FieldByName("IDKEY").Value()}});
    bool fits = false;
    try {
      const rtl::Decimal total =
          *own + (db::IsNull(others) ? rtl::Decimal(0) : rtl::Decimal::FromDouble(db::ToDouble(others), own->Scale()));
      fits = db::FitsExactArithmetic(total) && header.FieldByName(column).CanHold(total);
    } catch (const std::overflow_error&) {  // beyond any decimal: far beyond the header's column
    }
    if (!fits)
      throw FieldRefusal("documenttotaltoolarge", quantity.FieldName(),
                         Detail(line, std::string(column) + " of the document would overflow"));
  }
}
