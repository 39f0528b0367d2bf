// The open bill: header and lines, the discount and save statements, and the
// events that keep the bill's arithmetic, totals and lock right.

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "appcore/BillStates.h"
#include "appcore/DataSetHelpers.h"
#include "appcore/MainModule.h"
#include "appcore/MainModuleSql.h"
#include "appcore/UserErrors.h"
#include "platform/db/Error.h"
#include "platform/rtl/Log.h"

using rtl::WriteLog;

namespace {

// How often the opening of a bill is written when waiters who took the bill
// in the gaps of this session's lock wrote it first.
constexpr int kOpeningWrites = 3;

using Columns = std::vector<std::string>;

// Feeds both the insert and the update of the bill header. Each name serves as column and as
// parameter, so the data set needs a field of the same name. The insert writes every one of these
// columns, so a field left empty is stored as null and the column's own default does not apply;
// SetNewBillDefaults fills the values that must not be null.
const Columns kHeaderInsertColumns = {"IDKEY",
                                      "IDPARENT",
                                      "IDPARENTDOCUMENT",
                                      "IDPARAM",
                                      "IDCOMPANY",
                                      "IDDATE",
                                      "IDNO",
                                      "IDCURRENCY",
                                      "RATEAMOUNT",
                                      "TAXNDS",
                                      "TAXNDSTYPE",
                                      "TAXAMOUNT",
                                      "DESCRIPTION",
                                      "TEXT1",
                                      "TEXT2",
                                      "TEXT3",
                                      "USERNAME",
                                      "LASTCREATE",
                                      "LASTUPDATE",
                                      "IDDEPOT",
                                      "INVOICEDISCOUNT",
                                      "IDDISCOUNTCARD",
                                      "IDMEDIATOR",
                                      "IDCASHJORNAL",
                                      "SALEAMOUNT",
                                      "COSTAMOUNT",
                                      "AMOUNTPAY",
                                      "IDREPL",
                                      "ISZPRINT",
                                      "IDSAVE",
                                      "FREE_TEXT1",
                                      "FREE_TEXT2",
                                      "FREE_TEXT3",
                                      "FREE_TEXT4",
                                      "AMOUNTAVANS",
                                      "AMOUNTPAY1",
                                      "AMOUNTPAY2",
                                      "IDCURRENCYPAY1",
                                      "IDCURRENCYPAY2",
                                      "AMOUNTAVANS1",
                                      "AMOUNTAVANS2",
                                      "IDCURRENCYAVANS1",
                                      "IDCURRENCYAVANS2",
                                      "RATEAMOUNTPAY1",
                                      "RATEAMOUNTPAY2",
                                      "RATEAMOUNTAVANS1",
                                      "RATEAMOUNTAVANS2",
                                      "IDCREDITCARD",
                                      "IDCUSTOMER",
                                      "IDFINISH",
                                      "IDCUSTOMERBACK",
                                      "AMOUNTBACK",
                                      "IDCASHPAPER",
                                      "IDCLOSEBACK",
                                      "AMOUNTSALE1",
                                      "FREE_TEXT5",
                                      "IDGIFTTOKEN",
                                      "IDCOLORDEAFAUL",
                                      "IDSTATE",
                                      "IDRECIPE",
                                      "IDRESIPEIMG",
                                      "IDCLASS",
                                      "XF_TABLE",
                                      "XF_CHAIR",
                                      "XF_PRINT1",
                                      "XF_PRINT2",
                                      "BANKAMOUNT1",
                                      "BANKAMOUNT2",
                                      "BANKTEXT1",
                                      "BANKTEXT2"};

// The line's stored columns, used for insert and update alike. SALEAMOUNT and SALEAMOUNT1 are
// absent on purpose: LinesColumns derives them from quantity and price whenever a line is read.
const Columns kLineInsertColumns = {"IDKEY",
                                    "IDINVOICE03",
                                    "IDPARENT",
                                    "IDPARENTDOCUMENT",
                                    "IDCOMMODITY",
                                    "IDSCHEME",
                                    "IDMEASURE",
                                    "IDMEASUREADD",
                                    "IDMEASUREFACTOR",
                                    "COSTPRICE",
                                    "SALEPRICE",
                                    "IDCOLOR",
                                    "BARCODE",
                                    "USEBYDATE",
                                    "PARAM1",
                                    "PARAM2",
                                    "QUANTITYFACTOR",
                                    "QUANTITYBOX",
                                    "QUANTITYFROM",
                                    "QUANTITY",
                                    "DESCRIPTION",
                                    "SALEPRICEEXPECT",
                                    "SALEPRICEDISCOUNT",
                                    "SALEPRICEDOC",
                                    "QUANTITYBACK",
                                    "NCOL1",
                                    "NCOL2",
                                    "NCOL3",
                                    "NCOL4",
                                    "NCOL5",
                                    "CCOL1",
                                    "CCOL2",
                                    "CCOL3",
                                    "CCOL4",
                                    "CCOL5",
                                    "ISGO",
                                    "IDUNIQUEREPL",
                                    "IDGIFTTOKEN",
                                    "CCOL7",
                                    "IDDISHTYPE",
                                    "XF_REASON",
                                    "XF_PRINT",
                                    "XF_ITEM_ARRAY",
                                    "XF_DESCRIPTIOM"};

// For table T and columns A and B this gives "insert into T (A, B) values (:A, :B)". The test for
// an empty string puts the separator before every name but the first.
std::string Insert(const std::string& table, const Columns& columns) {
  std::string names, values;
  for (const auto& c : columns) {
    names += (names.empty() ? "" : ", ") + c;
    values += (values.empty() ? ":" : ", :") + c;
  }
  return "insert into " + table + " (" + names + ") values (" + values + ")";
}

// With columns IDKEY and A, skip IDKEY and extra B, the result is "update T set A = :A, B = :B
// where idkey = :old_idkey". Skipped names are compared exactly, upper and lower case included.
// The row is found by the key it was loaded with.
std::string Update(const std::string& table, const Columns& columns, const Columns& skip, const Columns& extra) {
  std::string sets;
  auto add = [&](const std::string& c) { sets += (sets.empty() ? "" : ", ") + c + " = :" + c; };
  for (const auto& c : columns)
    if (std::find(skip.begin(), skip.end(), c) == skip.end()) add(c);
  for (const auto& c : extra) add(c);
  return "update " + table + " set " + sets + " where idkey = :old_idkey";
}

// The part shared by the header's select and refresh. It is not complete on its own: it selects
// from the aliases d and xt, so the caller must append the joins to depot and xf_tables.
std::string HeaderColumns() {
  // Deliberately cut off after the last equals sign; each use below appends the payment type and
  // the closing brackets.
  const std::string paySum =
      "coalesce((select sum(p.amount) from invoice03_pay p where p.idinvoice03 = inv.idkey and p.idmastertype = ";
  // AmountToPay is the total less all payments, so 500.00 with payments of 200.00 leaves 300.00.
  // BonusBalance is null without a discount card, which tells "no card" from a balance of zero.
  // The table name gets the seat word and number only for a seat above 0.
  return "select inv.*, c.text as CustomerText, dc.text as DiscountName,"
         " dc.iddate as birthdate, dc.iddate1 as birthdate1, dc.iddate2 as birthdate2, dc.iddate3 as birthdate3,"
         " m.text as mediatortext, d.text as DepotText, " +
         mmsql::PayText("inv.idparam", ":idlang") +
         " as paytext,"
         " inv.saleamount - coalesce((select sum(p.amount) from invoice03_pay p where p.idinvoice03 = inv.idkey), 0)"
         " as AmountToPay,"
         " iif(inv.iddiscountcard is null, null,"
         "   (select sum(b.bonus) from xf_bonus b where b.iddiscountcard = inv.iddiscountcard)) as BonusBalance, " +
         paySum + "1), 0) as AmountSer, " + paySum +
         "2), 0) as AmountBon,"
         " coalesce(xt.text, '') || ' ' || iif(inv.xf_chair > 0, " +
         mmsql::LangCase("cast(:idlang as integer)", bill::SeatWords) +
         " || ' ' || cast(inv.xf_chair as varchar(11)), '') as tablename"
         " from invoice03 inv"
         " left join customer c on c.idkey = inv.idcustomer"
         " left join discountcard dc on dc.idkey = inv.iddiscountcard"
         " left join mediator m on m.idkey = inv.idmediator";
}

// The text between the percent sign and the closing @ is the default of the macro HowOpen and
// equals HowOpenTableSeat; FilterBill replaces it before an open. The conditions on the bill sit
// in the join to depot. That is an inner join, so they filter the bills just as a where clause
// would, and a bill without a matching depot is not returned.
std::string HeaderSelect() {
  return HeaderColumns() +
         " join depot d on d.idkey = inv.iddepot and inv.idcashjornal = :idcashjornal and inv.idsave = 0"
         " @@HowOpen% and inv.xf_table=:xf_table and inv.XF_CHAIR=:XF_CHAIR@"
         " left join xf_tables xt on xt.idkey = inv.xf_table";
}

// Repeats the conditions of the select with the key added. A bill that was saved, cancelled or
// moved to another table or seat meanwhile is therefore not found by a refresh. Keep both
// statements in step when a condition changes.
std::string HeaderRefresh() {
  return HeaderColumns() +
         " join depot d on d.idkey = inv.iddepot and inv.idcashjornal = :idcashjornal and inv.idsave = 0"
         " and inv.xf_table=:xf_table and inv.XF_CHAIR=:XF_CHAIR and inv.idkey = :old_idkey"
         " left join xf_tables xt on xt.idkey = inv.xf_table";
}

// The column part for reading bill lines; the caller adds the where clause. The inner joins mean a
// line whose item or item group is missing does not appear. Amounts are computed on reading, so
// they follow every change of quantity or price that the discount statement makes directly in the
// table.
std::string LinesColumns() {
  return "select dea.*, ct.text as GroupText, com.code1, com.code2, com.text, com.textadd, com.propertytext,"
         " com.keepplace, com.propertytextadd, com.lockdiscount, com.idcommoditytree, com.saleprices1,"
         " com.idcommoditytype,"
         " coalesce(nullif(com.ccol7, ''), '0') as IDScale, coalesce(nullif(com.ccol8, ''), '0') as IDMark,"
         " cast(dea.quantity * dea.salepricedoc as pd_amount) as SaleAmount,"
         " cast(dea.quantity * dea.salepriceexpect as pd_amount) as SaleAmount1,"
         " dea.ncol5 as QuickRemainder"
         " from dealership03 dea"
         " join commodity com on com.idkey = dea.idcommodity"
         " join commoditytree ct on ct.idkey = com.idcommoditytree";
}

// Discount and discounted price of every line of a bill, from the bill's own
// discount or from its discount card. A line that already has its discount
// and price is not written again (a tap on a long bill rewrites nothing but
// what changes); the one row returned counts the lines written.
const char* const kApplyDiscount =
    R"SQL(execute block (idcard integer = :idcard, IDInvoice integer = :IDInvoice, ScriptDiscount integer = :ScriptDiscount)
returns (changed integer)
as
declare variable discountvalue pd_amount;
declare variable discountvalueEx pd_amount;
declare variable SalepriceEx pd_amount;
declare variable iddealership03 integer;
declare variable idcommodity integer;
declare variable LOCKDISCOUNT integer;
declare variable idgroup integer;
declare variable Discount pd_amount;
declare variable SaleAmount pd_amount;
declare variable SaleInvoice pd_amount;
declare variable b_Discount pd_amount;
declare variable BillBand pd_amount;
declare variable SalesBand pd_amount;
declare variable amount1 pd_amount; declare variable amount2 pd_amount; declare variable amount3 pd_amount;
declare variable amount4 pd_amount; declare variable amount5 pd_amount;
declare variable discount1 pd_amount; declare variable discount2 pd_amount; declare variable discount3 pd_amount;
declare variable discount4 pd_amount; declare variable discount5 pd_amount;
declare variable c_amount1 pd_amount; declare variable c_amount2 pd_amount; declare variable c_amount3 pd_amount;
declare variable c_amount4 pd_amount; declare variable c_amount5 pd_amount;
declare variable c_discount1 pd_amount; declare variable c_discount2 pd_amount; declare variable c_discount3 pd_amount;
declare variable c_discount4 pd_amount; declare variable c_discount5 pd_amount;
begin
  changed = 0;
  if (coalesce(idcard, 0) = 0) then
  begin
    select i.invoicediscount from invoice03 i where i.idkey = :IDInvoice into :discountvalue;
    /* An empty discount is none: a cleared field never empties the prices. */
    discountvalue = coalesce(discountvalue, 0);
    update dealership03 d
       set d.salepricediscount = :discountvalue,
           d.salepricedoc = round(d.salepriceexpect - d.salepriceexpect * :discountvalue / 100, 2)
     where d.idinvoice03 = :IDInvoice
       and not (coalesce(d.ccol2, '') <> 'lock'
                and coalesce((select c.lockdiscount from commodity c where c.idkey = d.idcommodity), 0) = -1
                and coalesce(d.isgo, 1) = 0)
       and (d.salepricediscount is distinct from :discountvalue
            or d.salepricedoc is distinct from round(d.salepriceexpect - d.salepriceexpect * :discountvalue / 100, 2));
    changed = row_count;
    suspend;
    exit;
  end

  select g.idkey, coalesce(g.discount, 0),
         g.amount1, g.amount2, g.amount3, g.amount4, g.amount5,
         coalesce(g.discount1, 0), coalesce(g.discount2, 0), coalesce(g.discount3, 0),
         coalesce(g.discount4, 0), coalesce(g.discount5, 0),
         g.c_amount1, g.c_amount2, g.c_amount3, g.c_amount4, g.c_amount5,
         coalesce(g.c_discount1, 0), coalesce(g.c_discount2, 0), coalesce(g.c_discount3, 0),
         coalesce(g.c_discount4, 0), coalesce(g.c_discount5, 0),
         iif(extract(day from c.iddate) = extract(day from current_date)
             and extract(month from c.iddate) = extract(month from current_date), coalesce(g.b_discount, 0), 0)
    from discountcard c join discountcard g on g.idkey = c.idparent
   where c.idkey = :idcard
    into :idgroup, :Discount,
         :amount1, :amount2, :amount3, :amount4, :amount5,
         :discount1, :discount2, :discount3, :discount4, :discount5,
         :c_amount1, :c_amount2, :c_amount3, :c_amount4, :c_amount5,
         :c_discount1, :c_discount2, :c_discount3, :c_discount4, :c_discount5,
         :b_Discount;

  if (idgroup is not null) then
  begin
    select sum(b.amount) from xf_bonus b where b.iddiscountcard = :idcard into :SaleAmount;
    select i.saleamount from invoice03 i where i.idkey = :IDInvoice into :SaleInvoice;
    BillBand = case
      when SaleInvoice <= c_amount1 then c_discount1
      when SaleInvoice > c_amount1 and SaleInvoice <= c_amount2 then c_discount2
      when SaleInvoice > c_amount2 and SaleInvoice <= c_amount3 then c_discount3
      when SaleInvoice > c_amount3 and SaleInvoice <= c_amount4 then c_discount4
      when SaleInvoice > c_amount4 and SaleInvoice <= c_amount5 then c_discount5
      else 0 end;
    SalesBand = case
      when SaleAmount <= amount1 then discount1
      when SaleAmount > amount1 and SaleAmount <= amount2 then discount2
      when SaleAmount > amount2 and SaleAmount <= amount3 then discount3
      when SaleAmount > amount3 and SaleAmount <= amount4 then discount4
      when SaleAmount > amount4 and SaleAmount <= amount5 then discount5
      else 0 end;
    if (Discount >= 0) then
      discountvalue = maxvalue(coalesce(ScriptDiscount, 0), b_Discount, Discount, BillBand, SalesBand);
    else
      discountvalue = Discount;
  end
  /* A card that no longer exists gives no discount rather than empty prices. */
  discountvalue = coalesce(discountvalue, 0);

  update invoice03 set invoicediscount = :discountvalue
   where idkey = :IDInvoice and invoicediscount is distinct from :discountvalue;

  for select d.idkey, d.idcommodity, c.lockdiscount
        from dealership03 d join commodity c on c.idkey = d.idcommodity
       where d.idinvoice03 = :IDInvoice and d.isgo = 0
        into :iddealership03, :idcommodity, :LOCKDISCOUNT do
  begin
    if (LOCKDISCOUNT = -1) then
    begin
      update dealership03 set salepricediscount = 0, salepricedoc = salepriceexpect
       where idkey = :iddealership03 and coalesce(ccol2, '') <> 'lock'
         and (salepricediscount is distinct from 0 or salepricedoc is distinct from salepriceexpect);
      changed = changed + row_count;
    end
    else if (exists(select 1 from discount_exception e where e.idcommodity = :idcommodity and e.iddiscount = :idgroup)) then
    begin
      SalepriceEx = null;
      discountvalueEx = null;
      select e.saleprice, e.discount from discount_exception e
       where e.idcommodity = :idcommodity and e.iddiscount = :idgroup
        into :SalepriceEx, :discountvalueEx;
      if (discountvalueEx is not null and SalepriceEx = 0) then
      begin
        update dealership03 set salepricediscount = :discountvalueEx,
               salepricedoc = round(salepriceexpect - salepriceexpect * :discountvalueEx / 100, 2)
         where idkey = :iddealership03
           and (salepricediscount is distinct from :discountvalueEx
                or salepricedoc is distinct from round(salepriceexpect - salepriceexpect * :discountvalueEx / 100, 2));
        changed = changed + row_count;
      end
      else if (discountvalueEx is not null and SalepriceEx > 0) then
      begin
        update dealership03 set salepricediscount = 0, salepricedoc = :SalepriceEx
         where idkey = :iddealership03
           and (salepricediscount is distinct from 0 or salepricedoc is distinct from :SalepriceEx);
        changed = changed + row_count;
      end
    end
    else
    begin
      update dealership03 set salepricediscount = :discountvalue,
             salepricedoc = round(salepriceexpect - salepriceexpect * :discountvalue / 100, 2)
       where idkey = :iddealership03 and coalesce(ccol2, '') <> 'lock'
         and (salepricediscount is distinct from :discountvalue
              or salepricedoc is distinct from round(salepriceexpect - salepriceexpect * :discountvalue / 100, 2));
      changed = changed + row_count;
    end
  end
  suspend;
end)SQL";

// Save (idsavetype 0) or cancel (1) of a bill, with the card's bonuses.
const char* const kSaveInvoice =
    R"SQL(execute block (idkey integer = :idkey, idsavetype smallint = :idsavetype, idminus smallint = :idminus)
as
declare variable lidkey integer;
declare variable iddiscount integer;
declare variable iddate date;
declare variable saleamount pd_amount;
declare variable MyBonus pd_amount;
declare variable AMOUNTAVANS2 pd_amount;
declare variable KAmount pd_amount;
declare variable isweight varchar(3);
declare variable b_bonus pd_amount;
declare variable b_amount pd_amount;
begin
  if (idsavetype = 0) then
  begin
    for select d.idkey, left(coalesce(nullif(c.ccol7, ''), '0'), 3)
          from dealership03 d left join commodity c on c.idkey = d.idcommodity
         where d.idinvoice03 = :idkey and d.isgo = 0
          into :lidkey, :isweight do
    begin
      if (idminus = 0) then
        update dealership03 set isgo = -1 where idkey = :lidkey;
      else if (idminus = 2 or (idminus = 1 and isweight <> '0')) then
      begin
        update dealership03 set isgo = -1 where idkey = :lidkey;
        when exception LMB_ERROR do
          update dealership03 set isgo = 3 where idkey = :lidkey;
      end
      else
        update dealership03 set isgo = -1 where idkey = :lidkey;
    end

    select i.iddate, i.saleamount, i.iddiscountcard, i.amountavans2 from invoice03 i where i.idkey = :idkey
      into :iddate, :saleamount, :iddiscount, :AMOUNTAVANS2;

    if (coalesce(iddiscount, 0) <> 0
        and not exists(select 1 from invoice03_pay p where p.idinvoice03 = :idkey)) then
    begin
      select coalesce(sum(d.salepricedoc * d.quantity), 0)
        from dealership03 d join commodity c on c.idkey = d.idcommodity
       where d.idinvoice03 = :idkey and d.isgo in (0, -1)
         and c.lockdiscount is not null and c.lockdiscount <> -1
         and coalesce(d.ccol2, '') <> 'lock'
        into :KAmount;
      MyBonus = 0;
      select g.b_bonus, g.b_amount from discountcard c join discountcard g on g.idkey = c.idparent
       where c.idkey = :iddiscount
        into :b_bonus, :b_amount;
      if (b_amount > 0) then
        MyBonus = round(KAmount * b_bonus / b_amount, 2);
      update or insert into xf_bonus (idkey, idmasterkey, iddate, amount, iddiscountcard, bonus, description)
        values (next value for documentgen, :idkey, :iddate, :saleamount, :iddiscount, coalesce(:MyBonus, 0),
                'Бонуси  за продаж')
        matching (idmasterkey);
    end

    if (coalesce(iddiscount, 0) <> 0 and AMOUNTAVANS2 > 0) then
    begin
      MyBonus = 0;
      update or insert into xf_bonus (idkey, idmasterkey, iddate, amount, iddiscountcard, bonus, description)
        values (next value for documentgen, :idkey * (-1), :iddate, :AMOUNTAVANS2, :iddiscount,
                coalesce(:AMOUNTAVANS2, 0), 'Бонуси за решту')
        matching (idmasterkey);
    end

    update invoice03 set idsave = -1 where idkey = :idkey;
  end
  else if (idsavetype = 1) then
  begin
    update dealership03 set isgo = 2 where idinvoice03 = :idkey;
    update invoice03 set idsave = 2 where idkey = :idkey;
    delete from invoice03_pay where idinvoice03 = :idkey;
    delete from xf_bonus where idmasterkey = :idkey;
  end
end)SQL";

// A null field equals no number, not even 0. ComputeBillLine relies on this: an empty LOCKDISCOUNT
// counts neither as 0 nor as -1.
bool Equals(const db::Field& f, int value) { return !f.IsNull() && f.AsInteger() == value; }
bool SameTextIgnoringCase(const std::string& a, const std::string& b) { return db::SameName(a, b); }

// The date without its time, so that it compares equal to a stored IDDATE of the same day.
db::Variant Today() { return db::Variant{rtl::DateTime::Now().DateOnly()}; }

}  // namespace

// Gives the bill's data sets and queries their SQL and connects the events. Doctitle, DocInside
// and ApplyDiscount do not commit by themselves, so whoever writes through them must see that
// DocTr ends; for posts and deletes the container handler does this through StoreDiscountAndTotal.
void TUniMainModule::SetupBillStatements() {
  Doctitle.SetSelectSQL(HeaderSelect());
  Doctitle.SetRefreshSQL(HeaderRefresh());
  Doctitle.SetInsertSQL(Insert("INVOICE03", kHeaderInsertColumns));
  // RATEAMOUNT and AMOUNTAVANS1 are written at insert only. The five columns added at the end are
  // the reverse: the insert leaves them out, and only an update can fill them.
  Doctitle.SetUpdateSQL(Update("INVOICE03", kHeaderInsertColumns, {"IDKEY", "RATEAMOUNT", "AMOUNTAVANS1"},
                               {"AMOUNTFISCAL", "FISCALNO", "AMOUNTFISCAL2", "FISCALNO2", "ISZPRINT2"}));
  Doctitle.SetDeleteSQL("delete from INVOICE03 where idkey = :old_idkey");
  Doctitle.SetGenerator("DOCUMENTGEN", "IDKEY");
  // A post sends just the fields that were touched. An older SALEAMOUNT in the buffer thus does
  // not go back over the total that BillTotalSQL wrote straight to the table.
  Doctitle.SetUpdateChangedFieldsOnly(true);
  // A header's write stays open until the discounts and the total that
  // follow from it are stored with it, in one commit (StoreDiscountAndTotal).
  Doctitle.SetAutoCommit(false);
  // The bill's own number format; the defaults set before every open do not replace it.
  Doctitle.SetNumericDisplayFormat("#,##0.00");

  // Cancelled lines carry isgo 2 and drop out here, as they do from the total. A comparison with
  // null is not true in SQL, so a line must have some isgo value to be shown or counted.
  DocInside.SetSelectSQL(LinesColumns() + " where dea.idinvoice03 = :IDKey and dea.isgo <> 2 order by dea.idkey");
  // The line's own key is its IDKEY field, so the refresh names the bill by nothing.
  DocInside.SetRefreshSQL(LinesColumns() + " where dea.idkey = :old_idkey and dea.isgo <> 2");
  DocInside.SetInsertSQL(Insert("DEALERSHIP03", kLineInsertColumns));
  // The price before discount is written once, when the line is inserted.
  DocInside.SetUpdateSQL(Update("DEALERSHIP03", kLineInsertColumns, {"IDKEY", "SALEPRICEEXPECT"}, {}));
  // A delete only marks the line as cancelled. The row stays in the table, which is what lets
  // CancelBillLine keep a reason with it and the cancelled lines be printed later.
  DocInside.SetDeleteSQL("update DEALERSHIP03 set isgo = 2 where idkey = :old_idkey");
  // A line's write stays open until the discounts and the total are stored
  // with it, in one commit (RefreshAfterLineChange).
  DocInside.SetAutoCommit(false);
  DocInside.SetGenerator("DOCUMENTGEN", "IDKEY");
  DocInside.AddMarkupField("html_priceqt", 200);
  DocInside.AddMarkupField("Html_amount", 200);
  DocInside.AddMarkupField("html_text", 500);
  DocInside.OnCalcFields = [this](db::DataSet& ds) { DocInsideCalcFields(ds); };
  // The pattern has no mandatory digit, so an amount of zero shows as an empty cell.
  for (const char* name : {"SALEPRICE", "SALEAMOUNT", "SALEAMOUNT1"})
    DocInside.DeclareField(name).displayFormat = "###.##";
  DocInside.DeclareField("QUANTITYFACTOR").displayFormat = "###.###";
  DocInside.DeclareField("QUANTITYFACTOR").editFormat = "###.###";

  // Without a card the bill's own discount goes to its lines: 10 percent on 45.50 gives 40.95.
  // With a card, the largest of the group discount, birthday discount, bill band and sales band
  // applies, so 5, 0, 7 and 3 give 7; a negative group discount is taken as it is. A line of a
  // discount-locked item returns to full price, and an item in discount_exception gets its own
  // percentage, or its own fixed price when that is above 0. Lines whose ccol2 is "lock" escape
  // the general and the locked-item rule, but not the exceptions.
  ApplyDiscount.SetSQL(kApplyDiscount);
  ApplyDiscount.SetAutoCommit(false);  // committed with the total (StoreDiscountAndTotal)
  // Type 0 marks the open lines sold one by one, books the card's bonuses and sets idsave to -1.
  // With idminus 2, or 1 for an item whose scale code is not 0, a line that raises LMB_ERROR gets
  // isgo 3 and the save goes on. Bonus example: 200.00 of eligible lines at 5 per 100 gives 10.00.
  // The bonus row is matched by idmasterkey, so saving again replaces it. Type 1 cancels the lines
  // and the bill and removes its payments and sale bonus.
  SaveInvoice.SetSQL(kSaveInvoice);

  BillTotalSQL.SetName("BillTotalSQL");
  BillTotalSQL.SetDatabase(&webdatabase);
  // The total must run in the same transaction as the line's write; from another one it would not
  // see the line that is still uncommitted.
  BillTotalSQL.SetTransaction(&DocTr);
  // A bill with no line left gets null and not 0, because a sum over no rows is null. Code that
  // reads SALEAMOUNT has to accept both as "empty", as StampOpenedBill does.
  BillTotalSQL.SetSQL(
      "update invoice03 i set i.saleamount = (select sum(d.salepricedoc * d.quantity) from dealership03 d"
      " where d.idinvoice03 = i.idkey and d.isgo <> 2) where i.idkey = :idkey");

  DataSetsContainer1.OnDataSetEvent = [this](db::DataSet& ds, db::DataSetEvent ev) {
    DataSetsContainer1DataSetEvent(ds, ev);
  };
  // Both write transactions get the same pair of handlers, which give up the bill lock and take it
  // again. Another transaction that writes the bill would need them too, or the session would
  // collide with its own lock.
  for (db::Transaction* tr : {&TrWrite, &DocTr}) {
    tr->OnBeforeStart = [this](db::Transaction& sender) { DocTrBeforeStart(sender); };
    tr->OnAfterEnd = [this](db::Transaction& ending, db::EndAction action, bool force) {
      DocTrAfterEnd(ending, action, force);
    };
  }
}

// Receives the events of every data set in the container. The general rules come first, then those
// of the menu, the lines and the header, and the stock rules last. Order counts where two rules
// meet on one event, as with the language parameter and the opening of Doctitle. Writes made in
// here raise events of their own and enter this method again.
void TUniMainModule::DataSetsContainer1DataSetEvent(db::DataSet& DataSet, db::DataSetEvent Event) {
  using E = db::DataSetEvent;
  const bool opening = Event == E::BeforeOpen;
  const bool refreshing = opening || Event == E::BeforeRefresh;
  const bool changed = Event == E::AfterPost || Event == E::AfterDelete;

  // Rules for every member.
  if (opening)
    if (db::Param* lang = DataSet.FindParam("idlang"))
      lang->SetAsInteger(POSSetting->CurrentLang == 0 ? 1 : POSSetting->CurrentLang);  // Ukrainian serves Russian
  // An abandoned edit takes its open transaction with it. This also covers the bill's data sets,
  // whose writes can still be uncommitted at that point.
  if (Event == E::AfterCancel && DataSet.UpdateTransaction() && DataSet.UpdateTransaction()->Active())
    DataSet.UpdateTransaction()->Rollback();
  // A bill's write commits together with the discounts and the total.
  const bool billWrite = &DataSet == &DocInside || &DataSet == &Doctitle;
  // Other members become durable right after each post or delete. Committing a bill line here as
  // well would store it without its discount and total, and a failure after that could no longer
  // undo it.
  if (changed && !billWrite && DataSet.UpdateTransaction() && DataSet.UpdateTransaction()->Active())
    DataSet.UpdateTransaction()->Commit();

  if (&DataSet == &xf_menu && refreshing) {
    SetDisplayFormats({&xf_menu});
    const bool billOpen = Doctitle.Active() && !Doctitle.IsEmpty() && !Doctitle.FieldByName("IDKEY").IsNull();
    // Set before every open and refresh, so the menu query works with the bill that is open at
    // that moment; 0 stands for no bill.
    xf_menu.ParamByName("idinvoice").SetAsInteger(billOpen ? Doctitle.FieldByName("IDKEY").AsInteger() : 0);
  }
  if (&DataSet == &DocInside) {
    if (refreshing) SetDisplayFormats({&DocInside});
    if (changed) RefreshAfterLineChange();
    // Runs before the values leave the buffer, so price and quantity are worked out on each post,
    // for new and edited lines alike.
    if (Event == E::BeforePost) ComputeBillLine();
  }
  if (&DataSet == &Doctitle) {
    const auto hasBill = [this] { return !Doctitle.IsEmpty() && !Doctitle.FieldByName("IDKEY").IsNull(); };
    if (refreshing) SetDisplayFormats({&Doctitle});
    if (Event == E::BeforePost) SetBillHeaderDefaults();
    // Must come before the lock rule below. It may create the bill, and only then is there a key
    // to lock; when it throws, the lock is not asked for at all.
    if (Event == E::AfterOpen) OpenTableBill();
    // Overrides the general rule above for this data set. With CurrentLang 0 the general rule has
    // just set 1, and this puts 0 back.
    if (opening)
      if (db::Param* lang = Doctitle.FindParam("idlang")) lang->SetAsInteger(POSSetting->CurrentLang);  // 0 stays 0
    if (Event == E::OnNewRecord) SetNewBillDefaults();
    if (Event == E::AfterOpen && hasBill()) LockRecord(CurrentBillKey, false);
    // Done before the close, while the header row and its key can still be read.
    if (Event == E::BeforeClose && hasBill()) LockRecord(CurrentBillKey, true);
    // A bill lost to another session gets nothing stored by this one.
    if ((changed || Event == E::AfterCancel) && !billLock_.Lost()) StoreDiscountAndTotal();
  }
  StockDataSetEvent(DataSet, Event);
}

// The line's write is still open in DocTr: the discount statement and the
// total join it, so that the three become durable together.
void TUniMainModule::RefreshAfterLineChange() {
  StoreDiscountAndTotal();
  // Comes after the commit, so the current menu row is read again with the line already stored.
  // Without a current row there is nothing to refresh.
  if (xf_menu.Active() && !xf_menu.IsEmpty() && !xf_menu.FieldByName("IDKEY").IsNull()) xf_menu.Refresh();
}

// Fills the line's bill key, quantity, discount, price and amounts just before a post. The
// discount set here is provisional: after the post StoreDiscountAndTotal runs the discount
// statement, which rewrites the line wherever the card, an exception or a discount lock gives
// another value.
void TUniMainModule::ComputeBillLine() {
  db::DataSet& line = DocInside;
  const auto field = [&line](const char* name) -> db::Field& { return line.FieldByName(name); };
  field("IDINVOICE03").SetValue(Doctitle.FieldByName("IDKEY").Value());

  db::Field& billDiscount = Doctitle.FieldByName("INVOICEDISCOUNT");
  db::Field& lockDiscount = field("LOCKDISCOUNT");
  // The bill's discount replaces the line's own unless the item has LOCKDISCOUNT -1. An empty lock
  // field does not prevent it, since Equals is false for null.
  if (!billDiscount.IsNull() && billDiscount.AsDecimal() > 0 && !Equals(lockDiscount, -1))
    field("SALEPRICEDISCOUNT").SetValue(billDiscount.Value());
  // Placed after the copy so that it wins over it: LOCKDISCOUNT 0 ends with a discount of 0 even
  // on a bill with a discount. A line with -1 keeps the discount it already had.
  if (Equals(lockDiscount, 0)) field("SALEPRICEDISCOUNT").SetAsInteger(0);

  db::Field& factor = field("QUANTITYFACTOR");
  db::Field& box = field("QUANTITYBOX");
  rtl::Decimal quantity = 1;
  // Both values must be present and above zero, which also rules out a division by zero; otherwise
  // the quantity stays 1. Factor 3 with box 2 gives 1.5, and factor 1 with box 3 gives 0.333.
  if (!factor.IsNull() && !box.IsNull() && factor.AsDecimal() > 0 && box.AsDecimal() > 0)
    quantity = rtl::Decimal::Divide(factor.AsDecimal(), box.AsDecimal(), 3);  // round3, half to even

  db::Field& expect = field("SALEPRICEEXPECT");
  // Only a zero is replaced by SALEPRICE; an empty price stays empty and is refused below. The
  // update statement leaves this column out, so the value is settled when the line is inserted.
  if (!expect.IsNull() && expect.AsDecimal().IsZero()) expect.SetValue(field("SALEPRICE").Value());
  field("SALEPRICEDOC").SetValue(expect.Value());
  // Rounding to three places can turn a small ratio into zero: factor 1 with box 5000 is 0.0002,
  // becomes 0.000 and is then billed as 1.
  if (quantity <= 0) quantity = 1;
  field("QUANTITY").SetAsDecimal(quantity);

  if (expect.IsNull()) throw UserError("linenoprice", "SALEPRICEEXPECT is empty: the bill line cannot be priced");
  // An empty discount counts as none, so a discount-locked item can be
  // billed on a bill without discount.
  db::Field& discount = field("SALEPRICEDISCOUNT");
  const rtl::Decimal percent = discount.IsNull() ? rtl::Decimal(0) : discount.AsDecimal();
  if (discount.IsNull()) discount.SetAsInteger(0);
  const rtl::Decimal price = expect.AsDecimal();
  // The reduction is rounded to cents before it is subtracted. A price of 19.99 with 15 percent
  // gives 299.85 / 100 = 2.9985, rounded to 3.00, and so a discounted price of 16.99.
  const rtl::Decimal cut = rtl::Decimal::Divide(price * percent, 100, 2);
  const rtl::Decimal priceDoc = rtl::Round2(price - cut);
  field("SALEPRICEDOC").SetAsDecimal(priceDoc);
  // The product is not rounded here: 16.99 times 0.333 is 5.65767. These two amounts serve the
  // display only and are replaced by the database's own figures when the line is read again.
  field("SALEAMOUNT").SetAsDecimal(priceDoc * quantity);
  field("SALEAMOUNT1").SetAsDecimal(price * quantity);
}

// Runs before every post of the header, new or edited, so a field that a screen has emptied is put
// back to 0 each time and not just at creation.
void TUniMainModule::SetBillHeaderDefaults() {
  db::DataSet& h = Doctitle;
  h.FieldByName("IDCLASS").SetAsInteger(bill::RestaurantBillClass);
  // A cleared discount field is stored as no discount.
  for (const char* name : {"SALEAMOUNT", "AMOUNTSALE1", "BANKAMOUNT1", "BANKAMOUNT2", "INVOICEDISCOUNT"})
    if (h.FieldByName(name).IsNull()) h.FieldByName(name).SetAsInteger(0);
  if (h.FieldByName("AMOUNTPAY").IsNull()) h.FieldByName("AMOUNTTOPAY").SetAsInteger(0);
}

// Fills a new header from the parameters Doctitle was opened with. Table, seat, shift and the open
// state must match the conditions of HeaderSelect and HeaderRefresh, or the refresh that follows
// the post would not find the new bill.
void TUniMainModule::SetNewBillDefaults() {
  db::DataSet& h = Doctitle;
  // A missing parameter and an empty one both read as 0.
  const auto paramInt = [&h](const char* name) {
    db::Param* p = h.FindParam(name);
    return p && !p->IsNull() ? p->AsInteger() : 0;
  };
  const bool signedIn = xf_UserName.Active() && !xf_UserName.IsEmpty();
  h.FieldByName("USERNAME").SetValue(signedIn ? xf_UserName.FieldByName("TEXT").Value() : db::Variant{});
  h.FieldByName("IDREPL").Clear();
  h.FieldByName("XF_TABLE").SetAsInteger(paramInt("xf_table"));
  h.FieldByName("XF_CHAIR").SetAsInteger(paramInt("xf_chair"));
  h.FieldByName("IDSAVE").SetAsInteger(bill::SaveOpen);
  // The insert writes every column, so the column's default (cash) would be
  // overwritten with an empty payment type.
  h.FieldByName("IDPARAM").SetAsInteger(0);
  h.FieldByName("IDDATE").SetValue(Today());
  // The bill is its own parent, so the generated key must already be in IDKEY when this runs.
  // OpenTableBill depends on the same when it passes the key to the lock before the post.
  h.FieldByName("IDPARENT").SetValue(h.FieldByName("IDKEY").Value());
  h.FieldByName("IDCOMPANY").SetAsInteger(1);
  h.FieldByName("IDCURRENCY").SetAsString("UAH");
  // Taken from the open shift. The header's select joins the depot, so a bill stored without one
  // would not come back.
  h.FieldByName("IDDEPOT").SetValue(xc_cashjornal.Active() && !xc_cashjornal.IsEmpty()
                                        ? xc_cashjornal.FieldByName("IDDEPOT").Value()
                                        : db::Variant{});
  h.FieldByName("IDCASHJORNAL").SetAsInteger(paramInt("idcashjornal"));
  for (const char* name : {"TAXNDSTYPE", "TAXNDS", "INVOICEDISCOUNT", "SALEAMOUNT", "AMOUNTSALE1", "AMOUNTTOPAY",
                           "RATEAMOUNTAVANS1", "RATEAMOUNTAVANS2"})
    h.FieldByName(name).SetAsInteger(0);
  h.FieldByName("RATEAMOUNT").SetAsInteger(1);
}

// Works for any data set with the macro HowOpen. The macro has to be set before the parameters,
// because idbill exists only in the text of HowOpenBill.
void TUniMainModule::FilterBill(db::DataSet& bills, int key, int table, int seat) {
  if (key == BillOfTableSeat) {
    bills.SetMacro("HowOpen", HowOpenTableSeat);
  } else {
    bills.SetMacro("HowOpen", HowOpenBill);
    bills.ParamByName("idbill").SetAsInteger(key);
  }
  bills.ParamByName("xf_table").SetAsInteger(table);
  bills.ParamByName("xf_chair").SetAsInteger(seat);
  // With no shift loaded the parameter is null. A comparison with null matches no row, so no bill
  // is found.
  bills.ParamByName("idCashjornal")
      .SetValue(xc_cashjornal.Active() ? xc_cashjornal.FieldByName("IDKEY").Value() : db::Variant{});
}

// Closing the header first gives up the lock on the previous bill. Reopening then raises the
// events that do the real work: the header's AfterOpen creates or stamps the bill and locks it,
// and DocInside follows with the lines of that key. The order in the list is therefore fixed.
bool TUniMainModule::OpenBill(int key, int table, int seat) {
  Doctitle.Close();
  FilterBill(Doctitle, key, table, seat);
  // The claim of an empty seat or the bill lock refuses a session that lost
  // the race for a table; a failed open is in the log already.
  const bool opened = ReopenDataSetList({&Doctitle, &DocInside});
  // An empty header counts as success: a bill asked for by key that is no longer open needs no
  // lock. When there is a bill, it counts only if this session owns the lock.
  if (opened && (!HasOpenBill() || billLock_.Owned())) return true;
  if (opened) WriteLog("Bill " + Doctitle.FieldByName("IDKEY").AsString() + " is held by another session");
  billLock_.Release();
  // The lines close before the header they belong to, the reverse of the opening.
  CloseDataSetList({&DocInside, &Doctitle});
  return false;
}

// The bill of a table and seat: created when there is none, otherwise moved
// to today and, when still empty, handed to the waiter who opens it.
void TUniMainModule::OpenTableBill() {
  db::DataSet& h = Doctitle;
  // Only an opening by table and seat may create or stamp a bill. One opened by its key is left as
  // it is stored.
  if (!SameTextIgnoringCase(h.Macro("HowOpen"), HowOpenTableSeat)) return;
  try {
    if (h.IsEmpty() || h.FieldByName("IDKEY").IsNull()) {
      // Appending raises OnNewRecord, where SetNewBillDefaults fills the row.
      h.Append();
      h.FieldByName("IDCURRENCY").SetAsString("UAH");
      {
        // The claim of the seat and the insert of the bill share one transaction, so neither is
        // stored without the other. HandOver leaves it open past this block; the AfterPost event
        // of the post below commits it through StoreDiscountAndTotal.
        db::TransactionScope claim(DocTr);
        ClaimEmptySeat();
        // The new bill has no stored row yet, so the lock is given the key now and taken once the
        // bill has been written.
        billLock_.TakeWhenWritten(h.FieldByName("IDKEY").Value());
        claim.HandOver();  // the new bill's post stores the claim with the bill
      }
      h.Post();
      return;
    }
    // Taken before the edit begins, so a bill held by another session fails here and not after
    // values have been changed.
    TakeLockBeforeEdit();
    // The lock is given up while the session writes, and a waiter who took
    // the bill in such a gap may have written it first. While the bill is
    // this session's again, the opening is written once more, on what that
    // waiter stored.
    for (int attempt = 1;; ++attempt) {
      try {
        StampOpenedBill();
        return;
      } catch (const db::Error& e) {
        // Tries again only after a lock conflict and only while this session holds the bill.
        // Attempts 1 and 2 may be repeated; an error on attempt 3 goes to the outer handler, as
        // does every other kind of error at once.
        if (attempt == kOpeningWrites || !db::IsLockConflict(e) || billLock_.Current() != BillLock::State::Held) throw;
        WriteLog("Bill " + h.FieldByName("IDKEY").AsString() + ": its opening written again after a concurrent write");
        // The failed edit is dropped and the row read afresh, so that StampOpenedBill judges the
        // current SALEAMOUNT. If the other waiter has added a line meanwhile, the amount is no
        // longer zero and the bill keeps that waiter's name.
        h.Cancel();
        h.Refresh();
      }
    }
  } catch (...) {
    // Another session created or holds the bill meanwhile. The bill is not
    // opened: undo the half-made row without writing to the other session's
    // bill or taking its lock, and let the caller report the failure.
    try {
      if (h.State() == db::DataSetState::Insert || h.State() == db::DataSetState::Edit) h.Cancel();
      h.Close();
    } catch (const std::exception& e) {
      // An error during the clean-up is only logged, so that the rethrow below still carries the
      // one that caused it.
      WriteLog(e.what());
    }
    billLock_.Release();
    throw;
  }
}

// The bill opened from its table: dated today and, while still empty,
// handed to the waiter who opens it.
void TUniMainModule::StampOpenedBill() {
  db::DataSet& h = Doctitle;
  h.Edit();
  // Sets the field only when the day differs. Together with the update of changed fields, a bill
  // already dated today does not have its date written again.
  if (h.FieldByName("IDDATE").IsNull() || h.FieldByName("IDDATE").AsDate() != rtl::DateTime::Now().DateOnly())
    h.FieldByName("IDDATE").SetValue(Today());
  db::Field& amount = h.FieldByName("SALEAMOUNT");
  // Null and zero both mean an empty bill. Only then are the payment type, discount, card and
  // waiter reset; a bill with an amount gets no more than the new date.
  if (amount.IsNull() || amount.AsDecimal().IsZero()) {
    amount.SetAsInteger(0);
    h.FieldByName("IDPARAM").SetAsInteger(bill::Cash);
    h.FieldByName("INVOICEDISCOUNT").SetAsInteger(0);
    h.FieldByName("IDDISCOUNTCARD").Clear();
    const bool signedIn = xf_UserName.Active() && !xf_UserName.IsEmpty();
    h.FieldByName("USERNAME").SetValue(signedIn ? xf_UserName.FieldByName("TEXT").Value() : db::Variant{});
  }
  // The post raises AfterPost, and StoreDiscountAndTotal commits the stamp with the total. A
  // conflict in any of these steps comes back to the retry loop of OpenTableBill.
  h.Post();
}

bool TUniMainModule::HasOpenBill() {
  // The test for an open data set comes first, so the row and its key are not touched on a closed
  // one.
  return Doctitle.Active() && !Doctitle.IsEmpty() && !Doctitle.FieldByName("IDKey").IsNull();
}

// Runs the discount statement in DocTr; the number of lines it changed. An
// error is logged: the statement is undone by the database and the bill
// keeps the discounts it had.
int TUniMainModule::RunApplyDiscount() {
  db::Field& card = Doctitle.FieldByName("IDDISCOUNTCARD");
  // An empty card is passed as 0, which sends the statement down its branch for the bill's own
  // discount.
  ApplyDiscount.ParamByName("IDCard").SetAsInteger(card.IsNull() ? 0 : card.AsInteger());
  ApplyDiscount.ParamByName("IDInvoice").SetValue(Doctitle.FieldByName("IDKey").Value());
  // A further candidate for the largest discount in the card branch. Zero does not change the
  // result, because that maximum is taken only when the group's discount is at least 0.
  ApplyDiscount.ParamByName("ScriptDiscount").SetAsInteger(0);
  try {
    ApplyDiscount.ExecQuery();
    return ApplyDiscount.Eof() ? 0 : ApplyDiscount.Fields(0).AsInteger();
  } catch (const std::exception& e) {
    WriteLog(e.what());
    // Zero tells the caller that no line needs to be read again. The caller goes on to the total,
    // which is then built from the prices as they were.
    return 0;
  }
}

// The bill's discounts and its total, stored in one transaction of DocTr:
// the one of the write that caused them when it is still open (a bill line),
// else a new one. The bill lock is released while DocTr runs and taken again
// when it ends. The lines are read again only when the discounts changed one.
void TUniMainModule::StoreDiscountAndTotal() {
  if (!HasOpenBill()) {
    // There is no bill to total, but a write may still be open in DocTr. It is committed here,
    // since neither Doctitle nor DocInside does so itself.
    if (DocTr.Active()) DocTr.Commit();
    return;
  }
  int changed = 0;
  try {
    db::TransactionScope unit(DocTr);
    // The discounts come before the total, which adds up the discounted prices. The bill band of a
    // card is looked up with the amount stored before this call, because the new total is written
    // only afterwards.
    changed = RunApplyDiscount();
    BillTotalSQL.ParamByName("idkey").SetValue(Doctitle.FieldByName("IDKey").Value());
    BillTotalSQL.ExecQuery();
    unit.Commit();
  } catch (...) {
    // Nothing of it is stored, the write that caused it included; the header
    // and the lines show what the database holds.
    try {
      // Refreshed only in the browse state, so that a row being edited or inserted does not lose
      // what was typed.
      if (DocInside.Active() && DocInside.State() == db::DataSetState::Browse) DocInside.FullRefresh();
      if (HasOpenBill() && Doctitle.State() == db::DataSetState::Browse) Doctitle.Refresh();
    } catch (const std::exception& e) {
      WriteLog(e.what());
    }
    // Rethrown so that the post or delete that led here reports its failure; its write has been
    // undone with the rest.
    throw;
  }
  // A single change can alter the discount of other lines too, so all of them are read again and
  // not just the current one.
  if (changed != 0 && DocInside.Active()) DocInside.FullRefresh();
  // Needed on each call: the total was written by a separate statement, and the header's buffer
  // does not know of it.
  Doctitle.Refresh();
}

// Works in two steps inside one transaction: a direct update stores the reason, then the data
// set's delete marks the line and sets off the discount and total. The shared transaction is what
// ties the reason to the cancellation.
void TUniMainModule::CancelBillLine(const std::string& reason) {
  // Fetched up front, while the cursor still stands on the line to be cancelled.
  const db::Variant key = DocInside.FieldByName("IDKEY").Value();
  {
    db::TransactionScope unit(DocTr);
    try {
      db::Query cancel(&webdatabase, &DocTr);
      cancel.SetSQL("update DEALERSHIP03 set isgo = 2, XF_REASON = :reason where idkey = :idkey");
      cancel.ParamByName("reason").SetAsString(reason);
      cancel.ParamByName("idkey").SetValue(key);
      cancel.ExecQuery();
    } catch (const std::exception& e) {
      // A refused reason does not stop the cancellation: the error ends here and the delete below
      // still runs in the same transaction.
      WriteLog(std::string("Cancel line ") + e.what());
    }
    // The delete's own events store the discounts and the total and commit
    // the reason with them.
    unit.HandOver();
  }
  try {
    // Runs the data set's delete statement, which sets isgo to 2. AfterDelete then leads through
    // RefreshAfterLineChange to StoreDiscountAndTotal, which commits everything.
    DocInside.Delete();
  } catch (...) {
    // Checked first, because the events of the delete may already have ended the transaction
    // before the error arrived here.
    if (DocTr.Active()) DocTr.Rollback();  // the reason is not stored without the cancellation
    throw;
  }
}

// Recalculates the discounts outside a line or header write. Unlike StoreDiscountAndTotal it uses
// two transactions, so the discounts stay stored if the total fails afterwards, and errors are
// logged and not passed on.
void TUniMainModule::UpdateDiscount() {
  if (!HasOpenBill()) return;
  try {
    int changed = 0;
    {
      db::TransactionScope unit(DocTr);
      changed = RunApplyDiscount();
      unit.Commit();
    }
    if (changed != 0 && DocInside.Active()) DocInside.FullRefresh();
    // Called after the discounts are committed, since the total adds up the prices they have just
    // changed. It also reads the header again.
    UpdateTotal();
  } catch (const std::exception& e) {
    WriteLog(e.what());
  }
}

// Stores the total in a transaction of its own and shows it. Errors reach the caller, except when
// UpdateDiscount is the one that called.
void TUniMainModule::UpdateTotal() {
  if (!HasOpenBill()) return;
  BillTotalSQL.ParamByName("idkey").SetValue(Doctitle.FieldByName("IDKey").Value());
  {
    db::TransactionScope unit(DocTr);
    BillTotalSQL.ExecQuery();
    unit.Commit();
  }
  // Placed after the inner block, so the transaction has ended and the header is read with the
  // committed total.
  Doctitle.Refresh();
}
