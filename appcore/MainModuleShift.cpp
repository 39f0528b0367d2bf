// Shift report data sets: the shifts of a day with their sums, the totals of
// one shift, the items sold and the lines cancelled in a date range.

#include <string>
#include <string_view>

#include "appcore/BillStates.h"
#include "appcore/MainModule.h"
#include "appcore/MainModuleSql.h"
#include "platform/rtl/NumberFormat.h"

namespace {

// Builds the SQL behind the shift reports and formats their numbers for display.
// SetupShiftStatements hands each data set its select text and, except for the plain shift list,
// declares html_ cells and hooks a calc handler. When rows are read, those handlers pass through
// SetNumberCell, which copies a numeric column into its html_ cell as text. The totals, sold and
// cancelled selects share kRootGroupJoin, an inner join, so a line whose group chain has no
// self-parented root drops out of their item rows. Setup has to run before any of these data sets
// is opened.
const char* const kShiftsSelect =
    "select d.TEXT as DEPOTTEXT, cj.*,"
    " coalesce((select sum(p.AMOUNT) from INVOICE03_PAY p join INVOICE03 i on i.IDKEY = p.IDINVOICE03"
    "   where i.IDCASHJORNAL = cj.IDKEY and p.IDMASTERTYPE = 1), 0) as AMOUNTSER,"
    " coalesce((select sum(p.AMOUNT) from INVOICE03_PAY p join INVOICE03 i on i.IDKEY = p.IDINVOICE03"
    "   where i.IDCASHJORNAL = cj.IDKEY and p.IDMASTERTYPE = 2), 0) as AMOUNTBON,"
    " iif(exists(select 1 from INVOICE15 x where x.IDCASHJORNAL = cj.IDKEY), 1, 0) as IDINVOICE15,"
    " (select cast(sum((dea.SALEPRICEEXPECT - dea.SALEPRICEDOC) * dea.QUANTITY) as PD_AMOUNT)"
    "   from DEALERSHIP03 dea join INVOICE03 i on i.IDKEY = dea.IDINVOICE03"
    "   where i.IDCASHJORNAL = cj.IDKEY and i.IDSAVE = -1 and dea.ISGO = -1) as AMOUNTDISCOUNT"
    " from CASHJORNAL cj"
    " left join DEPOT d on d.IDKEY = cj.IDDEPOT"
    " where cj.IDDATEOPEN = :IDDate";

// The root group of an item's group: SP_GETALLCHILD in mode 3 yields the
// group and every group above it; the root is the one that is its own parent.
const char* const kRootGroupJoin =
    " join SP_GETALLCHILD(com.IDCOMMODITYTREE, 3) ga on 1 = 1"
    " join COMMODITYTREE rg on rg.IDKEY = ga.IDCOMMODITYTREE and rg.IDKEY = rg.IDPARENT";

// Joins five selects with union all, each giving TEXT, PAYTEXT and AVALUE: bill count, average
// bill, then sums by user, by root group and by colour, the last three also split by payment type.
// For saved bills of 120 and 80 in one payment type and 40 in another, all by one user, the count
// row holds 3, the average row 80, and the user rows 200 and 40. A shift without saved bills
// yields no rows at all, not zeros, because every part is grouped.
std::string ShiftTotalsSelect() {
  const std::string lang = "cast(:idlang as integer)";
  const std::string payText = mmsql::PayText("inv.IDPARAM", lang);
  const std::string_view countTexts[bill::LanguageCount] = {"К-во чеков", "К-сть чеків", "", ""};
  const std::string_view averageTexts[bill::LanguageCount] = {"Средний чек", "Середній чек", "", ""};
  // The row index is the IDCOLOR value and the column index the language, so the order of both
  // matters: colour 3 in language 1 gives "Зелений". An IDCOLOR outside 0 to 5 matches no branch,
  // and its sales are summed under a null TEXT.
  const std::string_view colours[6][bill::LanguageCount] = {{"Красный", "Червоний", "Piros", "Red"},
                                                            {"Синий", "Синій", "Kék", "Blue"},
                                                            {"Желтый", "Жовтий", "Sárga", "Yellow"},
                                                            {"Зеленый", "Зелений", "Zöld", "Green"},
                                                            {"Оранжевый", "Помаранч", "Narancssárga", "Orange"},
                                                            {"Фиолетовый", "Фіолетовий", "Lila", "Purple"}};
  std::string colourText = "case dea.IDCOLOR";
  for (int c = 0; c < 6; ++c) colourText += " when " + std::to_string(c) + " then " + mmsql::LangCase(lang, colours[c]);
  colourText += " end";
  // Only the first two languages have statistics labels.
  const auto twoLanguages = [&lang](const std::string_view(&texts)[bill::LanguageCount]) {
    // Any other language falls through to null; the statistics row still arrives with its value,
    // only without a label.
    return "case " + lang + " when 0 then " + mmsql::Literal(texts[0]) + " when 1 then " + mmsql::Literal(texts[1]) +
           " end";
  };

  const std::string savedBills = " from INVOICE03 inv where inv.IDCASHJORNAL = :idkey and inv.IDSAVE = -1";
  const std::string savedLines =
      " from INVOICE03 inv"
      " join DEALERSHIP03 dea on dea.IDINVOICE03 = inv.IDKEY and dea.ISGO = -1"
      " join COMMODITY com on com.IDKEY = dea.IDCOMMODITY" +
      std::string(kRootGroupJoin) + " where inv.IDCASHJORNAL = :idkey and inv.IDSAVE = -1";
  // The inner select names the label expressions so that the outer group by can use the names
  // instead of repeating each CASE and its parameter. The casts give TEXT and PAYTEXT the same
  // type in all parts of the union. For the statistics rows PAYTEXT carries the row's label, not a
  // payment type.
  const auto group = [](const std::string& text, const std::string& payText, const std::string& value,
                        const std::string& from) {
    return "select TEXT, PAYTEXT, cast(" + value + " as PD_AMOUNT) as AVALUE from (select cast(" + text +
           " as varchar(250)) as TEXT, cast(" + payText + " as varchar(25)) as PAYTEXT, " + from +
           ") group by TEXT, PAYTEXT";
  };
  return group("'Статистика'", twoLanguages(countTexts), "count(*)", "inv.IDKEY as V" + savedBills) + " union all " +
         group("'Статистика'", twoLanguages(averageTexts), "avg(V)", "inv.SALEAMOUNT as V" + savedBills) +
         " union all " + group("inv.USERNAME", payText, "sum(V)", "inv.SALEAMOUNT as V" + savedBills) + " union all " +
         group("rg.TEXT", payText, "sum(V)", "dea.SALEPRICEDOC * dea.QUANTITY as V" + savedLines) + " union all " +
         group(colourText, payText, "sum(V)", "dea.SALEPRICEDOC * dea.QUANTITY as V" + savedLines);
}

std::string SoldItemsSelect() {
  const std::string lang = "cast(:idlang as integer)";
  return "select GROUPTEXT, IDCOMMODITY, CODE1, CODE2, TEXT, TEXTADD, PROPERTYTEXT, PROPERTYTEXTADD,"
         " sum(QUANTITY) as QUANTITY, cast(sum(SALEAMOUNT) as PD_AMOUNT) as SALEAMOUNT"
         " from (select rg.TEXT as GROUPTEXT, com.IDKEY as IDCOMMODITY, com.CODE1, com.CODE2, com.TEXT,"
         "  com.TEXTADD, com.PROPERTYTEXT, com.PROPERTYTEXTADD, dea.QUANTITY,"
         "  cast(dea.SALEPRICEDOC * dea.QUANTITY as numeric(18,2)) as SALEAMOUNT,"
         "  case " +
         lang +
         " when 0 then 'Продажа' when 1 then 'Продаж' when 2 then 'Sale' end as DOCTYPETEXT,"
         "  " +
         mmsql::PayText("inv.IDPARAM", lang) +
         " as PAYTEXT,"
         "  dea.SALEPRICE, dea.SALEPRICEEXPECT, dea.SALEPRICEDOC, dea.BARCODE, dea.IDCOLOR"
         "  from DEALERSHIP03 dea"
         "  join INVOICE03 inv on inv.IDKEY = dea.IDINVOICE03 and inv.IDDATE between :iddatestart and :iddateend"
         "  join CASHJORNAL cj on cj.IDKEY = inv.IDCASHJORNAL @@Filter@ @@Filter1@"
         "  join COMMODITY com on com.IDKEY = dea.IDCOMMODITY" +
         std::string(kRootGroupJoin) +
         "  where dea.ISGO in (-1, 3))"
         " group by GROUPTEXT, IDCOMMODITY, CODE1, CODE2, TEXT, TEXTADD, PROPERTYTEXT, PROPERTYTEXTADD"
         " order by GROUPTEXT, TEXT";
}

// Gives one row per cancelled line, without grouping. With a positive box quantity and factor, the
// price of one unit is rounded first and then multiplied: price 100, box 3, factor 2 gives 33.33 x
// 2 = 66.66. A null or zero in either takes the other branch, which also keeps the division away
// from zero. The sort goes by position, group text and then date, so a column added at the front
// would change it.
std::string CanceledItemsSelect() {
  return "select inv.IDDATE, rg.TEXT as GROUPTEXT, com.IDKEY as IDCOMMODITY, com.CODE1, com.CODE2, com.TEXT,"
         " com.TEXTADD, com.PROPERTYTEXT, com.PROPERTYTEXTADD, com.IDCOMMODITYTYPE,"
         " cast(case when coalesce(dea.QUANTITYBOX, 0) > 0 and coalesce(dea.QUANTITYFACTOR, 0) > 0"
         "   then cast(dea.SALEPRICEDOC / dea.QUANTITYBOX as numeric(18,2)) * dea.QUANTITYFACTOR"
         "   else cast(dea.SALEPRICEDOC * dea.QUANTITY as numeric(18,2)) end as PD_AMOUNT) as SALEAMOUNT,"
         " dea.IDKEY, dea.SALEPRICEDOC, dea.QUANTITY, dea.XF_REASON"
         " from DEALERSHIP03 dea"
         " join INVOICE03 inv on inv.IDKEY = dea.IDINVOICE03 and inv.IDDATE between :iddatestart and :iddateend"
         " join CASHJORNAL cj on cj.IDKEY = inv.IDCASHJORNAL @@filter@"
         " join COMMODITY com on com.IDKEY = dea.IDCOMMODITY" +
         std::string(kRootGroupJoin) +
         " where dea.ISGO = 2"
         " order by 2, 1";
}

// A number with the report pattern; a null value gives an empty cell.
void SetNumberCell(db::DataSet& dataSet, const char* cell, const char* source) {
  const db::Field& value = dataSet.FieldByName(source);
  // The null test runs first, so a null is never converted, and an unknown amount stays distinct
  // from a real zero.
  dataSet.FieldByName(cell).SetAsString(value.IsNull() ? "" : rtl::FormatNumber("###.##", value.AsDecimal()));
}

}  // namespace

// The html_ names declared here must match those the handlers write, because SetNumberCell finds
// its cells by name.
void TUniMainModule::SetupShiftStatements() {
  SCashJornalSQL.SetSelectSQL(kShiftsSelect);

  SCashTotal.SetSelectSQL(ShiftTotalsSelect());
  SCashTotal.AddMarkupField("html_avalue", 100);
  SCashTotal.OnCalcFields = [this](db::DataSet& ds) { SCashTotalCalcFields(ds); };

  SSoldItems.SetSelectSQL(SoldItemsSelect());
  SSoldItems.AddMarkupField("html_quantity", 100);
  SSoldItems.AddMarkupField("html_saleamount", 100);
  SSoldItems.OnCalcFields = [this](db::DataSet& ds) { SSoldItemsCalcFields(ds); };

  SCanceledItems.SetSelectSQL(CanceledItemsSelect());
  SCanceledItems.AddMarkupField("html_saleamount", 100);
  SCanceledItems.OnCalcFields = [this](db::DataSet& ds) { SCanceledItemsCalcFields(ds); };
}

void TUniMainModule::SCashTotalCalcFields(db::DataSet& DataSet) { SetNumberCell(DataSet, "html_avalue", "AVALUE"); }

void TUniMainModule::SSoldItemsCalcFields(db::DataSet& DataSet) {
  SetNumberCell(DataSet, "html_quantity", "QUANTITY");
  SetNumberCell(DataSet, "html_saleamount", "SALEAMOUNT");
}

void TUniMainModule::SCanceledItemsCalcFields(db::DataSet& DataSet) {
  SetNumberCell(DataSet, "html_saleamount", "SALEAMOUNT");
}
