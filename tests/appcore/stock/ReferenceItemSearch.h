// The item search statements in their plain form: the stock procedure joined
// to every item, and a second pass over every item for those without stock.
// The reference that the narrowed statements are checked and measured
// against.
#pragma once

#include <string>

#include "appcore/MainModule.h"
#include "appcore/SearchCondition.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/DateTime.h"

namespace itemsearch {

// Ends in a comma, so whatever is appended has to start with another column. Both halves of
// kReferenceInDepot use this one list, which keeps their columns in step. The query around it has
// to name COMMODITY as A and COMMODITYTREE as CT.
inline const char* const kItemColumns =
    R"(A.IDKEY as IDCOMMODITY, CT.TEXT as GROUPTEXT, A.IDCOMMODITYTREE, A.IDCOMMODITYTYPE,
  A.GROUPABC, A.GROUPXYZ, A.CODE1, A.CODE2, A.TEXT, A.PROPERTYTEXT, A.IDMEASURE,
  A.TEXTADD, A.PROPERTYTEXTADD, A.IDMEASUREADD, A.GROUPABC as GROUPABC1, A.GROUPXYZ as GROUPXYZ1,
  )";

// The first half gives one row per row of SP_QUICK_REMAINDER, so an item can appear several times.
// The second gives items with no REMAINDER_QUICK row for the depot up to the date, with quantity 1
// and the item's own prices; COMMODITY is joined to itself there so that rem still names a row. An
// item that has such a row but is not returned by the procedure is in neither half. Union all
// pairs columns by position, so a column added to one half needs a partner in the other, and the
// casts give the empty ones a type.
inline const std::string kReferenceInDepot =
    std::string("select ") + kItemColumns +
    R"(rem.COSTPRICE, rem.SALEPRICE, rem.USEBYDATE, rem.IDCOLOR, rem.BARCODE, rem.PARAM1, rem.PARAM2,
  rem.QUANTITY, A.IDCLASS
from COMMODITY A
join SP_QUICK_REMAINDER(:IDDEPOT, :IDSCHEME, :IDDATE, :LSHOWDISCOUNT) rem on A.IDKEY = rem.IDCOMMODITY
left join DEPOT Dep on Dep.IDKEY = rem.IDDEPOT
join COMMODITYTREE CT on CT.IDKEY = A.IDCOMMODITYTREE @@CommodityType%@ @@SearchMacro%@ @@PriceFilter%@
  and @@sidclass%coalesce(a.idclass,0) in (0)@
union all
select )" +
    kItemColumns +
    R"(rem.DELIVERYPRICE, rem.SALEPRICES, cast(null as date), 0, rem.BARCODE, cast(null as varchar(50)),
  cast(null as numeric(18,3)), cast(1 as numeric(18,6)), A.IDCLASS
from COMMODITY A
join COMMODITY rem on A.IDKEY = rem.IDKEY and @@sidclass%coalesce(a.idclass,0) in (0)@ @@EmptyRem%@
join COMMODITYTREE CT on CT.IDKEY = A.IDCOMMODITYTREE
  and not exists (select 1 from REMAINDER_QUICK q
                   where q.IDCOMMODITY = a.IDKEY and q.IDDEPOT = :iddepot and q.IDDATE <= :IDDATE)
  @@SearchMacro%@ @@PriceFilter%@)";

// The rate procedure is left joined on 0=0, so an item stays listed when no rate comes back, with
// its converted prices null. Delivery prices use RATEAMOUNT, the sale prices RATEAMOUNTSALE, and
// NCOL1 to NCOL5 their own numbered rates. IDMEASUREFACTOR falls back to 1 when NCOL10 is null,
// zero or negative. QUANTITY is null, not 0, for an item without matching stock rows.
inline const char* const kReferenceInCurrency =
    R"(select CT.TEXT as GROUPTEXT, A.IDKEY, A.IDKEY as IDCOMMODITY, A.IDCOMMODITYTREE, A.IDCOMMODITYTYPE,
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
from COMMODITY A
left join SP_GET_RATE_FULL(A.IDCURRENCY, :IDCURRENCY, :IDDATE, :IDCOMPANY) Ref5 on 0=0
left join SUPPLIER Sup on Sup.IDKEY = A.IDSUPPLIER
join COMMODITYTREE CT on CT.IDKEY = A.IDCOMMODITYTREE
  and not exists (select 1 from SP_GETALLCHILD(0, 1) g where g.IDCOMMODITYTREE = CT.IDKEY)
  and @@CommodityType%0=0@ and @@sidclass%coalesce(a.idclass,0) in (0)@ @@SearchMacro%@
order by A.TEXT)";

// Gives a data set of kReferenceInDepot what GiveItemsSearch_Inv gives the
// narrowed search: the same text, depot, scheme and date.
inline void GiveReferenceInDepot(db::DataSet& s, const std::string& text, int depot, bool withoutStock) {
  // The condition goes in as statement text because its shape depends on the search text. It
  // starts with " and" and so continues the join condition before it in both halves.
  s.SetMacro("SearchMacro", MakeSearchCondition(text));
  // The condition 1=0 holds for no row, so it empties the second half while the statement keeps
  // its form.
  s.SetMacro("EmptyRem", withoutStock ? "" : " and 1=0");
  // The time is cut off because the statement compares this value with IDDATE.
  s.ParamByName("IDDate").SetAsDateTime(rtl::DateTime::Now().DateOnly());
  s.ParamByName("IDDepot").SetAsInteger(depot);
  s.ParamByName("IDScheme").SetAsInteger(TUniMainModule::StockScheme);
}

}  // namespace itemsearch
