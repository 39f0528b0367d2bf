// Calculated display fields: the HTML cells of the seat, menu, open-bills
// and bill grids. Values from the database are escaped; only the highlight
// tags of the program stay markup.

#include <exception>
#include <stdexcept>
#include <string>

#include "appcore/MainModule.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/webui/Control.h"

namespace {

// Cut to the field's width in characters (UTF-8), never inside a character.
std::string CutToWidth(const std::string& text, int width) {
  if (width <= 0) return text;
  int chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == width) return text.substr(0, i);
  }
  return text;
}

void SetCell(db::DataSet& ds, const char* name, const std::string& text) {
  db::Field& field = ds.FieldByName(name);
  field.SetAsString(CutToWidth(text, field.Size()));
}

std::string Escaped(const db::Field& field) { return webui::HtmlEscape(field.AsString()); }

// A number with a pattern; throws when the value is empty or no number.
std::string Number(const db::Field& field, const char* pattern) {
  if (field.IsNull()) throw std::invalid_argument("empty value for " + field.FieldName());
  return rtl::FormatNumber(pattern, field.AsDecimal());
}

bool NonZero(const db::Field& field) { return !field.IsNull() && !field.AsDecimal().IsZero(); }

}  // namespace

std::string TUniMainModule::RedWrap(const std::string& text) { return RedOpen + text + RedClose; }

void TUniMainModule::ChiarSQLCalcFields(db::DataSet& DataSet) {
  try {
    const std::string text = Escaped(DataSet.FieldByName("TEXT"));
    SetCell(DataSet, "html_text", NonZero(DataSet.FieldByName("IDOPENCHECK")) ? RedWrap(text) : text);
  } catch (const std::exception&) {
    // A seat that cannot be drawn keeps the cells filled so far.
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
  } catch (const std::exception&) {
    // A line that cannot be drawn keeps the cells filled so far.
  }
}
