// Calculated display fields: the HTML cells of the seat, menu, open-bills,
// bill, stock document and item search grids. A cell's text is cut to the
// field's width first, then escaped, then wrapped in the program's own tags,
// so that no cut falls inside an escape or a tag.

#include <exception>
#include <string>
#include <string_view>

#include "appcore/MainModule.h"
#include "appcore/UserErrors.h"
#include "platform/rtl/Log.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/SafeHtml.h"
#include "platform/rtl/Text.h"

namespace {

// A plain text cut to the field's width in characters, escaped, and red when marked.
void SetCell(db::DataSet& ds, const char* name, std::string_view plain, bool red = false) {
  db::Field& field = ds.FieldByName(name);
  const auto html = rtl::SafeHtml::Escape(field.Size() <= 0 ? plain : rtl::FirstChars(plain, field.Size()));
  field.SetAsHtml(red ? TUniMainModule::RedWrap(html) : html);
}

// A number with a pattern; throws when the value is empty or no number.
std::string Number(const db::Field& field, const char* pattern) {
  if (field.IsNull()) throw UserError("valuemissing", "empty value for " + field.FieldName());
  return rtl::FormatNumber(pattern, field.AsDecimal());
}

bool NonZero(const db::Field& field) { return !field.IsNull() && !field.AsDecimal().IsZero(); }

}  // namespace

rtl::SafeHtml TUniMainModule::RedWrap(const rtl::SafeHtml& html) {
  return rtl::SafeHtml::Markup(RedOpen) + html + rtl::SafeHtml::Markup(RedClose);
}

void TUniMainModule::ChiarSQLCalcFields(db::DataSet& DataSet) {
  try {
    SetCell(DataSet, "html_text", DataSet.FieldByName("TEXT").AsString(), NonZero(DataSet.FieldByName("IDOPENCHECK")));
  } catch (const std::exception& e) {
    // A seat that cannot be drawn keeps the cells filled so far.
    rtl::WriteLog("Seat cell " + std::string(e.what()));
  }
}

void TUniMainModule::xf_menuCalcFields(db::DataSet& DataSet) {
  const db::Field& price = DataSet.FieldByName("SALEPRICE");
  const db::Field& onBill = DataSet.FieldByName("QUANTITYBILL");
  const bool red = NonZero(onBill);
  SetCell(DataSet, "html_text", DataSet.FieldByName("TEXT").AsString(), red);
  if (price.IsNull())
    SetCell(DataSet, "html_priceqt", "");
  else if (red)
    SetCell(DataSet, "html_priceqt", Number(price, PatternAmount) + " (" + Number(onBill, PatternAmount) + ")", true);
  else
    SetCell(DataSet, "html_priceqt", Number(price, PatternAmount));
}

void TUniMainModule::ActiveBillsCalcFields(db::DataSet& DataSet) {
  const db::Field& amount = DataSet.FieldByName("SALEAMOUNT");
  SetCell(DataSet, "html_saleamount", amount.IsNull() ? "" : Number(amount, PatternAmount));
}

void TUniMainModule::DocInsideCalcFields(db::DataSet& DataSet) {
  try {
    const bool sent = NonZero(DataSet.FieldByName("XF_PRINT"));
    const db::Field& price = DataSet.FieldByName("SALEPRICEDOC");
    const db::Field& amount = DataSet.FieldByName("SALEAMOUNT");
    // The order of the cells decides which are filled when a value cannot be
    // written: an unsent line fills its amount first, a sent one its price.
    SetCell(DataSet, "html_text", DataSet.FieldByName("TEXT").AsString(), sent);
    const auto amountCell = [&] {
      if (amount.IsNull())
        SetCell(DataSet, "Html_amount", "");
      else
        SetCell(DataSet, "Html_amount", Number(amount, PatternPrice), sent);
    };
    const auto priceCell = [&] {
      if (price.IsNull())
        SetCell(DataSet, "html_priceqt", "");
      else
        SetCell(DataSet, "html_priceqt",
                Number(price, PatternPrice) + " X " + Number(DataSet.FieldByName("QUANTITYFACTOR"), PatternQuantity),
                sent);
    };
    if (sent) {
      priceCell();
      amountCell();
    } else {
      amountCell();
      priceCell();
    }
  } catch (const std::exception& e) {
    // A line that cannot be drawn keeps the cells filled so far.
    rtl::WriteLog("Bill line cell " + std::string(e.what()));
  }
}

namespace {

// A number cell that the data set has; a null value gives an empty cell.
void NumberCell(db::DataSet& ds, const char* cell, const char* source, const char* pattern) {
  if (!ds.FindField(cell)) return;
  const db::Field& value = ds.FieldByName(source);
  SetCell(ds, cell, value.IsNull() ? "" : Number(value, pattern));
}

// Colour names of item colours 0 to 5, each in its own colour.
constexpr rtl::TrustedMarkup kItemColours[] = {
    "<font color=\"#FF0000\">Червоний</font>",   "<font color=\"#0000FF\">Синій</font>",
    "<font color=\"#D5D500\">Жовтий</font>",     "<font color=\"#00CC00\">Зелений</font>",
    "<font color=\"#FF00FF\">Фіолетовий</font>", "<font color=\"#FF9900\">Помаранч</font>"};

}  // namespace

void TUniMainModule::OnFBCalcFields(db::DataSet& DataSet) {
  NumberCell(DataSet, "html_saleamount", "SALEAMOUNT", PatternPrice);
  NumberCell(DataSet, "html_costamount", "COSTAMOUNT", PatternPrice);
  NumberCell(DataSet, "html_saleprice", "SALEPRICE", PatternPrice);
  NumberCell(DataSet, "html_quantity", "QUANTITY", PatternQuantity);
  NumberCell(DataSet, "html_QUANTITYINDEPOT", "QUANTITYINDEPOT", PatternQuantity);
  if (!DataSet.FindField("html_Text")) return;
  // Code, name and barcode, each trimmed; a line without code starts with a blank.
  std::string text;
  const auto part = [&DataSet](const char* name) -> const db::Field* {
    const db::Field* f = DataSet.FindField(name);
    return f && !f->IsNull() ? f : nullptr;
  };
  if (const db::Field* code = part("CODE1")) text = rtl::Trim(code->AsString());
  if (const db::Field* name = part("TEXT")) text += " " + rtl::Trim(name->AsString());
  if (const db::Field* barcode = part("BARCODE")) text += " " + rtl::Trim(barcode->AsString());
  SetCell(DataSet, "html_Text", text);
}

void TUniMainModule::ItemsSearch_InvCalcFields(db::DataSet& DataSet) {
  NumberCell(DataSet, "html_saleprice", "SALEPRICE", PatternPrice);
  NumberCell(DataSet, "html_quantity", "QUANTITY", PatternQuantity);
  const db::Field& colour = DataSet.FieldByName("IDCOLOR");
  const bool named = !colour.IsNull() && colour.AsInteger() >= 0 && colour.AsInteger() <= 5;
  DataSet.FieldByName("html_idcolor")
      .SetAsHtml(named ? rtl::SafeHtml::Markup(kItemColours[colour.AsInteger()]) : rtl::SafeHtml());
  // Values as they are, not trimmed: a row without code starts with a blank.
  std::string text;
  if (const db::Field& code = DataSet.FieldByName("CODE1"); !code.IsNull()) text = code.AsString();
  if (const db::Field& name = DataSet.FieldByName("TEXT"); !name.IsNull()) text += " " + name.AsString();
  if (const db::Field& barcode = DataSet.FieldByName("BARCODE"); !barcode.IsNull()) text += " " + barcode.AsString();
  SetCell(DataSet, "html_text", text);
}
