/*
 * Builds the main menu and decides which screens a signed-in user may open from it. The
 * constructor creates the panels and buttons once; UnimFormShow sets the captions and picks the
 * panels of the configured edition whenever the form is shown. The two restaurant buttons pass
 * through RestaurantEntryAllowed, which wants a right and a usable shift, while the document
 * buttons pass through OpenDocumentList, which wants only a right. Handlers prepare a page's data
 * before they call ShowPage.
 */
#include "appcore/Mainm.h"

#include "appcore/DataSetHelpers.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Registry.h"
#include "restaurant/UmdlBills.h"
#include "restaurant/UmdlTables.h"
#include "stockdocs/DocType.h"
#include "stockdocs/UmdlDocList.h"
#include "stockdocs/UmdlPriceChecker.h"

namespace {
webui::RegisterForm<TMainmForm> mainFormRegistration;
}  // namespace

TMainmForm* MainmForm() { return webui::GetFormInstance<TMainmForm>(); }

// Panels come before buttons, since AddButton creates each button inside the panel it is given.
// The message callback finds the form through MainmForm() when it runs, so it stores no form
// pointer of its own.
TMainmForm::TMainmForm() {
  SetName("MainmForm");
  // Closing the home screen signs the waiter out (UnimFormClose).
  OnClose = [this](webui::Form& sender, webui::CloseAction& action) { UnimFormClose(sender, action); };
  // The rights check shows its access-denied message through this form.
  UniMainModule()->ShowMainMenuMessage = [](const std::string& text) { MainmForm()->ShowMessage(text); };
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnCreate = [this](webui::Control& sender) { UnimFormCreate(sender); };

  UnimContainerPanel1 = AddPanel("UnimContainerPanel1", 270, webui::BoxLayout::VBox);
  UnimContainerPanel2 = AddPanel("UnimContainerPanel2", 144, webui::BoxLayout::HBox);
  UnimContainerPanel3 = AddPanel("UnimContainerPanel3", 144, webui::BoxLayout::HBox);
  UnimContainerPanel4 = AddPanel("UnimContainerPanel4", 144, webui::BoxLayout::HBox);

  // Flex weights are equal within each panel, so neighbours get even shares whether the weight is
  // 1, 2 or 3.
  UnimBitBtn1 = AddButton(UnimContainerPanel1, "UnimBitBtn1", "restaurant", 1, &TMainmForm::UnimBitBtn1Click);
  UnimBitBtn3 = AddButton(UnimContainerPanel1, "UnimBitBtn3", "receipt", 1, &TMainmForm::UnimBitBtn3Click);
  InvList = AddButton(UnimContainerPanel2, "InvList", "clipboard", 2, &TMainmForm::InvListClick);
  Inv01List = AddButton(UnimContainerPanel2, "Inv01List", "download", 2, &TMainmForm::Inv01ListClick);
  UnimBitBtn2 = AddButton(UnimContainerPanel3, "UnimBitBtn2", "swap-horizontal", 3, &TMainmForm::UnimBitBtn2Click);
  UnimBitBtn4 = AddButton(UnimContainerPanel3, "UnimBitBtn4", "trash", 3, &TMainmForm::UnimBitBtn4Click);
  UnimBitBtn5 = AddButton(UnimContainerPanel4, "UnimBitBtn5", "pricetag", 3, &TMainmForm::UnimBitBtn5Click);
}

// The waiter signs out: on a shared tablet the next one must not work under
// his name. The session ends with its bill lock, and the tab starts a new
// session on the sign-in screen.
void TMainmForm::UnimFormClose(webui::Form&, webui::CloseAction&) {
  TUniMainModule& module = *UniMainModule();
  module.LockRecord(TUniMainModule::CurrentBillKey, true);
  module.Restart();
}

webui::ContainerPanel* TMainmForm::AddPanel(const char* name, int height, webui::BoxLayout layout) {
  auto* panel = AddNamed<webui::ContainerPanel>(name);
  panel->SetAlign(webui::Align::Top);
  panel->SetHeight(height);
  panel->SetMargins(4);
  panel->SetLayout(layout);
  return panel;
}

// Taking the handler as a member pointer lets one helper wire every button: the lambda keeps it
// together with this and calls it on the form. The icon name is only the file's stem: "receipt"
// becomes "/unim/icons/receipt.svg".
webui::Button* TMainmForm::AddButton(webui::ContainerPanel* panel, const char* name, const char* icon, int flex,
                                     void (TMainmForm::*handler)(webui::Control&)) {
  auto* button = panel->AddNamed<webui::Button>(name);
  button->SetAlign(webui::Align::Client);
  button->SetImage(std::string("/unim/icons/") + icon + ".svg");
  button->SetIconAlign(webui::IconAlign::Top);
  button->SetCls("custom64Glyph");
  button->SetFlex(flex);
  button->SetMargins(4);
  button->OnClick = [this, handler](webui::Control& sender) { (this->*handler)(sender); };
  return button;
}

// The webui:: qualifier is needed: without it the name would resolve to this method, which would
// then call itself without end.
void TMainmForm::ShowMessage(const std::string& text) { webui::ShowMessage(text); }

void TMainmForm::UnimFormCreate(webui::Control&) {}

void TMainmForm::UnimFormShow(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  // The user name is read only while its dataset is open; otherwise the title is left empty.
  SetCaption(module.xf_UserName.Active() ? module.xf_UserName.FieldByName("TEXT").AsString() : std::string());

  UnimBitBtn1->SetCaption(GetLangText("tables"));
  UnimBitBtn3->SetCaption(GetLangText("openbills"));
  InvList->SetCaption(GetLangText("inventory"));
  Inv01List->SetCaption(GetLangText("invoice01"));
  UnimBitBtn2->SetCaption(GetLangText("invoice05"));
  UnimBitBtn4->SetCaption(GetLangText("invoice04"));
  UnimBitBtn5->SetCaption(GetLangText("pricecheck"));

  // The edition comes from the language texts, under the key "apptype". The comparison is exact,
  // so a value other than these two hides all four panels.
  const std::string edition = GetLangText("apptype");
  UnimContainerPanel1->SetVisible(edition == "velmora");
  for (webui::ContainerPanel* panel : {UnimContainerPanel2, UnimContainerPanel3, UnimContainerPanel4})
    panel->SetVisible(edition == "lumbo");
}

// Checks the right first and asks for the shift state only if the right is there. Code 0 alone
// lets the waiter in.
bool TMainmForm::RestaurantEntryAllowed() {
  TUniMainModule& module = *UniMainModule();
  if (!module.checkWRights(kSaleRight, true)) return false;
  const db::Variant state = module.CheckCashJornal("IDCLOSE");
  // A null state becomes -1 and so shares the error message with a real -1.
  const std::int64_t code = db::IsNull(state) ? -1 : db::ToInt64(state);
  switch (code) {
    case 0:
      return true;
    case -1:
      webui::ShowMessage("Error");
      break;
    case 1:
      webui::ShowMessage(GetLangText("opensaleshiftistoolong"));
      break;
    case 2:
      webui::ShowMessage(GetLangText("opensaleshiftnotfound"));
      break;
    // An unknown code, such as 3, refuses entry without a message.
    default:
      break;
  }
  return false;
}

void TMainmForm::UnimBitBtn1Click(webui::Control&) {
  if (!RestaurantEntryAllowed()) return;
  mdlTables()->UpdateTables();
  mdlTables()->ShowPage();
}

// Fills the ActiveBills query in steps: shift key, language, owner filter, then the reopen that
// runs it with these values.
void TMainmForm::UnimBitBtn3Click(webui::Control&) {
  if (!RestaurantEntryAllowed()) return;
  TUniMainModule& module = *UniMainModule();
  module.ActiveBills.ParamByName("IDKey").SetValue(module.xc_cashjornal.FieldByName("IDKEY").Value());
  module.ActiveBills.ParamByName("IDLang").SetAsInteger(module.POSSetting->CurrentLang);
  // The waiter name travels as a parameter, never as statement text.
  if (module.checkWRights(kNotOwnerTableRight, false)) {
    // Both branches set FILTER1, because ActiveBills belongs to the module and would otherwise
    // keep the text of an earlier click.
    module.ActiveBills.SetMacro("FILTER1", "");
  } else {
    // This text brings :OWNERNAME into the statement, so the macro is set before the parameter
    // gets its value.
    module.ActiveBills.SetMacro("FILTER1", " and inv.USERNAME = :OWNERNAME");
    module.ActiveBills.ParamByName("OWNERNAME").SetValue(module.xf_UserName.FieldByName("TEXT").Value());
  }
  ReopenDataSetList({&module.ActiveBills});
  mdlBills()->SetCaption(GetLangText("openbills"));
  mdlBills()->ShowPage();
}

// All document buttons share one list page, so its type must be set on each click before the page
// is shown.
void TMainmForm::OpenDocumentList(const std::string& rightKey, int docType) {
  if (!UniMainModule()->checkWRights(rightKey, true)) return;
  mdlDocList()->SetDocType(docType);
  mdlDocList()->ShowPage();
}

void TMainmForm::InvListClick(webui::Control&) { OpenDocumentList("lmbresource.lmb_invoiceinv", dtInventory); }
void TMainmForm::Inv01ListClick(webui::Control&) { OpenDocumentList("lmbresource.lmb_invoice01", dtReceipt); }
void TMainmForm::UnimBitBtn2Click(webui::Control&) { OpenDocumentList("lmbresource.lmb_invoice05", dtTransfer); }
void TMainmForm::UnimBitBtn4Click(webui::Control&) { OpenDocumentList("lmbresource.lmb_invoice04", dtWriteOff); }

void TMainmForm::UnimBitBtn5Click(webui::Control&) {
  mdlPriceChecker()->UpdateThisForm();
  mdlPriceChecker()->ShowPage();
}
