/*
 * Edits or cancels one line of a bill, the current record of DocInside. When the form is shown,
 * the user's rights together with the print states of line and bill decide which edits are
 * writable. Saving posts the line, commits it and refreshes the header. Deleting checks the rights
 * again, asks for a reason and commits the cancellation; for a line already sent to the kitchen a
 * ticket is then printed and marked. Both work on the shared data module, so the right line must
 * be current before the form opens.
 */
#include "restaurant/UUnimBillrow.h"

#include <exception>
#include <string>

#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/rtl/Log.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Session.h"
#include "restaurant/ServiceRules.h"
#include "platform/rtl/Text.h"

namespace {

constexpr const char* kRightPrefix = "lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_";
constexpr std::size_t kReasonLetters = 50;  // DEALERSHIP03.XF_REASON

bool HasRight(const char* name, bool showMessage) {
  return UniMainModule()->checkWRights(std::string(kRightPrefix) + name, showMessage);
}

bool IsOne(const db::Field& f) { return !f.IsNull() && f.AsInteger() == 1; }
// An empty field counts as not zero here, while IsOne takes it as not one. A bill whose XF_PRINT1
// is null therefore needs the same extra right as a printed one.
bool NotZero(const db::Field& f) { return f.IsNull() || f.AsInteger() != 0; }

bool Editing(const db::DataSet& ds) {
  return ds.State() == db::DataSetState::Edit || ds.State() == db::DataSetState::Insert;
}

// The cancelled line's kitchen ticket is out: a short transaction of its own,
// whose failure is logged and does not stop the cancellation.
void MarkTicketPrinted(const db::Variant& key) {
  TUniMainModule& module = *UniMainModule();
  db::Transaction tr;
  tr.SetDatabase(&module.webdatabase);
  tr.UseReadCommittedPreset();
  try {
    db::TransactionScope unit(tr);
    db::Query query(&module.webdatabase, &tr);
    // The condition on xf_print lets the mark go only from 1 to 2, so a second call for the same
    // line changes nothing.
    query.SetSQL("update DEALERSHIP03 set xf_print = 2 where idkey = :idkey and xf_print = 1");
    query.ParamByName("idkey").SetValue(key);
    query.ExecQuery();
    unit.Commit();
  } catch (const std::exception& e) {
    // The error ends here because the cancellation is already committed when this runs; a missing
    // mark must not make it look failed.
    rtl::WriteLog(std::string("Cancel line ") + e.what());
  }
  if (module.TrWrite.Active()) module.TrWrite.Commit();
}

}  // namespace

TUnimBillrow* UnimBillrow() { return webui::GetFormInstance<TUnimBillrow>(); }

TUnimBillrow::TUnimBillrow() {
  SetName("UnimBillrow");
  SetClientSize(320, 480);
  SetCloseButtonVisible(false);
  OnCreate = [this](webui::Control& sender) { UnimFormCreate(sender); };
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnReady = [this](webui::Control& sender) { UnimFormReady(sender); };
  webui::DataAdapter* lines = webui::AdapterFor(UniMainModule()->dsDocInside);

  UnimFieldSet1 = AddNamed<webui::FieldSet>("UnimFieldSet1");
  UnimFieldSet1->SetAlign(webui::Align::Top);
  UnimFieldSet1->SetTitle("New bill Row");
  UnimDBEdit2 = UnimFieldSet1->AddNamed<webui::DBEdit>("UnimDBEdit2");
  UnimDBEdit2->SetDataSource(lines, "TEXT");
  UnimDBEdit2->SetReadOnly(true);
  UnimDBNumberEdit1 = UnimFieldSet1->AddNamed<webui::DBNumberEdit>("UnimDBNumberEdit1");
  UnimDBNumberEdit1->SetDataSource(lines, "SALEPRICEEXPECT");
  UnimDBNumberEdit1->SetReadOnly(true);
  UnimDBNumberEdit2 = UnimFieldSet1->AddNamed<webui::DBNumberEdit>("UnimDBNumberEdit2");
  UnimDBNumberEdit2->SetDataSource(lines, "QUANTITYFACTOR");
  UnimDBNumberEdit2->SetInputMode("decimal");
  UnimDBMemo1 = UnimFieldSet1->AddNamed<webui::DBMemo>("UnimDBMemo1");
  UnimDBMemo1->SetDataSource(lines, "XF_DESCRIPTIOM");
  UnimDBMemo1->SetMaxLength(50);
  for (webui::Control* c :
       std::initializer_list<webui::Control*>{UnimDBEdit2, UnimDBNumberEdit1, UnimDBNumberEdit2, UnimDBMemo1})
    c->SetAlign(webui::Align::Top);

  UnimContainerPanel1 = AddNamed<webui::ContainerPanel>("UnimContainerPanel1");
  UnimContainerPanel1->SetAlign(webui::Align::Top);
  UnimContainerPanel1->SetLayout(webui::BoxLayout::HBox);
  const auto button = [this](const char* name, const char* style) {
    auto* b = UnimContainerPanel1->AddNamed<webui::Button>(name);
    b->SetUI(style);
    b->SetFlex(1);
    return b;
  };
  UnimBitBtn3 = button("UnimBitBtn3", "decline");
  UnimBitBtn1 = button("UnimBitBtn1", "action");
  UnimBitBtn2 = button("UnimBitBtn2", "normal");
  // Only this button has a fixed modal result. The other two set mrOk in their handlers after the
  // work is done, so a refused or failed action leaves the form open.
  UnimBitBtn2->SetModalResult(webui::mrCancel);
  UnimBitBtn1->OnClick = [this](webui::Control& sender) { UnimBitBtn1Click(sender); };
  UnimBitBtn2->OnClick = [this](webui::Control& sender) { UnimBitBtn2Click(sender); };
  UnimBitBtn3->OnClick = [this](webui::Control& sender) { UnimBitBtn3Click(sender); };
}

void TUnimBillrow::UnimFormCreate(webui::Control&) {
  // iOS keyboards offer no decimal point for "any" input.
  if (!UniMainModule()->isapply()) UnimDBNumberEdit2->SetDecimals(6);
}

void TUnimBillrow::UnimFormShow(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& header = module.Doctitle;
  db::DataSet& line = module.DocInside;
  // Without an open header the caption has no number or table name, and the bill counts as not
  // pre-billed below.
  const bool hasHeader = header.Active() && !header.IsEmpty();
  SetCaption("№ " + (hasHeader ? header.FieldByName("idno").AsString() : std::string()) + " " +
             (hasHeader ? header.FieldByName("tablename").AsString() : std::string()));

  UnimFieldSet1->SetTitle(GetLangText("editrow"));
  UnimDBEdit2->SetFieldLabel(GetLangText("text"));
  UnimDBNumberEdit1->SetFieldLabel(GetLangText("saleprice"));
  UnimDBNumberEdit2->SetFieldLabel(GetLangText("qt"));
  UnimBitBtn3->SetCaption(GetLangText("deleterow"));
  UnimBitBtn1->SetCaption(GetLangText("save"));
  UnimBitBtn2->SetCaption(GetLangText("cancel"));

  const bool sent = line.Active() && IsOne(line.FieldByName("xf_print"));
  const bool preBilled = hasHeader && NotZero(header.FieldByName("XF_PRINT1"));
  // The rights add up: the quantity of a sent line on a pre-billed bill needs edititem,
  // editprinted and EDITAFTERPRINTINVOICE. They are asked without a message, since a missing one
  // just makes the edit read-only.
  bool quantity = HasRight("edititem", false);
  if (quantity && sent) quantity = HasRight("editprinted", false);
  if (quantity && preBilled) quantity = HasRight("EDITAFTERPRINTINVOICE", false);
  UnimDBNumberEdit2->SetReadOnly(!quantity);

  // For a sent line the note does not depend on edititem: a user with editprinted alone may change
  // the note but not the quantity. For an unsent line the note follows the quantity.
  bool note = sent ? HasRight("editprinted", false) : quantity;
  if (note && preBilled) note = HasRight("EDITAFTERPRINTINVOICE", false);
  UnimDBMemo1->SetReadOnly(!note);
}

void TUnimBillrow::UnimFormReady(webui::Control&) {
  // With the delete button hidden, the quantity is selected and focused so that the first key
  // typed replaces it. This class does not change the button's visibility itself.
  if (UnimBitBtn3->Visible()) return;
  UnimDBNumberEdit2->SelectAll();
  UnimDBNumberEdit2->SetFocus();
}

void TUnimBillrow::UnimBitBtn1Click(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& line = module.DocInside;
  const db::Field& quantity = line.FieldByName("QUANTITYFACTOR");
  // A missing, zero or negative quantity, or a line without an item, is not posted; the form stays
  // open with the focus on the quantity.
  if (quantity.IsNull() || quantity.AsDecimal() <= 0 || line.FieldByName("IDCOMMODITY").IsNull()) {
    UnimDBNumberEdit2->SetFocus();
    return;
  }
  if (!Editing(line)) return;
  try {
    line.Post();
    // The commit comes before the refresh, so that the header is read again with the line already
    // stored.
    if (line.UpdateTransaction() && line.UpdateTransaction()->Active()) line.UpdateTransaction()->Commit();
    module.Doctitle.Refresh();
    // Set last, so an exception from the post, the commit or the refresh skips it: the user is
    // told of the error and the form stays open.
    SetModalResult(webui::mrOk);
  } catch (const std::exception& e) {
    module.TellWriteError(e);
  }
}

void TUnimBillrow::UnimBitBtn2Click(webui::Control&) {
  db::DataSet& line = UniMainModule()->DocInside;
  // Only the pending edit is dropped; the line itself stays on the bill.
  if (Editing(line)) line.Cancel();
}

void TUnimBillrow::UnimBitBtn3Click(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  db::DataSet& line = module.DocInside;
  if (!line.Active() || line.IsEmpty() || line.FieldByName("idkey").IsNull()) return;
  // Read before the cancellation, because the ticket step at the end needs the state the line had
  // when the button was clicked.
  const bool sent = IsOne(line.FieldByName("xf_print"));
  if (!HasRight("cancelitem", true)) return;
  // A sent line needs this second right as well. Both are asked with the message switched on,
  // unlike the checks that only lock the edits.
  if (sent && !HasRight("cancelprinted", true)) return;
  if (module.Doctitle.Active() && NotZero(module.Doctitle.FieldByName("XF_PRINT1")) &&
      !HasRight("EDITAFTERPRINTINVOICE", false))
    return;

  std::string reason;
  // A reason is required: Cancel or a blank text ends here, before anything is changed.
  if (webui::Prompt(GetLangText("CANCELITEM"), reason, webui::MsgType::Confirmation, webui::mbOKCancel, true) !=
          webui::mrOk ||
      rtl::IsBlank(reason))
    return;

  // The key is copied before the line is cancelled, so that printing and marking do not depend on
  // which record is current afterwards.
  const db::Variant key = line.FieldByName("idkey").Value();
  // The reason loses its quotes and is cut to the column's length: "Guest's wish" is stored as
  // "Guests wish".
  module.CancelBillLine(service::StoredReason(reason, kReasonLetters));
  if (module.TrWrite.Active()) module.TrWrite.Commit();
  if (sent) {
    // The ticket selects the line as cancelled and sent, so it is printed
    // once the cancellation is committed.
    module.ServiceBillPrn(TUniMainModule::sbpCancelledLine, static_cast<int>(db::ToInt64(key)));
    // Marking moves xf_print away from 1, the value that counts as sent, so it has to follow the
    // printing, which selects the line by that state.
    MarkTicketPrinted(key);
  }
  SetModalResult(webui::mrOk);
}
