// Calculated display fields: the HTML cells of the seat, menu, open-bills,
// bill, stock document and item search grids. Values from the database are escaped; only the highlight
// tags of the program stay markup.

#include <exception>
#include <string>

#include "appcore/MainModule.h"
#include "appcore/UserErrors.h"
#include "platform/rtl/Log.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/webui/Control.h"
#include "platform/rtl/Text.h"

namespace {

// Cut to the field's width in characters.
void SetCell(db::DataSet& ds, const char* name, const std::string& text) {
  db::Field& field = ds.FieldByName(name);
  field.SetAsString(field.Size() <= 0 ? text : std::string(rtl::FirstChars(text, field.Size())));
}

std::string Escaped(const db::Field& field) { return rtl::HtmlEscape(field.AsString()); }

// A number with a pattern; throws when the value is empty or no number.
std::string Number(const db::Field& field, const char* pattern) {
  if (field.IsNull()) throw UserError("valuemissing", "empty value for " + field.FieldName());
  return rtl::FormatNumber(pattern, field.AsDecimal());
}

bool NonZero(const db::Field& field) { return !field.IsNull() && !field.AsDecimal().IsZero(); }

}  // namespace

std::string TUniMainModule::RedWrap(const std::string& text) { return RedOpen + text + RedClose; }

void TUniMainModule::ChiarSQLCalcFields(db::DataSet& DataSet) {
  try {
    const std::string text = Escaped(DataSet.FieldByName("TEXT"));
    SetCell(DataSet, "html_text", NonZero(DataSet.FieldByName("IDOPENCHECK")) ? RedWrap(text) : text);
  } catch (const std::exception& e) {
    // A seat that cannot be drawn keeps the cells filled so far.
    rtl::WriteLog("Seat cell " + std::string(e.what()));
  }
}

void TUniMainModule::xf_menuCalcFields(db::DataSet& DataSet) {
  const db::Field& price = DataSet.FieldByName("SALEPRICE");
  const db::Field& onBill = DataSet.FieldByName("QUANTITYBILL");
  const std::string text = Escaped(DataSet.FieldByName("TEXT"));
  if (NonZero(onBill)) {
    SetCell(DataSet, "html_text", RedWrap(text));
    SetCell(DataSet, "html_priceqt",
            price.IsNull() ? "" : RedWrap(Number(price, PatternAmount) + " (" + Number(onBill, PatternAmount) + ")"));
  } else {
    SetCell(DataSet, "html_text", text);
    SetCell(DataSet, "html_priceqt", price.IsNull() ? "" : Number(price, PatternAmount));
  }
}

void TUniMainModule::ActiveBillsCalcFields(db::DataSet& DataSet) {
  const db::Field& amount = DataSet.FieldByName("SALEAMOUNT");
  SetCell(DataSet, "html_saleamount", amount.IsNull() ? "" : Number(amount, PatternAmount));
}

void TUniMainModule::DocInsideCalcFields(db::DataSet& DataSet) {
  try {
    const bool sent = NonZero(DataSet.FieldByName("XF_PRINT"));
    const auto mark = [sent](const std::string& text) { return sent ? RedWrap(text) : text; };
    const db::Field& price = DataSet.FieldByName("SALEPRICEDOC");
    const db::Field& amount = DataSet.FieldByName("SALEAMOUNT");
    // The order of the cells decides which are filled when a value cannot be
    // written: an unsent line fills its amount first, a sent one its price.
    SetCell(DataSet, "html_text", mark(Escaped(DataSet.FieldByName("TEXT"))));
    const auto amountCell = [&] {
      SetCell(DataSet, "Html_amount", amount.IsNull() ? "" : mark(Number(amount, PatternPrice)));
    };
    const auto priceCell = [&] {
      SetCell(DataSet, "html_priceqt",
              price.IsNull() ? ""
                             : mark(Number(price, PatternPrice) + " X " +
                                    Number(DataSet.FieldByName("QUANTITYFACTOR"), PatternQuantity)));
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
const char* const kItemColours[] = {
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
  SetCell(DataSet, "html_Text", rtl::HtmlEscape(text));
}

void TUniMainModule::ItemsSearch_InvCalcFields(db::DataSet& DataSet) {
  NumberCell(DataSet, "html_saleprice", "SALEPRICE", PatternPrice);
  NumberCell(DataSet, "html_quantity", "QUANTITY", PatternQuantity);
  const db::Field& colour = DataSet.FieldByName("IDCOLOR");
  const bool named = !colour.IsNull() && colour.AsInteger() >= 0 && colour.AsInteger() <= 5;
  SetCell(DataSet, "html_idcolor", named ? kItemColours[colour.AsInteger()] : "");
  // Values as they are, not trimmed: a row without code starts with a blank.
  std::string text;
  if (const db::Field& code = DataSet.FieldByName("CODE1"); !code.IsNull()) text = code.AsString();
  if (const db::Field& name = DataSet.FieldByName("TEXT"); !name.IsNull()) text += " " + name.AsString();
  if (const db::Field& barcode = DataSet.FieldByName("BARCODE"); !barcode.IsNull()) text += " " + barcode.AsString();
  SetCell(DataSet, "html_text", rtl::HtmlEscape(text));
}
