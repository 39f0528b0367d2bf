/*
 * Binds a grid to the main module's active bills and turns a tap on a row into an open bill on the
 * order screen. One column table feeds the constructor, the titles and the widths, so the three
 * agree by position. Showing the form sets titles and widths; a resize sets the widths alone.
 */
#include "restaurant/UmdlBills.h"

#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Session.h"
#include "restaurant/ServiceRules.h"
#include "restaurant/UmdlSale.h"

namespace {

struct BillColumn {
  const char* field;
  const char* captionKey;
  double share;
};
// The index here is also the grid's column index. The shares add up to 1.00, so a new column has
// to take its width from the others.
constexpr BillColumn kColumns[] = {
    {"TABLENAME", "table", 0.30},
    {"XF_CHAIR", "chiar", 0.20},
    {"html_saleamount", "saleamount", 0.25},
    {"USERNAME", "waitername", 0.25},
};

}  // namespace

TmdlBills* mdlBills() { return webui::GetFormInstance<TmdlBills>(); }

TmdlBills::TmdlBills() {
  SetName("mdlBills");
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnResize = [this](webui::Form& sender, int width, int height) { UnimFormResize(sender, width, height); };

  GridBills = AddNamed<webui::DBGrid>("GridBills");
  GridBills->SetAlign(webui::Align::Client);
  GridBills->SetDataSource(webui::AdapterFor(UniMainModule()->DSActiveBills));
  for (const BillColumn& column : kColumns) GridBills->AddColumn(column.field);
  GridBills->OnClick = [this](webui::Control& sender) { GridBillsClick(sender); };
}

void TmdlBills::FitColumns() {
  const int width = GridBills->Width();
  for (int i = 0; i < GridBills->ColumnCount(); ++i)
    GridBills->Column(i).width = service::ShareOf(width, kColumns[i].share);
  GridBills->ColumnsChanged();
}

void TmdlBills::UnimFormShow(webui::Control&) {
  // Titles are set first, so the ColumnsChanged call at the end of FitColumns covers them too.
  for (int i = 0; i < GridBills->ColumnCount(); ++i) GridBills->Column(i).title = GetLangText(kColumns[i].captionKey);
  FitColumns();
}

void TmdlBills::UnimFormResize(webui::Form&, int, int) { FitColumns(); }

void TmdlBills::GridBillsClick(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& bills = module.ActiveBills;
  // Without a row or a key there is no bill to lock, and the tap does nothing.
  if (!bills.Active() || bills.IsEmpty() || bills.FieldByName("idkey").IsNull()) return;
  const int bill = bills.FieldByName("IDKEY").AsInteger();
  const int table = bills.FieldByName("XF_TABLE").AsInteger();
  const int seat = bills.FieldByName("XF_CHAIR").AsInteger();
  // The lock check runs first, and when it refuses, OpenBill is not tried. A refusal by either
  // ends in the same message.
  if (module.CheckLockBill(bill, table, seat) && mdlSale()->OpenBill(bill, table, seat)) {
    mdlSale()->ShowPage();
  } else {
    webui::ShowMessage("Помилка! Інший користувач редагує дані!");
  }
}
