// The item search statements as they stood before they read the stock rows
// themselves: the stock procedure joined to every item, and a second pass over
// the items for those without stock. The reference that the rewritten
// statements are checked and measured against.
#pragma once

#include <string>

namespace itemsearch {

inline const char* const kItemColumns =
    R"(A.IDKEY as IDCOMMODITY, CT.TEXT as GROUPTEXT, A.IDCOMMODITYTREE, A.IDCOMMODITYTYPE,
  A.GROUPABC, A.GROUPXYZ, A.CODE1, A.CODE2, A.TEXT, A.PROPERTYTEXT, A.IDMEASURE,
  A.TEXTADD, A.PROPERTYTEXTADD, A.IDMEASUREADD, A.GROUPABC as GROUPABC1, A.GROUPXYZ as GROUPXYZ1,
  )";

inline const std::string kReferenceInDepot = std::string("select ") + kItemColumns +
    R"(rem.COSTPRICE, rem.SALEPRICE, rem.USEBYDATE, rem.IDCOLOR, rem.BARCODE, rem.PARAM1, rem.PARAM2,
  rem.QUANTITY, A.IDCLASS
from COMMODITY A
join SP_QUICK_REMAINDER(:IDDEPOT, :IDSCHEME, :IDDATE, :LSHOWDISCOUNT) rem on A.IDKEY = rem.IDCOMMODITY
left join DEPOT Dep on Dep.IDKEY = rem.IDDEPOT
join COMMODITYTREE CT on CT.IDKEY = A.IDCOMMODITYTREE @@CommodityType%@ @@SearchMacro%@ @@PriceFilter%@
  and @@sidclass%coalesce(a.idclass,0) in (0)@
union all
select )" + kItemColumns +
    R"(rem.DELIVERYPRICE, rem.SALEPRICES, cast(null as date), 0, rem.BARCODE, cast(null as varchar(50)),
  cast(null as numeric(18,3)), cast(1 as numeric(18,6)), A.IDCLASS
from COMMODITY A
join COMMODITY rem on A.IDKEY = rem.IDKEY and @@sidclass%coalesce(a.idclass,0) in (0)@ @@EmptyRem%@
join COMMODITYTREE CT on CT.IDKEY = A.IDCOMMODITYTREE
  and not exists (select 1 from REMAINDER_QUICK q
                   where q.IDCOMMODITY = a.IDKEY and q.IDDEPOT = :iddepot and q.IDDATE <= :IDDATE)
  @@SearchMacro%@ @@PriceFilter%@)";

// The receipt search differs only in where its items come from.
inline std::string ReferenceInCurrency(const std::string& current) {
  std::string sql = current;
  const std::string head = "@@SearchItems%COMMODITY A@";
  sql.replace(sql.find(head), head.size(), "COMMODITY A");
  return sql;
}

}  // namespace itemsearch
