// Halls, tables, seats, menu groups and items, open bills, card amounts,
// discount cards, company.

#include <string>

#include "appcore/BillStates.h"
#include "appcore/MainModule.h"
#include "appcore/MainModuleSql.h"

namespace {

// The first open bill of the table xft in the shift :idcashjornal, and the
// columns the tables screen reads from it. `noBillAmount` is what SaleAmount
// shows for a table without an open bill.
std::string TablesSelect(const std::string& condition, const std::string& noBillAmount) {
  // Used twice below, to count the open bills and to pick one, so both follow the same rule. It
  // leans on the alias xft of the outer select. A bill with a zero amount does not make a table
  // look occupied.
  const std::string openBill =
      "from invoice03 i where i.xf_table = xft.idkey and i.idcashjornal = :idcashjornal"
      " and i.idsave = 0 and i.saleamount > 0";
  // Joining a single picked bill keeps one row for each table however many bills it has: with
  // bills of 120 and 80, CountBiils is 2 and SaleAmount is that of one bill, not 200. A
  // reservation stays visible for idlock minutes after its time: one for 18:00 with 30 minutes is
  // shown until 18:30.
  return "select xft.*,"
         " coalesce(fb.saleamount, " +
         noBillAmount +
         ") as SaleAmount,"
         " iif(fb.idkey is null, 0, fb.xf_print1) as XF_PRINT1,"
         " iif(fb.idkey is null, '', fb.username) as Username,"
         " cast(coalesce((select count(*) " +
         openBill +
         "), 0) as pd_intn) as CountBiils,"
         " (select first 1 r.idtime from xf_reservation r where r.idtable = xft.idkey and r.idcancel = 0"
         "   and r.iddate = current_date and r.idtime >= dateadd(-r.idlock minute to current_time)) as idtime"
         " from xf_tables xft"
         " left join invoice03 fb on fb.idkey = (select first 1 i.idkey " +
         openBill +
         ")"
         " where " +
         condition;
}

// Seats of a table: -1 (the table as a whole), then 1 to PLACES, each with
// whether it has an open bill holding a line that is not cancelled.
std::string SeatsBlock() {
  // The closing space belongs to the words, because the seat number is joined on directly.
  const std::string_view seatTexts[bill::LanguageCount] = {"Место ", "Місце ", "Szék ", "Place "};
  // The counter jumps from -1 to 1, so there is no seat 0: a table of 4 places gives -1, 1, 2, 3,
  // 4, and one of 0 places gives only -1. If PLACES is null or the table is not found, the loop
  // condition is not true even once and no row comes back.
  return "execute block (idtable pd_int = :idtable, IDCASHJORNAL pd_int = :IDCASHJORNAL, idlang pd_smallint = :idlang)"
         " returns (idchair pd_smallint, text pd_textmidle, img pd_imgblob, IDOpenCheck pd_smallint)"
         " as"
         " declare variable chaircount pd_smallint;"
         " declare variable i pd_int;"
         " begin"
         "  select first 1 p.picture from xf_common_pic p where p.idkey = 2 into :img;"
         "  select t.places from xf_tables t where t.idkey = :idtable into :chaircount;"
         "  i = -1;"
         "  while (i <= chaircount) do"
         "  begin"
         "   IDOpenCheck = iif(exists(select 1 from invoice03 s where s.idcashjornal = :IDCASHJORNAL"
         "     and s.xf_table = :idtable and s.xf_chair = :i and s.idsave = 0"
         "     and exists(select 1 from dealership03 d where d.idinvoice03 = s.idkey and d.isgo <> 2)), 1, 0);"
         // The seat number takes as many characters as it needs, so tables of
         // 100 places and more still list their seats.
         "   text = " +
         mmsql::LangCase("idlang", seatTexts) +
         " || cast(i as varchar(11));"
         "   idchair = i;"
         "   suspend;"
         "   if (i = -1) then i = 1; else i = i + 1;"
         "  end"
         " end";
}

// With :lastidkey null the first part matches nothing and the second gives the top groups; with a
// key the second part is shut and the first gives that group's children. The order goes by column
// number, as a union needs: IDNo, then the key.
std::string GroupsSelect() {
  // IDPreviews, IDLevel and IDinvoice do not come from the table: the parameter values are copied
  // into each row, with an empty text or 0 for null, so a chosen row carries them along.
  const std::string columns =
      "select com.idkey, com.idparent, com.text, coalesce(com.idsort, '9999') as IDNo, com.picture,"
      " coalesce(cast(:IDPreviews as varchar(1000)), '') as IDPreviews,"
      " coalesce(cast(:IDLevel as integer), 0) as idlevel,"
      " coalesce(cast(:IDinvoice as integer), 0) as idinvoice"
      " from commoditytree com where com.idactive = 0 and com.idclass = 1";
  // A row of xf_menu_pos hides a group at that cash place, so a group is shown when none is found
  // for it.
  const std::string notHidden =
      " and not exists (select 1 from sp_getallchild(com.idkey, 3) g"
      " join xf_menu_pos p on p.idkey = g.idcommoditytree where p.cashplace = :cashplace)";
  // The two parts never share a row, so they need no duplicate removal
  // (which the picture column would not allow).
  return columns + " and com.idkey <> com.idparent and com.idparent = :lastidkey" + notHidden + " union all " +
         columns + " and cast(:lastidkey as integer) is null and (com.idkey = com.idparent or com.idparent is null)" +
         notHidden + " order by 4, 1";
}

// Columns of a menu item; `groupText` differs between the list and one item.
std::string MenuColumns(const std::string& groupText) {
  // Firebird counts weekdays from Sunday as 0, while the schedule keeps Sunday in day7, so 0 is
  // mapped to day7 and 1 to 6 keep their numbers.
  const std::string weekdayFlag =
      "decode(extract(weekday from current_date), 0, qw.day7, 1, qw.day1, 2, qw.day2, 3, qw.day3,"
      " 4, qw.day4, 5, qw.day5, 6, qw.day6)";
  // Price, activity and discount lock come from the schedule in force now, and from the item
  // itself where the schedule has no entry. On a Monday at 12:30 a schedule with day1 = -1 and
  // hours 12:00 to 14:00 applies; a null start or end leaves that side open. QuantityBill is null
  // for an item that is not on the bill.
  return "select " + groupText +
         " as GroupText,"
         " a.idkey, a.idkey as IdCommodity, a.code1, a.text, a.propertytext, a.barcode, a.ccol4, a.zed,"
         " a.idsort, a.idcolor, a.xf_stop, a.ccol7 as IDSCALE,"
         " coalesce(a.picture, ct.picture) as picture,"
         " coalesce(me.saleprice, a.saleprices) as saleprice,"
         " coalesce(me.idactive, a.idactive) as IDActive,"
         " coalesce(mmq.idlockdiscount, a.lockdiscount) as LOCKDISCOUNT,"
         " iif(a.ccol7 = '0', 1, a.quantityfactor) as quantityfactor,"
         " iif(a.ccol7 = '0', 1, a.quantityfactor) as QUANTITYBOX,"
         " a.ccol8 as IDMark,"
         " (select sum(d.quantityfactor) from dealership03 d where d.idinvoice03 = :idinvoice"
         "   and d.idcommodity = a.idkey and d.isgo <> 2) as QuantityBill"
         " from commodity a"
         " @@ItemGroups@"
         " join commoditytree ct on ct.idkey = a.idcommoditytree and ct.idactive = 0"
         " left join xf_menu_except me on me.id_xf_menu_list = a.idkey and me.id_xf_menu_schedule ="
         "   (select first 1 qw.idkey from xf_menu_schedule qw where qw.idactive = 0 and " +
         weekdayFlag +
         " = -1"
         "     and (qw.idtimestart1 is null or qw.idtimestart1 <= current_time)"
         "     and (qw.idtimeend1 is null or qw.idtimeend1 >= current_time))"
         " left join xf_menu_schedule mmq on mmq.idkey = me.id_xf_menu_schedule";
}

// Replaces the first occurrence only, and gives the text back unchanged if there is none.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  const auto pos = text.find(what);
  return pos == std::string::npos ? text : text.replace(pos, what.size(), with);
}

// The sort value stands in front of the name, so ordering by this one column puts the groups in
// order: '0010' and Soups give "0010 Soups". A group without a sort value gets '9999' and comes
// after it.
constexpr const char* kListGroupText = "coalesce(ct.idsort, '9999') || ' ' || ct.text";
// Shared by the list and the refresh of one item, so an item that is stopped or hidden drops out
// of both by the same rule. The text ends inside the where clause, and MenuRefresh adds its own
// "and", so whatever is set for WhereSearch must leave a complete condition behind it.
constexpr const char* kMenuConditions =
    " where a.idclass = 1 and coalesce(a.xf_stop, 0) = 0 and a.idactive = 0"
    " and not exists (select 1 from sp_getallchild(a.idcommoditytree, 3) h"
    "   join commoditytree t on t.idkey = h.idcommoditytree where t.idclass = 1 and t.idactive = -1)"
    " and not exists (select 1 from sp_getallchild(a.idcommoditytree, 3) h"
    "   join xf_menu_pos p on p.idkey = h.idcommoditytree where p.cashplace = :cashplace)"
    " @@WhereSearch@";

// Joining the groups found under :IDKey narrows the list to them. Unlike WhereSearch, the
// ItemGroups mark is filled in here, before the data set gets the text.
std::string MenuSelect() {
  return Replace(MenuColumns(kListGroupText), "@@ItemGroups@",
                 "join sp_getallchild(:IDKey, :IDViewType) g on g.idcommoditytree = a.idcommoditytree") +
         kMenuConditions + " order by 1, a.idsort, a.text";
}

// One item as the list gives it (its group text, stop list and hidden groups,
// the search, the bill's quantity): the refresh after a bill line changed, in
// place of reading the whole list again. The group text must be the list's,
// or the row would leave its group. The item stays in its group, so the
// group's key is not asked.
std::string MenuRefresh() {
  return Replace(MenuColumns(kListGroupText), "@@ItemGroups@", "") + kMenuConditions + " and a.idkey = :old_idkey";
}

// Lists the open bills of the shift :IDKey that have an amount. Customer, card and table are
// joined from the left, so a bill without them is still listed. The table text is guarded against
// null, since joining a null would empty the whole name, and a seat is named only when its number
// is above 0.
std::string ActiveBillsSelect() {
  const std::string lang = "cast(:idlang as integer)";
  const std::string_view typeTexts[bill::LanguageCount] = {"Продажа", "Продаж", "Forgalom", "Sale"};
  const std::string_view openTexts[bill::LanguageCount] = {"Открытый", "Відкритий", "Nyitott rendelések", "Open"};
  const std::string_view savedTexts[bill::LanguageCount] = {"Сохраненный", "Збережений", "Mentett", "Saved"};
  const std::string_view cancelTexts[bill::LanguageCount] = {"Отмененный", "Скасований", "Törölve", "Canceled"};
  // The text stops after the equals sign; each use adds the payment type and closes both brackets,
  // as in "1), 0)".
  const std::string paySum =
      "coalesce((select sum(p.amount) from invoice03_pay p where p.idinvoice03 = inv.idkey"
      " and p.idmastertype = ";
  return "select 12 as IDDocumenttype, " + mmsql::LangCase(lang, typeTexts) +
         " as DocumentTypeText,"
         " case inv.idsave when 0 then " +
         mmsql::LangCase(lang, openTexts) + " when -1 then " + mmsql::LangCase(lang, savedTexts) + " when 2 then " +
         mmsql::LangCase(lang, cancelTexts) + " end as Opentext, " + mmsql::PayText("inv.idparam", lang, 4) +
         " as paytext,"
         " inv.idkey, inv.idparam, inv.iddate, inv.idno, inv.idcurrency, inv.description, inv.username,"
         " inv.lastcreate, inv.lastupdate, inv.invoicediscount, inv.saleamount, inv.amountpay, inv.iszprint,"
         " inv.idstate, inv.idsave, inv.XF_CHAIR, inv.XF_TABLE, inv.AMOUNTFISCAL, inv.IDDATEPRINT,"
         " inv.AMOUNTFISCAL2, inv.iszprint2, inv.Fiscalno2, inv.Fiscalno, inv.text1, inv.text2,"
         " c.text as CustomerText, d.text as DepotText, dc.text as DiscountName, " +
         paySum + "1), 0) as AmountSer, " + paySum +
         "2), 0) as AmountBon,"
         " coalesce(xt.text, '') || ' ' || iif(inv.xf_chair > 0, " +
         mmsql::LangCase(lang, bill::SeatWords) +
         " || ' ' || cast(inv.xf_chair as varchar(3)), '') as tablename"
         " from invoice03 inv"
         " join depot d on d.idkey = inv.iddepot"
         " left join customer c on c.idkey = inv.idcustomer"
         " left join discountcard dc on dc.idkey = inv.iddiscountcard"
         " left join xf_tables xt on xt.idkey = inv.xf_table"
         " where inv.idsave = 0 and inv.saleamount > 0 and inv.idcashjornal is not null"
         " and inv.idcashjornal = :IDKey @@FILTER1@";
}

// The card table is joined to itself: the discount is read from the parent row, so changing it
// there changes it for every card below. A row whose parent is not found is not listed.
const char* const kCardColumns =
    "select b.idkey, b.iddiscountno, b.text, b.phone, b.adres, c.discount"
    " from discountcard b join discountcard c on c.idkey = b.idparent";

}  // namespace

// Gives the restaurant data sets their texts and calculated fields without opening any. The
// handlers hold this module's pointer, so the module has to outlive their use.
void TUniMainModule::SetupRestaurantStatements() {
  // A hall and its tables share one table: a hall is a row that is its own parent. Halls listed in
  // xf_menu_pos for the cash place are left out.
  xf_halls.SetSelectSQL(
      "select a.*, 0 as imgfld from xf_tables a where a.idkey = a.idparent and a.idactive = 0"
      " and not exists (select 1 from xf_menu_pos p where p.idkey = a.idkey and p.cashplace = upper(:cashplace))");

  // The hall is its own parent, so it has to be shut out or it would appear among its tables. A
  // table with no open bill has a null amount here and shows blank, while xf_table gives 0 for the
  // same case.
  xf_tables.SetSelectSQL(
      TablesSelect("xft.idparent = :idkey and xft.idparent <> xft.idkey and xft.IDACTIVE = 0", "null"));
  xf_tables.SetEmptyStringsAsNull(true);
  xf_tables.DeclareField("SALEAMOUNT").displayFormat = "###.##";
  xf_table.SetSelectSQL(TablesSelect("xft.idkey = :idkey", "0"));

  ChiarSQL.SetSelectSQL(SeatsBlock());
  // The markup field is not in the select; the OnCalcFields handler fills it for each row. The
  // same holds for the markup fields of xf_menu and ActiveBills.
  ChiarSQL.AddMarkupField("html_text", 200);
  ChiarSQL.OnCalcFields = [this](db::DataSet& ds) { ChiarSQLCalcFields(ds); };

  xf_groups.SetSelectSQL(GroupsSelect());

  xf_menu.SetSelectSQL(MenuSelect());
  xf_menu.SetRefreshSQL(MenuRefresh());
  // An update writes the stop mark alone, so a change to another column of the row, such as the
  // name or price, does not reach the database.
  xf_menu.SetUpdateSQL("update commodity set xf_stop = :xf_stop where idkey = :old_idkey");
  xf_menu.SetInsertSQL("insert into commodity (idkey, xf_stop) values (:idkey, :xf_stop)");
  xf_menu.SetDeleteSQL("delete from commodity where idkey = :old_idkey");
  xf_menu.SetGenerator("GLOBALGEN", "IDKEY");
  xf_menu.DisplayFormats().numeric = "###.##";
  xf_menu.AddMarkupField("html_text", 300);
  xf_menu.AddMarkupField("html_priceqt", 200);
  xf_menu.OnCalcFields = [this](db::DataSet& ds) { xf_menuCalcFields(ds); };

  ActiveBills.SetSelectSQL(ActiveBillsSelect());
  ActiveBills.AddMarkupField("html_saleamount", 100);
  ActiveBills.OnCalcFields = [this](db::DataSet& ds) { ActiveBillsCalcFields(ds); };

  // The sum is rounded once, not line by line: two lines of 0.125 give 0.25, where rounding each
  // would give 0.26. A bill with no matching lines gives null, not 0. The macro can narrow the
  // lines further.
  BankSQL.SetSelectSQL(
      "select round(sum(dea.salepricedoc * dea.quantity), 2) as amount from dealership03 dea"
      " where dea.idinvoice03 = :idkey and dea.isgo <> 2 @@bankmacro@");

  // Rows that are their own parent are the groups holding the discount, not cards, so the list
  // leaves them out.
  DiscountCards.SetSelectSQL(std::string(kCardColumns) + " where b.idkey <> b.idparent @@WhereSearch@");
  DiscountCards.SetRefreshSQL(std::string(kCardColumns) + " where b.idkey = :old_idkey");
  DiscountCards.SetInsertSQL(
      "insert into discountcard (idkey, text, phone, adres, discount) values (:idkey, :text, :phone, :adres, "
      ":discount)");
  DiscountCards.SetDeleteSQL("delete from discountcard where idkey = :old_idkey");
  DiscountCards.SetGenerator("GLOBALGEN", "IDKEY");

  Company.SetSelectSQL("Select * from Company");
}
