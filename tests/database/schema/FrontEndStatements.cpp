// The statement texts of the front end's data module, kept here as data: the
// schema is complete when every one of them prepares against a freshly built
// database.
#include "FrontEndStatements.h"

#include <sstream>

namespace {

// Splits at any white space, so doubled blanks yield no empty names. The column lists below are
// built from adjacent string literals, and each piece needs its trailing blank: without it the
// last name of one piece and the first of the next would fuse into one.
std::vector<std::string> Words(const std::string& columns) {
  std::istringstream in(columns);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The separator goes in front of each part but the first, and an empty list gives an empty text.
std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

// Each column gets a parameter of the same name, in the same order: "IDKEY IDDEPOT" becomes
// (IDKEY, IDDEPOT) and values (:IDKEY, :IDDEPOT). Callers therefore bind by column name.
std::string Insert(const std::string& table, const std::string& columns) {
  std::vector<std::string> names = Words(columns), values;
  for (const std::string& n : names) values.push_back(":" + n);
  return "insert into " + table + " (" + Join(names, ", ") + ")\nvalues (" + Join(values, ", ") + ")";
}

// The row is found by :OLD_IDKEY, a name of its own, so that a column list containing IDKEY can
// set a new key while the old one still selects the row.
std::string Update(const std::string& table, const std::string& columns) {
  std::vector<std::string> sets;
  for (const std::string& n : Words(columns)) sets.push_back(n + " = :" + n);
  return "update " + table + " set\n  " + Join(sets, ",\n  ") + "\nwhere IDKEY = :OLD_IDKEY";
}

// Removes the row itself. Bill lines do not use this: their delete statement sets a mark instead.
std::string Delete(const std::string& table) {
  return "delete from " + table + " where IDKEY = :OLD_IDKEY";
}

// Names by the session language (0 Russian, 1 Ukrainian, 2 Hungarian, 3 English).
std::string ByLang(const std::string& lang, const char* ru, const char* uk, const char* hu, const char* en) {
  // The decode has no default, so a language outside 0 to 3, or null, gives null, and null
  // swallows any text joined to it with ||. The names are put between single quotes as they stand,
  // so a name with an apostrophe would have to be passed with it doubled.
  return std::string("decode(") + lang + ", 0, '" + ru + "', 1, '" + uk + "', 2, '" + hu + "', 3, '" + en + "')";
}

// Payment type names; `lastType` 3 for the open-bills list, 7 elsewhere.
std::string PayText(const std::string& column, const std::string& lang, int lastType) {
  // The first index is the payment type, the second the language in the order ByLang takes its
  // names. lastType may be 7 at most, the last row here.
  const char* names[8][4] = {
      {"Наличные", "Готівка", "Készpénz", "Cash"},
      {"Кредитная карта", "Кредитна картка", "Bankkártya", "Credit Card"},
      {"Без оплаты", "Без оплати", "Fizetés nélkül", "No payment"},
      {"Частичная оплата наличные", "Часткова оплата готівкою", "Részletfizetés", "no payment"},
      {"Персонал", "Персонал", "Személyzet", "Staff"},
      {"K-Клуб", "K-Клуб", "K-Club", "K-Club"},
      {"Интернет", "Інтернет", "Web", "Web"},
      {"Отель", "Готель", "Hotel", "Hotel"}};
  // Nests one language decode inside each payment type. A type above lastType, or a null one,
  // matches nothing and gives a null text: with lastType 3, type 4 has no name.
  std::string out = "decode(" + column;
  for (int t = 0; t <= lastType; ++t)
    out += ",\n    " + std::to_string(t) + ", " + ByLang(lang, names[t][0], names[t][1], names[t][2], names[t][3]);
  return out + ")";
}

// Table text, a blank, and for a seat above 0 the seat word and number.
std::string TableName(const std::string& lang) {
  // The calling query must provide the aliases xt for the table and inv for the bill. The table is
  // left-joined there, hence the coalesce. Table text "5" with seat 2 in English gives "5 Chair
  // 2"; seats 0 and -1 give "5 " with the blank left at the end.
  return "coalesce(xt.TEXT, '') || ' ' || iif(inv.XF_CHAIR > 0, " +
         ByLang(lang, "Место", "Місце", "Szék", "Chair") +
         " || ' ' || cast(inv.XF_CHAIR as varchar(11)), '')";
}

// The cast gives the parameter a fixed type wherever the text is dropped in. One statement may
// contain it many times, each time under the same name.
const char* kLang = "cast(:IDLANG as integer)";

// Sums of a bill's certificate (1) and bonus (2) payments.
std::string PaySums(const std::string& bill) {
  // The argument is an SQL expression of the outer query, such as inv.IDKEY, which ties both
  // subqueries to the current row. A sum over no payments is null, so coalesce turns it into 0.
  return "coalesce((select sum(p.AMOUNT) from INVOICE03_PAY p where p.IDINVOICE03 = " + bill +
         " and p.IDMASTERTYPE = 1), 0) as AMOUNTSER,\n"
         "  coalesce((select sum(p.AMOUNT) from INVOICE03_PAY p where p.IDINVOICE03 = " + bill +
         " and p.IDMASTERTYPE = 2), 0) as AMOUNTBON";
}

// The same sums over every bill of a shift.
std::string ShiftPaySums(const std::string& shift) {
  // The aliases p and i are taken inside the subquery. The expression passed as shift must use
  // another alias, as cj.IDKEY does, or it would refer to the inner tables.
  auto sum = [&](int type) {
    return "coalesce((select sum(p.AMOUNT) from INVOICE03_PAY p join INVOICE03 i on i.IDKEY = p.IDINVOICE03"
           " where i.IDCASHJORNAL = " + shift + " and p.IDMASTERTYPE = " + std::to_string(type) + "), 0)";
  };
  return sum(1) + " as AMOUNTSER,\n  " + sum(2) + " as AMOUNTBON";
}

// The root group of an item (a group whose IDKEY equals its IDPARENT, found
// among the group and its parents).
std::string RootGroupText(const std::string& item) {
  // The argument is the alias of an item table, not a key: "c" gives c.IDCOMMODITYTREE. "first 1"
  // keeps the subquery to a single value. It is null when no root is found among the parents, and
  // the reports below use that null to leave items out.
  return "(select first 1 rt.TEXT from SP_GETALLCHILD(" + item +
         ".IDCOMMODITYTREE, 3) g join COMMODITYTREE rt on rt.IDKEY = g.IDCOMMODITYTREE "
         "and rt.IDKEY = rt.IDPARENT)";
}

// ------------------------------------------------------------- column lists

const char* kCashJornalColumns =
    "IDKEY IDDEPOT IDCURRENCY CASHPLACE IDDATEOPEN TIMEOPEN IDDATECLOSE TIMECLOSE USERNAME "
    "AMOUNTSTART AMOUNTEND AMOUNTOUT AMOUNTSALE AMOUNTBACK ISZPRINT ISCLOSED IDREPL GLASTID "
    "AMOUNTIN AMOUNTCREDITCARD";

// The order here sets the order of both the column list and the values, since Insert derives one
// from the other. A column added to this list needs a value bound under its name.
const char* kBillInsert =
    "IDKEY IDPARENT IDPARENTDOCUMENT IDPARAM IDCOMPANY IDDATE IDNO IDCURRENCY RATEAMOUNT TAXNDS "
    "TAXNDSTYPE TAXAMOUNT DESCRIPTION TEXT1 TEXT2 TEXT3 USERNAME LASTCREATE LASTUPDATE IDDEPOT "
    "INVOICEDISCOUNT IDDISCOUNTCARD IDMEDIATOR IDCASHJORNAL SALEAMOUNT COSTAMOUNT AMOUNTPAY IDREPL "
    "ISZPRINT IDSAVE FREE_TEXT1 FREE_TEXT2 FREE_TEXT3 FREE_TEXT4 AMOUNTAVANS AMOUNTPAY1 AMOUNTPAY2 "
    "IDCURRENCYPAY1 IDCURRENCYPAY2 AMOUNTAVANS1 AMOUNTAVANS2 IDCURRENCYAVANS1 IDCURRENCYAVANS2 "
    "RATEAMOUNTPAY1 RATEAMOUNTPAY2 RATEAMOUNTAVANS1 RATEAMOUNTAVANS2 IDCREDITCARD IDCUSTOMER IDFINISH "
    "IDCUSTOMERBACK AMOUNTBACK IDCASHPAPER IDCLOSEBACK AMOUNTSALE1 FREE_TEXT5 IDGIFTTOKEN "
    "IDCOLORDEAFAUL IDSTATE IDRECIPE IDRESIPEIMG IDCLASS XF_TABLE XF_CHAIR XF_PRINT1 XF_PRINT2 "
    "BANKAMOUNT1 BANKAMOUNT2 BANKTEXT1 BANKTEXT2";

// Differs from the insert list on purpose of use: IDKEY, RATEAMOUNT and AMOUNTAVANS1 are absent,
// so an update leaves them as they were inserted, and the fiscal columns AMOUNTFISCAL, FISCALNO,
// AMOUNTFISCAL2, FISCALNO2 and ISZPRINT2 are written by the update alone.
const char* kBillUpdate =
    "IDPARENT IDPARENTDOCUMENT IDPARAM IDCOMPANY IDDATE IDNO IDCURRENCY TAXNDS "
    "TAXNDSTYPE TAXAMOUNT DESCRIPTION TEXT1 TEXT2 TEXT3 USERNAME LASTCREATE LASTUPDATE IDDEPOT "
    "INVOICEDISCOUNT IDDISCOUNTCARD IDMEDIATOR IDCASHJORNAL SALEAMOUNT COSTAMOUNT AMOUNTPAY IDREPL "
    "ISZPRINT IDSAVE FREE_TEXT1 FREE_TEXT2 FREE_TEXT3 FREE_TEXT4 AMOUNTAVANS AMOUNTPAY1 AMOUNTPAY2 "
    "IDCURRENCYPAY1 IDCURRENCYPAY2 AMOUNTAVANS2 IDCURRENCYAVANS1 IDCURRENCYAVANS2 "
    "RATEAMOUNTPAY1 RATEAMOUNTPAY2 RATEAMOUNTAVANS1 RATEAMOUNTAVANS2 IDCREDITCARD IDCUSTOMER IDFINISH "
    "IDCUSTOMERBACK AMOUNTBACK IDCASHPAPER IDCLOSEBACK AMOUNTSALE1 FREE_TEXT5 IDGIFTTOKEN "
    "IDCOLORDEAFAUL IDSTATE IDRECIPE IDRESIPEIMG IDCLASS XF_TABLE XF_CHAIR XF_PRINT1 XF_PRINT2 "
    "BANKAMOUNT1 BANKAMOUNT2 BANKTEXT1 BANKTEXT2 AMOUNTFISCAL FISCALNO AMOUNTFISCAL2 FISCALNO2 ISZPRINT2";

const char* kLineInsert =
    "IDKEY IDINVOICE03 IDPARENT IDPARENTDOCUMENT IDCOMMODITY IDSCHEME IDMEASURE IDMEASUREADD "
    "IDMEASUREFACTOR COSTPRICE SALEPRICE IDCOLOR BARCODE USEBYDATE PARAM1 PARAM2 QUANTITYFACTOR "
    "QUANTITYBOX QUANTITYFROM QUANTITY DESCRIPTION SALEPRICEEXPECT SALEPRICEDISCOUNT SALEPRICEDOC "
    "QUANTITYBACK NCOL1 NCOL2 NCOL3 NCOL4 NCOL5 CCOL1 CCOL2 CCOL3 CCOL4 CCOL5 ISGO IDUNIQUEREPL "
    "IDGIFTTOKEN CCOL7 IDDISHTYPE XF_REASON XF_PRINT XF_ITEM_ARRAY XF_DESCRIPTIOM";

// Without IDKEY and SALEPRICEEXPECT, unlike the insert list. SALEPRICEEXPECT is the price from
// which ApplyDiscount works out SALEPRICEDOC, so editing a line leaves that base alone and a
// discount applied twice does not add up.
const char* kLineUpdate =
    "IDINVOICE03 IDPARENT IDPARENTDOCUMENT IDCOMMODITY IDSCHEME IDMEASURE IDMEASUREADD "
    "IDMEASUREFACTOR COSTPRICE SALEPRICE IDCOLOR BARCODE USEBYDATE PARAM1 PARAM2 QUANTITYFACTOR "
    "QUANTITYBOX QUANTITYFROM QUANTITY DESCRIPTION SALEPRICEDISCOUNT SALEPRICEDOC "
    "QUANTITYBACK NCOL1 NCOL2 NCOL3 NCOL4 NCOL5 CCOL1 CCOL2 CCOL3 CCOL4 CCOL5 ISGO IDUNIQUEREPL "
    "IDGIFTTOKEN CCOL7 IDDISHTYPE XF_REASON XF_PRINT XF_ITEM_ARRAY XF_DESCRIPTIOM";

// ---------------------------------------------------------------- statements

const char* kTableSeat = " and inv.xf_table=:xf_table and inv.XF_CHAIR=:XF_CHAIR";
// Narrows the search to one bill but keeps the table and seat conditions, so the key alone does
// not find a bill that stands at another table or seat.
const char* kBillKey = " and inv.IDKey=:IDBill and inv.xf_table=:xf_table and inv.XF_CHAIR=:XF_CHAIR";

// The Add functions append entries of name and text, some with macro values. A macro is written
// @@name%default@: an entry in the third member replaces it, and otherwise the text after the
// percent sign stands. Where a text has variants, it is listed once with its defaults and again
// under a longer name with the macro filled.
void AddSignInAndShift(std::vector<FrontEndStatement>& s) {
  s.push_back({"xf_UserName select", R"(select u.* from USERPRIVILAGE u
where u.IDPASSWORD = cast(:IDPASSWORD as PD_TEXTSHORT)
   or substring(u.IDPASSWORD from iif(char_length(u.IDPASSWORD) > 3, char_length(u.IDPASSWORD) - 3, 1) for 4)
      = cast(:IDPASSWORD as PD_TEXTSHORT))"});
  s.push_back({"xf_UserName refresh",
               "select u.* from USERPRIVILAGE u where u.IDKEY = :OLD_IDKEY and u.IDACTIVE = 0"});

  // Ends in a comma and a line break because the payment sums must follow directly as the last
  // columns.
  const char* shift = R"(select d.TEXT as DEPOTTEXT, cj.*,
  )";
  s.push_back({"xc_cashjornal select", shift + ShiftPaySums("cj.IDKEY") +
               "\nfrom CASHJORNAL cj join DEPOT d on d.IDKEY = cj.IDDEPOT\nwhere cj.IDKEY = :IDKEY"});
  s.push_back({"xc_cashjornal refresh", shift + ShiftPaySums("cj.IDKEY") +
               "\nfrom CASHJORNAL cj join DEPOT d on d.IDKEY = cj.IDDEPOT\nwhere cj.IDKEY = :OLD_IDKEY"});
  s.push_back({"xc_cashjornal insert", Insert("CASHJORNAL", kCashJornalColumns)});
  // The column list contains IDKEY, so the update writes the key too: :IDKEY has to be bound along
  // with :OLD_IDKEY, with the same value if the key is to stay.
  s.push_back({"xc_cashjornal update", Update("CASHJORNAL", kCashJornalColumns)});
  s.push_back({"xc_cashjornal delete", Delete("CASHJORNAL")});

  // Looks at the newest shift of a depot and cash place, found without regard to case, and returns
  // a single row. NEEDCLOSE is 2 when there is no shift or the last one is closed, with today as
  // IDDATE; 1 when an open shift is too old or dated in the future; and 0 when it can go on. A
  // shift opened on the 10th still gives 0 on the 12th, as 10 + 2 is not below 12, and 1 from the
  // 13th. AMOUNT carries the last AMOUNTEND, or 0 when there was no shift.
  s.push_back({"xc_cashjornal_check", R"(execute block (CASHPLACE PD_TEXT = :CASHPLACE, IDDEPOT PD_INT = :IDDEPOT)
returns (IDKEY integer, NEEDCLOSE integer, AMOUNT numeric(15,3), IDDATE date)
as
declare variable LIDKEY integer;
declare variable LIDDATEOPEN date;
declare variable LIDDATECLOSE date;
declare variable LAMOUNTEND numeric(15,3);
begin
  select first 1 c.IDKEY, c.IDDATEOPEN, c.IDDATECLOSE, c.AMOUNTEND
    from CASHJORNAL c
   where c.IDDEPOT = :IDDEPOT and upper(c.CASHPLACE) = upper(:CASHPLACE)
   order by c.IDKEY desc
    into :LIDKEY, :LIDDATEOPEN, :LIDDATECLOSE, :LAMOUNTEND;
  if (LIDKEY is null) then
  begin
    NEEDCLOSE = 2; AMOUNT = 0; IDKEY = null; IDDATE = current_date;
  end
  else if (LIDDATECLOSE is null and (LIDDATEOPEN + 2 < current_date or LIDDATEOPEN > current_date)) then
  begin
    NEEDCLOSE = 1; AMOUNT = LAMOUNTEND; IDKEY = LIDKEY; IDDATE = LIDDATEOPEN;
  end
  else if (LIDDATECLOSE is not null) then
  begin
    NEEDCLOSE = 2; AMOUNT = LAMOUNTEND; IDKEY = LIDKEY; IDDATE = current_date;
  end
  else
  begin
    NEEDCLOSE = 0; AMOUNT = LAMOUNTEND; IDKEY = LIDKEY; IDDATE = LIDDATEOPEN;
  end
  suspend;
end)"});
  // Parameters appear in these texts in two forms, :name and, as here, ?name.
  s.push_back({"CheckCashJornal depot", "Select first 1 a.idkey from DEPOT a where a.idkey=?idkey"});

  // Finds bills of the shift that are still open (IDSAVE 0). The HowOpen macro decides how the
  // bill is picked, and its default is the same table and seat condition as kTableSeat.
  std::string findLock = std::string(R"(select inv.IDKEY from INVOICE03 inv
join DEPOT d on d.IDKEY = inv.IDDEPOT
where inv.IDSAVE = 0 and inv.IDCASHJORNAL = :IDCASHJORNAL @@HowOpen%and inv.xf_table=:xf_table and inv.XF_CHAIR=:XF_CHAIR@)");
  s.push_back({"FindLockBill", findLock});
  s.push_back({"FindLockBill table and seat", findLock, {{"HowOpen", kTableSeat}}});
  s.push_back({"FindLockBill bill key", findLock, {{"HowOpen", kBillKey}}});
  // Changes no value. The update takes the write lock on the bill's row and holds it until the
  // transaction ends, so another transaction that wants to change the bill meets the lock.
  s.push_back({"LockDocument", "update INVOICE03 set IDKEY = IDKEY where IDKEY = :IDKEY"});

  // LOGINS is created by BuildLoginDatabase in a database of its own. The two LOGINS statements
  // carry true as their fourth member, and no other entry does.
  s.push_back({"LoginSQL select",
               "select l.* from LOGINS l where upper(l.USERNAME) = upper(:USERNAME) and l.UPASSWORD = :PASS",
               {}, true});
  s.push_back({"LoginSQL update",
               "update LOGINS set UPASSWORD = :UPASSWORD, LASTUPDATE = :LASTUPDATE where IDKEY = :OLD_IDKEY",
               {}, true});
}

// Columns of a table with its first open bill of the shift.
std::string TablesSelect(const std::string& condition, bool amountZero) {
  // The amount, print mark, user and count below share this condition, and the first three also
  // share the order by key, so they describe the same bill. An open bill with a zero total does
  // not count, and its table looks free.
  const std::string openBill =
      "from INVOICE03 i where i.XF_TABLE = xft.IDKEY and i.IDCASHJORNAL = :IDCASHJORNAL "
      "and i.IDSAVE = 0 and i.SALEAMOUNT > 0";
  std::string amount = "(select first 1 i.SALEAMOUNT " + openBill + " order by i.IDKEY)";
  // Without this a table that has no such bill gives a null amount.
  if (amountZero) amount = "coalesce(" + amount + ", 0)";
  // IDTIME is the earliest reservation of today that is not cancelled and whose start lies no more
  // than IDLOCK minutes back. With IDLOCK 30, a reservation for 18:00 is shown until 18:30 and
  // then gives way to the next one.
  return "select xft.*,\n  " + amount + " as SALEAMOUNT,\n"
         "  coalesce((select first 1 i.XF_PRINT1 " + openBill + " order by i.IDKEY), 0) as XF_PRINT1,\n"
         "  coalesce((select first 1 i.USERNAME " + openBill + " order by i.IDKEY), '') as USERNAME,\n"
         "  cast(coalesce((select count(*) " + openBill + "), 0) as PD_INTN) as COUNTBIILS,\n"
         "  (select first 1 r.IDTIME from XF_RESERVATION r where r.IDTABLE = xft.IDKEY and r.IDCANCEL = 0\n"
         "     and r.IDDATE = current_date\n"
         "     and r.IDDATE + r.IDTIME >= dateadd(-coalesce(r.IDLOCK, 0) minute to localtimestamp)\n"
         "   order by r.IDTIME) as IDTIME\n"
         "from XF_TABLES xft\nwhere " + condition;
}

// A group is hidden at a cash place when it or one of its parents is listed there.
std::string NotHidden(const std::string& group, const std::string& cashplace) {
  // Mode 3 walks from the group up through its parents, so listing a top group hides everything
  // below it. The cash place is an SQL expression compared exactly, letter case included; the
  // category statements pass upper(:CASHPLACE).
  return "not exists (select 1 from SP_GETALLCHILD(" + group + ", 3) h join XF_MENU_POS mp "
         "on mp.IDKEY = h.IDCOMMODITYTREE where mp.CASHPLACE = " + cashplace + ")";
}

// The condition is joined with "and" on both sides, so one that contains "or" must come in its own
// brackets, as the top-group condition does.
std::string GroupsSelect(const std::string& condition) {
  // IDPREVIEWS, IDLEVEL and IDINVOICE are parameters handed back unchanged in each row. The casts
  // give them a type, which a bare parameter in a select list lacks. A group without IDSORT gets
  // '9999' and so sorts behind lower numbers of the same width.
  return R"(select com.IDKEY, com.IDPARENT, com.TEXT, coalesce(com.IDSORT, '9999') as IDNO, com.PICTURE,
  coalesce(cast(:IDPREVIEWS as varchar(1000)), '') as IDPREVIEWS,
  coalesce(cast(:IDLEVEL as integer), 0) as IDLEVEL,
  coalesce(cast(:IDINVOICE as integer), 0) as IDINVOICE
from COMMODITYTREE com
where com.IDACTIVE = 0 and com.IDCLASS = 1 and )" + condition + "\n  and " + NotHidden("com.IDKEY", ":CASHPLACE");
}

// Expects the aliases a, ct, me and mmq from the query around it. A schedule exception goes before
// the item's own values: an item at 45 with an exception price of 40 shows 40, and without an
// exception me is null and 45 stays. An item whose CCOL7 is null or '0' gets quantity factor 1,
// any other its own QUANTITYFACTOR. QUANTITYBILL is what the current bill already holds, and null
// when it holds none.
const char* kMenuColumns = R"(  a.IDKEY, a.IDKEY as IDCOMMODITY,
  a.CODE1, a.TEXT, a.PROPERTYTEXT, a.BARCODE, a.CCOL4, a.ZED, a.IDSORT, a.IDCOLOR, a.XF_STOP,
  a.CCOL7 as IDSCALE,
  coalesce(a.PICTURE, ct.PICTURE) as PICTURE,
  coalesce(me.SALEPRICE, a.SALEPRICES) as SALEPRICE,
  coalesce(me.IDACTIVE, a.IDACTIVE) as IDACTIVE,
  coalesce(mmq.IDLOCKDISCOUNT, a.LOCKDISCOUNT) as LOCKDISCOUNT,
  iif(coalesce(a.CCOL7, '0') = '0', 1, a.QUANTITYFACTOR) as QUANTITYFACTOR,
  iif(coalesce(a.CCOL7, '0') = '0', 1, a.QUANTITYFACTOR) as QUANTITYBOX,
  a.CCOL8 as IDMARK,
  (select sum(d.QUANTITYFACTOR) from DEALERSHIP03 d
    where d.IDINVOICE03 = :IDINVOICE and d.IDCOMMODITY = a.IDKEY and d.ISGO <> 2) as QUANTITYBILL
)";

// The schedule exception that applies to an item now.
const char* kMenuException = R"(left join XF_MENU_EXCEPT me on me.ID_XF_MENU_LIST = a.IDKEY
  and me.ID_XF_MENU_SCHEDULE = (select first 1 qw.IDKEY from XF_MENU_SCHEDULE qw
    where qw.IDACTIVE = 0
      and decode(extract(weekday from current_date), 0, qw.DAY7, 1, qw.DAY1, 2, qw.DAY2, 3, qw.DAY3,
                 4, qw.DAY4, 5, qw.DAY5, 6, qw.DAY6) = -1
      and (qw.IDTIMESTART1 is null or qw.IDTIMESTART1 <= localtime)
      and (qw.IDTIMEEND1 is null or qw.IDTIMEEND1 >= localtime))
left join XF_MENU_SCHEDULE mmq on mmq.IDKEY = me.ID_XF_MENU_SCHEDULE
)";

void AddRestaurant(std::vector<FrontEndStatement>& s) {
  // Halls and tables share XF_TABLES: a hall is a row that is its own parent. A hall listed in
  // XF_MENU_POS for this cash place is left out.
  s.push_back({"xf_halls", R"(select a.*, 0 as IMGFLD from XF_TABLES a
where a.IDKEY = a.IDPARENT and a.IDACTIVE = 0
  and not exists (select 1 from XF_MENU_POS mp where mp.IDKEY = a.IDKEY and mp.CASHPLACE = upper(:CASHPLACE)))"});
  // The hall itself also has IDPARENT equal to :IDKEY, so the second condition is needed to keep
  // it out of its own table list.
  s.push_back({"xf_tables", TablesSelect("xft.IDPARENT = :IDKEY and xft.IDPARENT <> xft.IDKEY and xft.IDACTIVE = 0", false)});
  // One table by key, with a zero amount where the list above leaves null.
  s.push_back({"xf_table", TablesSelect("xft.IDKEY = :IDKEY", true)});

  // Returns the seats of a table as -1, 1, 2 and so on up to PLACES, stepping over 0: with 4
  // places the rows are -1, 1, 2, 3, 4. With PLACES 0 the row -1 alone comes back, and with a null
  // count the loop condition is unknown and there are no rows. IDOPENCHECK is 1 when an open bill
  // at that seat has a line that is not cancelled, so an empty bill leaves the seat at 0. The
  // picture is read once and repeated in each row.
  s.push_back({"ChiarSQL", R"(execute block (IDTABLE PD_INT = :IDTABLE, IDCASHJORNAL PD_INT = :IDCASHJORNAL,
                    IDLANG PD_SMALLINT = :IDLANG)
returns (IDCHAIR PD_SMALLINT, TEXT PD_TEXTMIDLE, IMG PD_IMGBLOB, IDOPENCHECK PD_SMALLINT)
as
declare variable CHAIRCOUNT PD_SMALLINT;
declare variable I PD_INT;
begin
  select p.PICTURE from XF_COMMON_PIC p where p.IDKEY = 2 into :IMG;
  select t.PLACES from XF_TABLES t where t.IDKEY = :IDTABLE into :CHAIRCOUNT;
  I = -1;
  while (I <= CHAIRCOUNT) do
  begin
    IDOPENCHECK = iif(exists(select 1 from INVOICE03 s
                              where s.IDCASHJORNAL = :IDCASHJORNAL and s.XF_TABLE = :IDTABLE
                                and s.XF_CHAIR = :I and s.IDSAVE = 0
                                and exists(select 1 from DEALERSHIP03 d
                                            where d.IDINVOICE03 = s.IDKEY and d.ISGO <> 2)), 1, 0);
    TEXT = decode(IDLANG, 0, 'Место ', 1, 'Місце ', 2, 'Szék ', 3, 'Place ') || cast(I as varchar(5));
    IDCHAIR = I;
    suspend;
    if (I = -1) then I = 1; else I = I + 1;
  end
end)"});

  // One of the two halves delivers rows at a time. With a LASTIDKEY the first gives its subgroups
  // and the second is false; with null the comparison in the first is unknown and the second gives
  // the top groups. A union is ordered by column position, here IDNO and then IDKEY, so the column
  // order in GroupsSelect matters.
  s.push_back({"xf_groups", GroupsSelect("com.IDKEY <> com.IDPARENT and com.IDPARENT = :LASTIDKEY") +
               "\nunion all\n" +
               GroupsSelect("cast(:LASTIDKEY as integer) is null and (com.IDKEY = com.IDPARENT or com.IDPARENT is null)") +
               "\norder by 4, 1"});

  // GROUPTEXT starts with the group's sort key so that "order by 1" puts the groups in their set
  // order. An item drops out when it is stopped or inactive, when any group above it is inactive,
  // or when its group is hidden at the cash place. :IDVIEWTYPE is passed on as the walking mode of
  // SP_GETALLCHILD.
  std::string menu = std::string("select\n  coalesce(ct.IDSORT, '9999') || ' ' || ct.TEXT as GROUPTEXT,\n") + kMenuColumns +
      "from COMMODITY a\n"
      "join SP_GETALLCHILD(:IDKEY, :IDVIEWTYPE) g on g.IDCOMMODITYTREE = a.IDCOMMODITYTREE\n"
      "join COMMODITYTREE ct on ct.IDKEY = a.IDCOMMODITYTREE and ct.IDACTIVE = 0\n" + kMenuException +
      "where a.IDCLASS = 1 and coalesce(a.XF_STOP, 0) = 0 and a.IDACTIVE = 0\n"
      "  and not exists (select 1 from SP_GETALLCHILD(a.IDCOMMODITYTREE, 3) h join COMMODITYTREE ht\n"
      "                   on ht.IDKEY = h.IDCOMMODITYTREE where ht.IDCLASS = 1 and ht.IDACTIVE = -1)\n"
      "  and " + NotHidden("a.IDCOMMODITYTREE", ":CASHPLACE") + "\n"
      "  @@WhereSearch%@\n"
      "order by 1, a.IDSORT, a.TEXT";
  s.push_back({"xf_menu", menu});
  // This variant has one more parameter to bind, aname. "containing" ignores letter case.
  s.push_back({"xf_menu name search", menu, {{"WhereSearch", " and a.text containing ?aname"}}});
  // Reads one item again without the stop, active and hidden conditions, so a row still comes back
  // after XF_STOP was set on it. GROUPTEXT has no sort key in front here, unlike in the list.
  s.push_back({"xf_menu refresh", std::string("select\n  ct.TEXT as GROUPTEXT,\n") + kMenuColumns +
               "from COMMODITY a\njoin COMMODITYTREE ct on ct.IDKEY = a.IDCOMMODITYTREE\n" + kMenuException +
               "where a.IDKEY = :OLD_IDKEY"});
  // Writes the stop mark alone and leaves the other columns of the item untouched.
  s.push_back({"xf_menu update", "update COMMODITY set XF_STOP = :XF_STOP where IDKEY = :OLD_IDKEY"});
  s.push_back({"xf_menu insert", "insert into COMMODITY (IDKEY, XF_STOP) values (:IDKEY, :XF_STOP)"});
  s.push_back({"xf_menu delete", Delete("COMMODITY")});

  // Lists the open bills of one shift: :IDKEY is the key of the shift, not of a bill. A bill with
  // a zero total is left out, so a newly opened one appears after its total was updated. Payment
  // types above 3 have no PAYTEXT in this list.
  std::string bills = "select 12 as IDDOCUMENTTYPE,\n  " +
      ByLang(kLang, "Продажа", "Продаж", "Forgalom", "Sale") + " as DOCUMENTTYPETEXT,\n"
      "  decode(inv.IDSAVE, 0, " + ByLang(kLang, "Открытый", "Відкритий", "Nyitott rendelések", "Open") +
      ",\n    -1, " + ByLang(kLang, "Сохраненный", "Збережений", "Mentett", "Saved") +
      ",\n    2, " + ByLang(kLang, "Отмененный", "Скасований", "Törölve", "Canceled") + ") as OPENTEXT,\n  " +
      PayText("inv.IDPARAM", kLang, 3) + " as PAYTEXT,\n"
      "  inv.IDKEY, inv.IDPARAM, inv.IDDATE, inv.IDNO, inv.IDCURRENCY, inv.DESCRIPTION, inv.USERNAME,\n"
      "  inv.LASTCREATE, inv.LASTUPDATE, inv.INVOICEDISCOUNT, inv.SALEAMOUNT, inv.AMOUNTPAY, inv.ISZPRINT,\n"
      "  inv.IDSTATE, inv.IDSAVE, inv.XF_CHAIR, inv.XF_TABLE, inv.AMOUNTFISCAL, inv.IDDATEPRINT,\n"
      "  inv.AMOUNTFISCAL2, inv.ISZPRINT2, inv.FISCALNO2, inv.FISCALNO, inv.TEXT1, inv.TEXT2,\n"
      "  c.TEXT as CUSTOMERTEXT, d.TEXT as DEPOTTEXT, dc.TEXT as DISCOUNTNAME,\n  " + PaySums("inv.IDKEY") + ",\n  " +
      TableName(kLang) + " as TABLENAME\n"
      "from INVOICE03 inv\n"
      "join DEPOT d on d.IDKEY = inv.IDDEPOT\n"
      "left join CUSTOMER c on c.IDKEY = inv.IDCUSTOMER\n"
      "left join DISCOUNTCARD dc on dc.IDKEY = inv.IDDISCOUNTCARD\n"
      "left join XF_TABLES xt on xt.IDKEY = inv.XF_TABLE\n"
      "where inv.IDSAVE = 0 and inv.SALEAMOUNT > 0 and inv.IDCASHJORNAL is not null\n"
      "  and inv.IDCASHJORNAL = :IDKEY @@FILTER1%@";
  s.push_back({"ActiveBills", bills});
  // USERNAME is a parameter of this variant alone, so the plain list must not expect it.
  s.push_back({"ActiveBills own bills", bills, {{"FILTER1", " and Inv.USERNAME = :USERNAME"}}});

  // Sums price by quantity over the lines that are not cancelled and rounds once, at the end. A
  // bill without such lines gives null, not 0.
  std::string bank = R"(select cast(round(sum(dea.SALEPRICEDOC * dea.QUANTITY), 2) as PD_AMOUNT) as AMOUNT
from DEALERSHIP03 dea
where dea.IDINVOICE03 = :IDKEY and dea.ISGO <> 2 @@bankmacro%@)";
  s.push_back({"BankSQL", bank});
  s.push_back({"BankSQL colours", bank, {{"bankmacro", " and dea.idcolor in (1,3)"}}});

  // DISCOUNTCARD holds both cards and their groups, a group being its own parent. The table is
  // joined to itself so that DISCOUNT comes from the group, and the condition on IDPARENT keeps
  // the groups out of the list.
  std::string cards = R"(select b.IDKEY, b.IDDISCOUNTNO, b.TEXT, b.PHONE, b.ADRES, c.DISCOUNT
from DISCOUNTCARD b join DISCOUNTCARD c on c.IDKEY = b.IDPARENT
where b.IDKEY <> b.IDPARENT @@WhereSearch%@)";
  s.push_back({"DiscountCards", cards});
  // The number must match in full, while name and phone match on any part. The brackets keep the
  // "or" from undoing the condition in front.
  s.push_back({"DiscountCards search", cards,
               {{"WhereSearch", " and (b.IDDISCOUNTNO = :SEARCHTEXT or b.TEXT containing :SEARCHTEXT"
                                " or b.PHONE containing :SEARCHTEXT)"}}});
  s.push_back({"DiscountCards refresh", R"(select b.IDKEY, b.IDDISCOUNTNO, b.TEXT, b.PHONE, b.ADRES, c.DISCOUNT
from DISCOUNTCARD b join DISCOUNTCARD c on c.IDKEY = b.IDPARENT
where b.IDKEY = :OLD_IDKEY)"});
  s.push_back({"DiscountCards insert", Insert("DISCOUNTCARD", "IDKEY TEXT PHONE ADRES DISCOUNT")});
  s.push_back({"DiscountCards delete", Delete("DISCOUNTCARD")});
  s.push_back({"Company", "Select * from Company"});
}

// The condition lands in the "on" part of the inner join with DEPOT, where it filters like a
// "where", and must begin with "and" or with a macro that does.
std::string DoctitleSelect(const std::string& condition) {
  const std::string lang = kLang;
  // AMOUNTTOPAY is the total less the payments of every type: 201.50 with 50.00 paid leaves
  // 151.50. BONUSBALANCE adds up all bonus rows of the bill's card and is null without a card.
  // IDSAVE 0 in the join means that a saved or cancelled bill is no longer found.
  return "select inv.*,\n"
         "  c.TEXT as CUSTOMERTEXT,\n"
         "  dc.TEXT as DISCOUNTNAME, dc.IDDATE as BIRTHDATE, dc.IDDATE1 as BIRTHDATE1,\n"
         "  dc.IDDATE2 as BIRTHDATE2, dc.IDDATE3 as BIRTHDATE3,\n"
         "  m.TEXT as MEDIATORTEXT,\n"
         "  d.TEXT as DEPOTTEXT,\n  " + PayText("inv.IDPARAM", lang, 7) + " as PAYTEXT,\n"
         "  cast(inv.SALEAMOUNT - coalesce((select sum(p.AMOUNT) from INVOICE03_PAY p\n"
         "     where p.IDINVOICE03 = inv.IDKEY), 0) as PD_AMOUNT) as AMOUNTTOPAY,\n"
         "  (select sum(b.BONUS) from XF_BONUS b where b.IDDISCOUNTCARD = inv.IDDISCOUNTCARD) as BONUSBALANCE,\n  " +
         PaySums("inv.IDKEY") + ",\n  " + TableName(lang) + " as TABLENAME\n"
         "from INVOICE03 inv\n"
         "join DEPOT d on d.IDKEY = inv.IDDEPOT and inv.IDCASHJORNAL = :IDCASHJORNAL and inv.IDSAVE = 0\n"
         "  " + condition + "\n"
         "left join CUSTOMER c on c.IDKEY = inv.IDCUSTOMER\n"
         "left join DISCOUNTCARD dc on dc.IDKEY = inv.IDDISCOUNTCARD\n"
         "left join MEDIATOR m on m.IDKEY = inv.IDMEDIATOR\n"
         "left join XF_TABLES xt on xt.IDKEY = inv.XF_TABLE";
}

// SALEAMOUNT uses the price after discount and SALEAMOUNT1 the price before it: two pieces at
// 85.00 with 5 % off give 161.50 and 170.00. The joins are inner, so a line needs its item and the
// item its group to be listed. The text ends after the joins for the caller to add its "where".
const char* kLinesSelect = R"(select dea.*,
  ct.TEXT as GROUPTEXT, com.CODE1, com.CODE2, com.TEXT, com.TEXTADD, com.PROPERTYTEXT, com.KEEPPLACE,
  com.PROPERTYTEXTADD, com.LOCKDISCOUNT, com.IDCOMMODITYTREE, com.SALEPRICES1, com.IDCOMMODITYTYPE,
  coalesce(com.CCOL7, '0') as IDSCALE,
  coalesce(com.CCOL8, '0') as IDMARK,
  cast(dea.QUANTITY * dea.SALEPRICEDOC as PD_AMOUNT) as SALEAMOUNT,
  cast(dea.QUANTITY * dea.SALEPRICEEXPECT as PD_AMOUNT) as SALEAMOUNT1,
  dea.NCOL5 as QUICKREMAINDER
from DEALERSHIP03 dea
join COMMODITY com on com.IDKEY = dea.IDCOMMODITY
join COMMODITYTREE ct on ct.IDKEY = com.IDCOMMODITYTREE
)";

void AddBill(std::vector<FrontEndStatement>& s) {
  std::string title = DoctitleSelect("@@HowOpen%and inv.xf_table=:xf_table and inv.XF_CHAIR=:XF_CHAIR@");
  s.push_back({"Doctitle select", title});
  s.push_back({"Doctitle select table and seat", title, {{"HowOpen", kTableSeat}}});
  s.push_back({"Doctitle select bill key", title, {{"HowOpen", kBillKey}}});
  // Keeps the table and seat conditions beside the key, so a refreshed bill vanishes from the row
  // set once it has moved elsewhere.
  s.push_back({"Doctitle refresh", DoctitleSelect(std::string(kTableSeat) + " and inv.IDKEY = :OLD_IDKEY")});
  s.push_back({"Doctitle insert", Insert("INVOICE03", kBillInsert)});
  s.push_back({"Doctitle update", Update("INVOICE03", kBillUpdate)});
  s.push_back({"Doctitle delete", Delete("INVOICE03")});

  // ISGO 2 marks a cancelled line, and it is filtered out here and in the refresh below.
  s.push_back({"DocInside select", std::string(kLinesSelect) +
               "where dea.IDINVOICE03 = :IDKEY and dea.ISGO <> 2\norder by dea.IDKEY"});
  s.push_back({"DocInside refresh", std::string(kLinesSelect) +
               "where dea.IDKEY = :OLD_IDKEY and dea.ISGO <> 2"});
  s.push_back({"DocInside insert", Insert("DEALERSHIP03", kLineInsert)});
  s.push_back({"DocInside update", Update("DEALERSHIP03", kLineUpdate)});
  // Marks the line as cancelled instead of removing it: SCanceledItems and the cancellation ticket
  // still need the row.
  s.push_back({"DocInside delete", "update DEALERSHIP03 set ISGO = 2 where IDKEY = :OLD_IDKEY"});

  // ApplyDiscount changes line prices but not the bill's total, so this has to run after it and
  // after any change of lines. Cancelled lines do not count, and coalesce gives 0 when none are
  // left.
  s.push_back({"UpdateTotal", R"(update INVOICE03 set SALEAMOUNT =
  coalesce((select sum(d.SALEPRICEDOC * d.QUANTITY) from DEALERSHIP03 d
             where d.IDINVOICE03 = :IDKEY and d.ISGO <> 2), 0)
where IDKEY = :IDKEY)"});

  // Without a card the bill's own discount goes to its lines, except new ones of a discount-locked
  // item. With a card, its group offers a base, a birthday, a bill-amount and an accumulated-sales
  // discount; the largest of these and SCRIPTDISCOUNT wins, unless the base is negative and then
  // stands alone. A bill of 600 with bounds 500 and 2000 falls in the second band. New lines are
  // then priced in this order: locked item, exception row with a fixed price or percentage, common
  // discount. CCOL2 'lock' protects a line from the first and last. Prices start from
  // SALEPRICEEXPECT.
  s.push_back({"ApplyDiscount", R"(execute block (IDCARD integer = :IDCARD, IDINVOICE integer = :IDINVOICE,
                    SCRIPTDISCOUNT integer = :SCRIPTDISCOUNT)
as
declare variable DISCOUNTVALUE PD_AMOUNT;
declare variable DISCOUNTVALUEEX PD_AMOUNT;
declare variable SALEPRICEEX PD_AMOUNT;
declare variable IDDEALERSHIP03 integer;
declare variable IDCOMMODITY integer;
declare variable LOCKDISCOUNT integer;
declare variable IDGROUP integer;
declare variable CARDDATE date;
declare variable FOUND smallint;
declare variable DISCOUNT PD_AMOUNT;
declare variable SALEAMOUNT PD_AMOUNT;
declare variable SALEINVOICE PD_AMOUNT;
declare variable B_DISCOUNT PD_AMOUNT;
declare variable C_BAND PD_AMOUNT;
declare variable A_BAND PD_AMOUNT;
declare variable AMOUNT1 PD_AMOUNT; declare variable AMOUNT2 PD_AMOUNT; declare variable AMOUNT3 PD_AMOUNT;
declare variable AMOUNT4 PD_AMOUNT; declare variable AMOUNT5 PD_AMOUNT;
declare variable DISCOUNT1 PD_AMOUNT; declare variable DISCOUNT2 PD_AMOUNT; declare variable DISCOUNT3 PD_AMOUNT;
declare variable DISCOUNT4 PD_AMOUNT; declare variable DISCOUNT5 PD_AMOUNT;
declare variable C_AMOUNT1 PD_AMOUNT; declare variable C_AMOUNT2 PD_AMOUNT; declare variable C_AMOUNT3 PD_AMOUNT;
declare variable C_AMOUNT4 PD_AMOUNT; declare variable C_AMOUNT5 PD_AMOUNT;
declare variable C_DISCOUNT1 PD_AMOUNT; declare variable C_DISCOUNT2 PD_AMOUNT; declare variable C_DISCOUNT3 PD_AMOUNT;
declare variable C_DISCOUNT4 PD_AMOUNT; declare variable C_DISCOUNT5 PD_AMOUNT;
begin
  if (coalesce(IDCARD, 0) = 0) then
  begin
    select i.INVOICEDISCOUNT from INVOICE03 i where i.IDKEY = :IDINVOICE into :DISCOUNTVALUE;
    update DEALERSHIP03 d set
        d.SALEPRICEDISCOUNT = :DISCOUNTVALUE,
        d.SALEPRICEDOC = round(d.SALEPRICEEXPECT - d.SALEPRICEEXPECT * :DISCOUNTVALUE / 100, 2)
     where d.IDINVOICE03 = :IDINVOICE
       and not (coalesce(d.CCOL2, '') <> 'lock' and coalesce(d.ISGO, 1) = 0
                and exists(select 1 from COMMODITY c where c.IDKEY = d.IDCOMMODITY and c.LOCKDISCOUNT = -1));
    exit;
  end

  select c.IDPARENT, c.IDDATE from DISCOUNTCARD c where c.IDKEY = :IDCARD into :IDGROUP, :CARDDATE;
  FOUND = 0;
  select 1, coalesce(g.DISCOUNT, 0),
         g.AMOUNT1, g.AMOUNT2, g.AMOUNT3, g.AMOUNT4, g.AMOUNT5,
         coalesce(g.DISCOUNT1, 0), coalesce(g.DISCOUNT2, 0), coalesce(g.DISCOUNT3, 0),
         coalesce(g.DISCOUNT4, 0), coalesce(g.DISCOUNT5, 0),
         g.C_AMOUNT1, g.C_AMOUNT2, g.C_AMOUNT3, g.C_AMOUNT4, g.C_AMOUNT5,
         coalesce(g.C_DISCOUNT1, 0), coalesce(g.C_DISCOUNT2, 0), coalesce(g.C_DISCOUNT3, 0),
         coalesce(g.C_DISCOUNT4, 0), coalesce(g.C_DISCOUNT5, 0),
         iif(extract(day from current_date) = extract(day from :CARDDATE)
             and extract(month from current_date) = extract(month from :CARDDATE),
             coalesce(g.B_DISCOUNT, 0), 0)
    from DISCOUNTCARD g where g.IDKEY = :IDGROUP
    into :FOUND, :DISCOUNT,
         :AMOUNT1, :AMOUNT2, :AMOUNT3, :AMOUNT4, :AMOUNT5,
         :DISCOUNT1, :DISCOUNT2, :DISCOUNT3, :DISCOUNT4, :DISCOUNT5,
         :C_AMOUNT1, :C_AMOUNT2, :C_AMOUNT3, :C_AMOUNT4, :C_AMOUNT5,
         :C_DISCOUNT1, :C_DISCOUNT2, :C_DISCOUNT3, :C_DISCOUNT4, :C_DISCOUNT5,
         :B_DISCOUNT;

  if (FOUND = 1) then
  begin
    select sum(b.AMOUNT) from XF_BONUS b where b.IDDISCOUNTCARD = :IDCARD into :SALEAMOUNT;
    select i.SALEAMOUNT from INVOICE03 i where i.IDKEY = :IDINVOICE into :SALEINVOICE;

    C_BAND = 0;
    if (SALEINVOICE <= C_AMOUNT1) then C_BAND = C_DISCOUNT1;
    else if (SALEINVOICE > C_AMOUNT1 and SALEINVOICE <= C_AMOUNT2) then C_BAND = C_DISCOUNT2;
    else if (SALEINVOICE > C_AMOUNT2 and SALEINVOICE <= C_AMOUNT3) then C_BAND = C_DISCOUNT3;
    else if (SALEINVOICE > C_AMOUNT3 and SALEINVOICE <= C_AMOUNT4) then C_BAND = C_DISCOUNT4;
    else if (SALEINVOICE > C_AMOUNT4 and SALEINVOICE <= C_AMOUNT5) then C_BAND = C_DISCOUNT5;

    A_BAND = 0;
    if (SALEAMOUNT <= AMOUNT1) then A_BAND = DISCOUNT1;
    else if (SALEAMOUNT > AMOUNT1 and SALEAMOUNT <= AMOUNT2) then A_BAND = DISCOUNT2;
    else if (SALEAMOUNT > AMOUNT2 and SALEAMOUNT <= AMOUNT3) then A_BAND = DISCOUNT3;
    else if (SALEAMOUNT > AMOUNT3 and SALEAMOUNT <= AMOUNT4) then A_BAND = DISCOUNT4;
    else if (SALEAMOUNT > AMOUNT4 and SALEAMOUNT <= AMOUNT5) then A_BAND = DISCOUNT5;

    if (DISCOUNT >= 0) then
      DISCOUNTVALUE = maxvalue(coalesce(SCRIPTDISCOUNT, 0), B_DISCOUNT, DISCOUNT, C_BAND, A_BAND);
    else
      DISCOUNTVALUE = DISCOUNT;
  end

  update INVOICE03 set INVOICEDISCOUNT = :DISCOUNTVALUE where IDKEY = :IDINVOICE;

  for select d.IDKEY, d.IDCOMMODITY, c.LOCKDISCOUNT
        from DEALERSHIP03 d join COMMODITY c on c.IDKEY = d.IDCOMMODITY
       where d.IDINVOICE03 = :IDINVOICE and d.ISGO = 0
        into :IDDEALERSHIP03, :IDCOMMODITY, :LOCKDISCOUNT do
  begin
    if (LOCKDISCOUNT = -1) then
      update DEALERSHIP03 set SALEPRICEDISCOUNT = 0, SALEPRICEDOC = SALEPRICEEXPECT
       where IDKEY = :IDDEALERSHIP03 and coalesce(CCOL2, '') <> 'lock';
    else if (exists(select 1 from DISCOUNT_EXCEPTION e
                     where e.IDCOMMODITY = :IDCOMMODITY and e.IDDISCOUNT = :IDGROUP)) then
    begin
      select e.SALEPRICE, e.DISCOUNT from DISCOUNT_EXCEPTION e
       where e.IDCOMMODITY = :IDCOMMODITY and e.IDDISCOUNT = :IDGROUP
        into :SALEPRICEEX, :DISCOUNTVALUEEX;
      if (DISCOUNTVALUEEX is not null and SALEPRICEEX = 0) then
        update DEALERSHIP03 set SALEPRICEDISCOUNT = :DISCOUNTVALUEEX,
               SALEPRICEDOC = round(SALEPRICEEXPECT - SALEPRICEEXPECT * :DISCOUNTVALUEEX / 100, 2)
         where IDKEY = :IDDEALERSHIP03;
      else if (DISCOUNTVALUEEX is not null and SALEPRICEEX > 0) then
        update DEALERSHIP03 set SALEPRICEDISCOUNT = 0, SALEPRICEDOC = :SALEPRICEEX
         where IDKEY = :IDDEALERSHIP03;
    end
    else
      update DEALERSHIP03 set SALEPRICEDISCOUNT = :DISCOUNTVALUE,
             SALEPRICEDOC = round(SALEPRICEEXPECT - SALEPRICEEXPECT * :DISCOUNTVALUE / 100, 2)
       where IDKEY = :IDDEALERSHIP03 and coalesce(CCOL2, '') <> 'lock';
  end
end)"});

  // Type 0 books each new line (ISGO 0) as -1. With IDMINUS 2, or 1 when CCOL7 is not '0', an
  // LMB_ERROR is caught and the line gets 3; otherwise it ends the save. A card bill without
  // payments then earns a bonus on its unlocked lines, and change left on the card is booked under
  // the negated bill key. "matching (IDMASTERKEY)" makes a repeated save replace these rows
  // instead of adding more. IDSAVE is set last. Type 1 cancels lines and bill and deletes payments
  // and the sales bonus. Other types do nothing.
  s.push_back({"SaveInvoice", R"(execute block (IDKEY integer = :IDKEY, IDSAVETYPE smallint = :IDSAVETYPE,
                    IDMINUS smallint = :IDMINUS)
as
declare variable LIDKEY integer;
declare variable IDDISCOUNT integer;
declare variable IDDATE date;
declare variable SALEAMOUNT PD_AMOUNT;
declare variable MYBONUS PD_AMOUNT;
declare variable AMOUNTAVANS2 PD_AMOUNT;
declare variable KAMOUNT PD_AMOUNT;
declare variable ISWEIGHT varchar(3);
declare variable B_BONUS PD_AMOUNT;
declare variable B_AMOUNT PD_AMOUNT;
begin
  if (IDSAVETYPE = 0) then
  begin
    for select d.IDKEY, substring(coalesce(c.CCOL7, '0') from 1 for 3)
          from DEALERSHIP03 d left join COMMODITY c on c.IDKEY = d.IDCOMMODITY
         where d.IDINVOICE03 = :IDKEY and d.ISGO = 0
          into :LIDKEY, :ISWEIGHT do
    begin
      if (IDMINUS = 0) then
        update DEALERSHIP03 set ISGO = -1 where IDKEY = :LIDKEY;
      else if (IDMINUS = 2 or (IDMINUS = 1 and ISWEIGHT <> '0')) then
      begin
        update DEALERSHIP03 set ISGO = -1 where IDKEY = :LIDKEY;
        when exception LMB_ERROR do
          update DEALERSHIP03 set ISGO = 3 where IDKEY = :LIDKEY;
      end
      else
        update DEALERSHIP03 set ISGO = -1 where IDKEY = :LIDKEY;
    end

    select i.IDDATE, i.SALEAMOUNT, i.IDDISCOUNTCARD, i.AMOUNTAVANS2 from INVOICE03 i where i.IDKEY = :IDKEY
      into :IDDATE, :SALEAMOUNT, :IDDISCOUNT, :AMOUNTAVANS2;

    if (coalesce(IDDISCOUNT, 0) <> 0
        and not exists(select 1 from INVOICE03_PAY p where p.IDINVOICE03 = :IDKEY)) then
    begin
      select coalesce(sum(d.SALEPRICEDOC * d.QUANTITY), 0)
        from DEALERSHIP03 d join COMMODITY c on c.IDKEY = d.IDCOMMODITY
       where d.IDINVOICE03 = :IDKEY and d.ISGO in (0, -1)
         and c.LOCKDISCOUNT is not null and c.LOCKDISCOUNT <> -1 and coalesce(d.CCOL2, '') <> 'lock'
        into :KAMOUNT;
      select g.B_BONUS, g.B_AMOUNT from DISCOUNTCARD c join DISCOUNTCARD g on g.IDKEY = c.IDPARENT
       where c.IDKEY = :IDDISCOUNT
        into :B_BONUS, :B_AMOUNT;
      MYBONUS = 0;
      if (B_AMOUNT > 0) then MYBONUS = round(KAMOUNT * B_BONUS / B_AMOUNT, 2);
      update or insert into XF_BONUS (IDKEY, IDMASTERKEY, IDDATE, AMOUNT, IDDISCOUNTCARD, BONUS, DESCRIPTION)
        values (next value for DOCUMENTGEN, :IDKEY, :IDDATE, :SALEAMOUNT, :IDDISCOUNT,
                coalesce(:MYBONUS, 0), 'Бонуси  за продаж')
        matching (IDMASTERKEY);
    end

    if (coalesce(IDDISCOUNT, 0) <> 0 and AMOUNTAVANS2 > 0) then
    begin
      MYBONUS = 0;
      update or insert into XF_BONUS (IDKEY, IDMASTERKEY, IDDATE, AMOUNT, IDDISCOUNTCARD, BONUS, DESCRIPTION)
        values (next value for DOCUMENTGEN, :IDKEY * -1, :IDDATE, :AMOUNTAVANS2, :IDDISCOUNT,
                coalesce(:AMOUNTAVANS2, 0), 'Бонуси за решту')
        matching (IDMASTERKEY);
    end

    update INVOICE03 set IDSAVE = -1 where IDKEY = :IDKEY;
  end
  else if (IDSAVETYPE = 1) then
  begin
    update DEALERSHIP03 set ISGO = 2 where IDINVOICE03 = :IDKEY;
    update INVOICE03 set IDSAVE = 2 where IDKEY = :IDKEY;
    delete from INVOICE03_PAY where IDINVOICE03 = :IDKEY;
    delete from XF_BONUS where IDMASTERKEY = :IDKEY;
  end
end)"});

  // Bill menu and line editor.
  s.push_back({"kitchen send mark",
               "update DEALERSHIP03 set XF_PRINT = 1 where IDINVOICE03 = :IDKEY and XF_PRINT = 0 and ISGO <> 2"});
  // ISVALID 0 stands for a valid card. A row that is its own parent is a group and does not count.
  s.push_back({"valid card exists", "Select first 1 idkey from discountcard where idkey<>idparent and ISVALID=0"});
  // Uses the same two conditions as the default of the kitchen ticket, so it tells whether that
  // ticket could have lines.
  s.push_back({"lines not sent",
               "Select count(idkey) from Dealership03 a where a.isgo<>2 and a.xf_print=0 and a.idinvoice03=?idkey"});
  // XF_PRINT is left as it is, which lets the cancellation ticket tell lines already sent (1) from
  // those that were not (0).
  s.push_back({"line cancel", "update DEALERSHIP03 set ISGO = 2, XF_REASON = :XF_REASON where IDKEY = :IDKEY"});
  // Moves a line from 1 to 2 after its cancellation ticket. A line at 0 stays as it is.
  s.push_back({"line cancel ticket mark", "update DEALERSHIP03 set XF_PRINT = 2 where IDKEY = :IDKEY and XF_PRINT = 1"});
  s.push_back({"pre-bill mark", "update INVOICE03 set XF_PRINT1 = 1 where IDKEY = :IDKEY"});

  // Menu categories of the order screen.
  const char* categories = R"(select com.IDKEY, com.IDPARENT, com.TEXT, coalesce(com.IDSORT, '9999') as IDNO
from COMMODITYTREE com
where com.IDACTIVE = 0 and com.IDCLASS = 1 and )";
  // The coalesce makes a category without a parent count as a top one, like a category that is its
  // own parent. The child statement below excludes both in the same way.
  s.push_back({"DynSQL top categories", std::string(categories) + "com.IDKEY = coalesce(com.IDPARENT, com.IDKEY)\n  and " +
               NotHidden("com.IDKEY", "upper(:CASHPLACE)")});
  s.push_back({"DynSQL child categories", std::string(categories) +
               "com.idkey<>coalesce(com.idparent,com.idkey) and com.idparent=?idkey\n  and " +
               NotHidden("com.IDKEY", "upper(:CASHPLACE)")});
}

void AddPrinting(std::vector<FrontEndStatement>& s) {
  // IDDEPOT is joined to COMMODITYTREE here, so it is the key of an item group and not of a DEPOT
  // row. Groups with a blank printer name are skipped, and the terminal name is compared without
  // regard to case.
  s.push_back({"xf_prn_master", R"(select t.IDDEPOT, t.TERMINALNAME, t.PRINTERNAME
from XF_DEPOT_TERM t
join COMMODITYTREE ct on ct.IDKEY = t.IDDEPOT and ct.IDCLASS = 1
where trim(coalesce(t.PRINTERNAME, '')) <> '' and upper(t.TERMINALNAME) = upper(:TERMINALNAME)
order by t.IDDEPOT)"});

  const std::string lang = kLang;
  // Lists the lines of one bill that belong to the item groups found from :IDDEPOT. For
  // XF_ITEM_ARRAY 2 in Ukrainian ARRAYNAME is "Подача страв № 2", and for 0 it is empty; the trim
  // drops the blanks that pad literals of unequal length. These decodes end in a default, so any
  // language but 0, 1 and 2 gets the English text. FilterPrint chooses between new lines and
  // cancelled ones, and PAPERNAME follows from ISGO.
  std::string slave =
      "select dea.IDKEY,\n"
      "  iif(dea.XF_ITEM_ARRAY > 0, trim(decode(" + lang + ", 0, 'Подача блюд', 1, 'Подача страв', "
      "2, 'Felszolgáló ételek', 'Serving dishes')) || ' № ' || cast(dea.XF_ITEM_ARRAY as varchar(5)), '') as ARRAYNAME,\n"
      "  dea.XF_ITEM_ARRAY,\n"
      "  decode(dea.ISGO, 2,\n"
      "      decode(" + lang + ", 0, 'Отказ заказа', 1, 'Скасування замовлення', 2, 'Rendelés lemondása', 'Cancel Request'),\n"
      "      decode(" + lang + ", 0, 'Заказ', 1, 'Замовлення', 2, 'Rendelés', 'Request')) as PAPERNAME,\n"
      "  inv.USERNAME, com.CODE1, com.TEXT, com.PROPERTYTEXT,\n"
      "  dea.SALEPRICEDOC as SALEPRICE, dea.QUANTITYFROM as QUANTITY,\n"
      "  cast(round(dea.SALEPRICEDOC * dea.QUANTITY, 2) as PD_AMOUNT) as SALEAMOUNT,\n"
      "  dea.XF_DESCRIPTIOM as DESCRIPTION,\n  " + TableName(lang) + " as TABLENAME,\n"
      "  dea.XF_PRINT\n"
      "from DEALERSHIP03 dea\n"
      "join COMMODITY com on com.IDKEY = dea.IDCOMMODITY and @@FilterPrint%dea.isgo<>2 and dea.xf_print=0@\n"
      "join INVOICE03 inv on inv.IDKEY = dea.IDINVOICE03 and inv.IDCLASS = 1 and inv.IDKEY = :IDKEY\n"
      "left join XF_TABLES xt on xt.IDKEY = inv.XF_TABLE\n"
      "join SP_GETALLCHILD(:IDDEPOT, 1) g on g.IDCOMMODITYTREE = com.IDCOMMODITYTREE";
  s.push_back({"xf_prn_slave", slave});
  // A macro value is plain SQL text, so the line key stands in it as a literal number.
  s.push_back({"xf_prn_slave cancelled line", slave,
               {{"FilterPrint", "dea.isgo=2 and dea.xf_print=1 and dea.idkey=5005"}}});
  // Takes all cancelled lines of the bill that had been sent, where the variant above names one
  // line.
  s.push_back({"xf_prn_slave cancelled bill", slave, {{"FilterPrint", "dea.isgo=2 and dea.xf_print=1 "}}});

  // Shows rows with an empty printer name too, which xf_prn_master leaves out, so that they can be
  // filled in.
  s.push_back({"xf_depot_printers select", R"(select t.IDKEY, ct.TEXT, t.IDDEPOT, t.TERMINALNAME, t.PRINTERNAME
from XF_DEPOT_TERM t
join COMMODITYTREE ct on ct.IDKEY = t.IDDEPOT and ct.IDCLASS = 1
where upper(t.TERMINALNAME) = upper(:TERMINALNAME))"});
  s.push_back({"xf_depot_printers insert", Insert("XF_DEPOT_TERM", "IDKEY IDDEPOT TERMINALNAME PRINTERNAME")});
  s.push_back({"xf_depot_printers update", Update("XF_DEPOT_TERM", "IDDEPOT TERMINALNAME PRINTERNAME")});
  s.push_back({"xf_depot_printers delete", Delete("XF_DEPOT_TERM")});
}

void AddShiftReports(std::vector<FrontEndStatement>& s) {
  // Lists the shifts opened on one day. The depot is left-joined, so a shift whose depot is
  // missing still appears. AMOUNTDISCOUNT counts the booked lines of saved bills: two pieces at
  // 85.00 sold for 80.75 add 8.50, a surcharge counts as negative, and without such lines it is
  // null.
  s.push_back({"SCashJornalSQL", "select d.TEXT as DEPOTTEXT, cj.*,\n  " + ShiftPaySums("cj.IDKEY") + R"(,
  iif(exists(select 1 from INVOICE15 x where x.IDCASHJORNAL = cj.IDKEY), 1, 0) as IDINVOICE15,
  (select cast(sum((l.SALEPRICEEXPECT - l.SALEPRICEDOC) * l.QUANTITY) as PD_AMOUNT)
     from DEALERSHIP03 l join INVOICE03 i on i.IDKEY = l.IDINVOICE03
    where i.IDCASHJORNAL = cj.IDKEY and i.IDSAVE = -1 and l.ISGO = -1) as AMOUNTDISCOUNT
from CASHJORNAL cj left join DEPOT d on d.IDKEY = cj.IDDEPOT
where cj.IDDATEOPEN = :IDDATE)"});

  const std::string lang = kLang;
  const std::string pay = PayText("i.IDPARAM", lang, 7);
  const std::string saved = "from INVOICE03 i where i.IDCASHJORNAL = :IDKEY and i.IDSAVE = -1";
  // Takes lines booked as -1 and nothing else, so a line marked 3 after a stock refusal is missing
  // from these sums, whereas SSoldItems includes it.
  const std::string savedLines =
      "from DEALERSHIP03 l join INVOICE03 i on i.IDKEY = l.IDINVOICE03 and i.IDCASHJORNAL = :IDKEY "
      "and i.IDSAVE = -1\n   join COMMODITY c on c.IDKEY = l.IDCOMMODITY\n   where l.ISGO = -1";
  // Texts are cast to VARCHAR before grouping: grouped literal texts would
  // come back blank-padded.
  auto group = [&pay](const std::string& text, const std::string& value, int keep, const std::string& from) {
    // Sums a value by text and payment type. The inner select names the columns so that the outer
    // one can group by them. With keep 1 a null text stays as a group of its own; with keep 0 such
    // rows are dropped.
    return "select x.TEXT, x.PAYTEXT, cast(sum(x.AVALUE) as PD_AMOUNT) as AVALUE\n"
           "from (select cast(" + text + " as varchar(250)) as TEXT,\n   cast(" + pay +
           " as varchar(25)) as PAYTEXT,\n   " + value + " as AVALUE, " + std::to_string(keep) + " as KEEP\n   " +
           from + ") x\nwhere x.TEXT is not null or x.KEEP = 1\ngroup by x.TEXT, x.PAYTEXT";
  };
  // Five parts in one column layout, named by the first: number of bills, average bill, sales by
  // user, by root group and by line colour. "having count(*) > 0" removes the first two rows for a
  // shift without saved bills, where a bare count would give 0. The colour part asks for a root
  // group, so that it covers the same lines as the part before it; a colour outside 0 to 5 falls
  // into the row with the null text.
  std::string total =
      "select cast('Статистика' as varchar(250)) as TEXT,\n"
      "  cast(decode(" + lang + ", 0, 'К-во чеков', 1, 'К-сть чеків') as varchar(25)) as PAYTEXT,\n"
      "  cast(x.N as PD_AMOUNT) as AVALUE\n"
      "from (select count(*) as N " + saved + " having count(*) > 0) x\n"
      "union all\n"
      "select 'Статистика', decode(" + lang + ", 0, 'Средний чек', 1, 'Середній чек'), x.A\n"
      "from (select avg(i.SALEAMOUNT) as A " + saved + " having count(*) > 0) x\n"
      "union all\n" +
      group("i.USERNAME", "i.SALEAMOUNT", 1, saved) +
      "\nunion all\n" +
      group(RootGroupText("c"), "l.SALEPRICEDOC * l.QUANTITY", 0, savedLines) +
      "\nunion all\n" +
      group("decode(l.IDCOLOR,\n"
            "    0, " + ByLang(lang, "Красный", "Червоний", "Piros", "Red") +
            ",\n    1, " + ByLang(lang, "Синий", "Синій", "Kék", "Blue") +
            ",\n    2, " + ByLang(lang, "Желтый", "Жовтий", "Sárga", "Yellow") +
            ",\n    3, " + ByLang(lang, "Зеленый", "Зелений", "Zöld", "Green") +
            ",\n    4, " + ByLang(lang, "Оранжевый", "Помаранч", "Narancssárga", "Orange") +
            ",\n    5, " + ByLang(lang, "Фиолетовый", "Фіолетовий", "Lila", "Purple") + ")",
            "l.SALEPRICEDOC * l.QUANTITY", 1, savedLines + "\n     and " + RootGroupText("c") + " is not null");
  s.push_back({"SCashTotal", total});

  // Each line is rounded before the lines are summed, so the report adds up amounts as they stand
  // on the lines. Both days of the date range count. The Filter and Filter1 macros sit in a join
  // condition and are empty by default, so a value for them must begin with "and". Items without a
  // root group are left out.
  s.push_back({"SSoldItems", "select x.GROUPTEXT, x.IDCOMMODITY, x.CODE1, x.CODE2, x.TEXT, x.TEXTADD, x.PROPERTYTEXT,\n"
               "  x.PROPERTYTEXTADD, sum(x.QUANTITY) as QUANTITY, cast(sum(x.SALEAMOUNT) as PD_AMOUNT) as SALEAMOUNT\n"
               "from (\n  select " + RootGroupText("c") + " as GROUPTEXT,\n"
               "    c.IDKEY as IDCOMMODITY, c.CODE1, c.CODE2, c.TEXT, c.TEXTADD, c.PROPERTYTEXT, c.PROPERTYTEXTADD,\n"
               "    l.QUANTITY, round(l.SALEPRICEDOC * l.QUANTITY, 2) as SALEAMOUNT,\n"
               "    decode(" + lang + ", 0, 'Продажа', 1, 'Продаж', 2, 'Sale') as DOCUMENTTYPETEXT,\n"
               "    " + pay + " as PAYTEXT,\n"
               "    l.SALEPRICE, l.SALEPRICEDOC, l.SALEPRICEEXPECT, l.BARCODE, l.IDCOLOR\n"
               "  from DEALERSHIP03 l\n"
               "  join INVOICE03 i on i.IDKEY = l.IDINVOICE03 and i.IDDATE between :IDDATESTART and :IDDATEEND\n"
               "  join CASHJORNAL cj on cj.IDKEY = i.IDCASHJORNAL @@Filter%@ @@Filter1%@\n"
               "  join COMMODITY c on c.IDKEY = l.IDCOMMODITY\n"
               "  where l.ISGO in (-1, 3)\n) x\n"
               "where x.GROUPTEXT is not null\n"
               "group by x.GROUPTEXT, x.IDCOMMODITY, x.CODE1, x.CODE2, x.TEXT, x.TEXTADD, x.PROPERTYTEXT, x.PROPERTYTEXTADD\n"
               "order by x.GROUPTEXT, x.TEXT"});

  // For a line with box and factor above 0 the price of one unit is rounded first and then
  // multiplied: 420 with box 1000 and factor 250 gives 0.42 x 250 = 105.00. Other lines use price
  // by quantity. Bills are chosen by date whatever their IDSAVE, so lines cancelled in open bills
  // are included.
  s.push_back({"SCanceledItems", "select x.* from (\n  select i.IDDATE, " + RootGroupText("c") + " as GROUPTEXT,\n"
               R"(    c.IDKEY as IDCOMMODITY, c.CODE1, c.CODE2, c.TEXT, c.TEXTADD, c.PROPERTYTEXT, c.PROPERTYTEXTADD,
    c.IDCOMMODITYTYPE,
    cast(iif(coalesce(l.QUANTITYBOX, 0) > 0 and coalesce(l.QUANTITYFACTOR, 0) > 0,
             round(l.SALEPRICEDOC / l.QUANTITYBOX, 2) * l.QUANTITYFACTOR,
             round(l.SALEPRICEDOC * l.QUANTITY, 2)) as PD_AMOUNT) as SALEAMOUNT,
    l.IDKEY, l.SALEPRICEDOC, l.QUANTITY, l.XF_REASON
  from DEALERSHIP03 l
  join INVOICE03 i on i.IDKEY = l.IDINVOICE03 and i.IDDATE between :IDDATESTART and :IDDATEEND
  join CASHJORNAL cj on cj.IDKEY = i.IDCASHJORNAL @@filter%@
  join COMMODITY c on c.IDKEY = l.IDCOMMODITY
  where l.ISGO = 2
) x
where x.GROUPTEXT is not null
order by x.GROUPTEXT, x.IDDATE)"});
}

// The order of the calls sets the order of the list and nothing else, as no function reads what
// another has added.
std::vector<FrontEndStatement> Build() {
  std::vector<FrontEndStatement> s;
  AddSignInAndShift(s);
  AddRestaurant(s);
  AddBill(s);
  AddPrinting(s);
  AddShiftReports(s);
  return s;
}

}  // namespace

const std::vector<FrontEndStatement>& FrontEndStatements() {
  // Built on the first call and kept until the program ends, so references to the list and its
  // entries stay valid. The language makes this initialisation run once even when threads call at
  // the same time.
  static const std::vector<FrontEndStatement> statements = Build();
  return statements;
}
