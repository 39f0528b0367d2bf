#include "platform/rtl/Text.h"
#include "cardterminal/UfrmPrivat.h"

#include <chrono>
#include <thread>

#include "appcore/BillStates.h"
#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "appcore/UserErrors.h"
#include "cardterminal/Privat.h"
#include "cardterminal/PosAnswer.h"
#include "cardterminal/PurchaseJournal.h"
#include "platform/db/DataSet.h"
#include "platform/net/TcpClient.h"
#include "platform/rtl/Decimal.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/webui/DbDataAdapter.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Session.h"

namespace {

const char* const kPleaseWait = "Зачекайте будь ласка...";
const char* const kPayFirstTerminalFirst = "Для проведення другої оплати слід провести першу";
// Long enough for the waiter to read each step of the terminal.
const auto kProgressPause = std::chrono::milliseconds(1000);
// Below this height the terminals' panels, the stop button, the status line
// and the close bar leave the log less than two lines when stacked.
const int kLogBesideBelowHeight = 600;
// The terminals' share of the width when the log stands beside them.
const int kPanelsPercentBeside = 60;

db::DataSet& Header() { return UniMainModule()->Doctitle; }

bool Browsing() { return Header().State() == db::DataSetState::Browse; }

// 0 means "not paid yet"; an empty value does not.
bool IsZero(const db::Field& field) { return !field.IsNull() && field.AsDecimal().IsZero(); }

// "1 234.50": two decimals with the program's own separators.
std::string AmountText(double amount) {
  const rtl::FormatSettings& settings = rtl::ProcessFormatSettings();
  return rtl::FormatNumber("#,##0.00", amount, {settings.DecimalSeparator, settings.ThousandSeparator});
}

std::string ConfirmText(double amount) { return "Провести платіж на суму " + AmountText(amount) + "?"; }

long long BillKey() { return Header().FieldByName("IDKEY").AsInt64(); }

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  const auto at = text.find(what);
  return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

std::string UnfinishedText(const cardterminal::JournalPurchase& purchase) {
  std::string text = GetLangText("cardpurchaseunknown");
  text = Replaced(text, "{amount}", purchase.amount);
  text = Replaced(text, "{terminal}", std::to_string(purchase.terminal));
  return Replaced(text, "{time}", purchase.time);
}

// A purchase of this bill whose end nobody saw may have taken the money: the
// waiter checks the terminal's receipts before the guest is charged again,
// and his yes closes that purchase for good.
bool EarlierPurchasesChecked() {
  cardterminal::PurchaseJournal& journal = cardterminal::CardPurchaseJournal();
  for (const cardterminal::JournalPurchase& purchase : journal.Unfinished(BillKey())) {
    if (webui::MessageDlg(UnfinishedText(purchase), webui::MsgType::Confirmation, webui::mbYesNo) != webui::mrYes) {
      return false;
    }
    journal.NoteEnd(purchase.id, "checked");
  }
  return true;
}

// The result text of a terminal as far as the header's field holds it: a
// terminal's overlong answer must not make the post fail and lose the
// record of a payment that has been made. Cut at a character boundary.
std::string FitField(const db::Field& field, std::string text) {
  const auto size = static_cast<std::size_t>(field.Size());
  if (size == 0) return text;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (characters++ == size) {
      text.resize(i);
      break;
    }
  }
  return text;
}

}  // namespace

TfrmPrivat* frmPrivat() { return webui::GetFormInstance<TfrmPrivat>(); }

TfrmPrivat::TfrmPrivat() {
  SetName("frmPrivat");
  OnCreate = [this](webui::Control& sender) { UnimFormCreate(sender); };
  OnShow = [this](webui::Control& sender) { UnimFormShow(sender); };
  OnResize = [this](webui::Form&, int width, int height) { PlaceLog(width, height); };
  // The bill's payment must not be closed under a running purchase.
  OnClose = [this](webui::Form&, webui::CloseAction& action) {
    if (purchasing_) action = webui::CloseAction::None;
  };

  // The terminals side by side, the log below them, or beside them on a
  // screen too short for both (PlaceLog).
  BankPanels = AddNamed<webui::ContainerPanel>("BankPanels");
  BankPanels->SetAlign(webui::Align::Top);
  BankPanels->SetLayout(webui::BoxLayout::HBox);
  BankP1 = AddTerminal(1, CalcPay1, UnimDBNumberEdit1, UnimBitBtn1);
  BankP2 = AddTerminal(2, CalcPay2, UnimDBNumberEdit2, UnimBitBtn2);
  UnimBitBtn1->OnClick = [this](webui::Control& sender) { UnimBitBtn1Click(sender); };
  UnimBitBtn2->OnClick = [this](webui::Control& sender) { UnimBitBtn2Click(sender); };

  UnimContainerPanel1 = AddNamed<webui::ContainerPanel>("UnimContainerPanel1");
  UnimContainerPanel1->SetAlign(webui::Align::Bottom);
  UnimContainerPanel1->SetLayout(webui::BoxLayout::HBox);
  UnimContainerPanel1->SetHeight(50);
  UnimBitBtn3 = UnimContainerPanel1->AddNamed<webui::Button>("UnimBitBtn3");
  UnimBitBtn3->SetVisible(false);
  UnimBitBtn3->SetModalResult(webui::mrOk);
  UnimBitBtn4 = UnimContainerPanel1->AddNamed<webui::Button>("UnimBitBtn4");
  UnimBitBtn4->SetModalResult(webui::mrCancel);
  UnimBitBtn4->SetIconCls("close");
  UnimBitBtn4->OnClick = [this](webui::Control& sender) { UnimBitBtn4Click(sender); };
  for (webui::Button* button : {UnimBitBtn3, UnimBitBtn4}) {
    button->SetFlex(1);
    button->SetMargins(4);
  }

  LogPanel = AddNamed<webui::Panel>("LogPanel");
  LogPanel->SetAlign(webui::Align::Client);
  UnimBitBtn5 = LogPanel->AddNamed<webui::Button>("UnimBitBtn5");
  UnimBitBtn5->SetAlign(webui::Align::Top);
  UnimBitBtn5->SetUI("decline");
  UnimBitBtn5->SetMargins(4);
  UnimBitBtn5->SetVisible(false);
  UnimBitBtn5->OnClick = [this](webui::Control& sender) { UnimBitBtn5Click(sender); };
  TitleLabel = LogPanel->AddNamed<webui::Label>("TitleLabel");
  TitleLabel->SetAlign(webui::Align::Top);
  TitleLabel->SetHeight(24);
  TitleLabel->SetTextAlign(webui::TextAlign::Center);
  TitleLabel->SetFont(webui::Font{.name = {}, .size = 0, .bold = true, .italic = false, .color = {}});
  TitleMemo = LogPanel->AddNamed<webui::Memo>("TitleMemo");
  TitleMemo->SetAlign(webui::Align::Client);
  TitleMemo->SetReadOnly(true);
}

TfrmPrivat::~TfrmPrivat() {
  // A purchase ended by an error of the network leaves the client's events
  // pointing here; they must not outlive the screen.
  if (Hooked()) HookClient(false);
}

webui::FieldSet* TfrmPrivat::AddTerminal(int number, webui::NumberEdit*& toPay, webui::DBNumberEdit*& paid,
                                         webui::Button*& pay) {
  const std::string n = std::to_string(number);
  auto* panel = BankPanels->AddNamed<webui::FieldSet>("BankP" + n);
  panel->SetFlex(1);
  panel->SetMargins(webui::Margins{4, 4, 4, 0});
  toPay = panel->AddNamed<webui::NumberEdit>("CalcPay" + n);
  toPay->SetReadOnly(true);
  paid = panel->AddNamed<webui::DBNumberEdit>("UnimDBNumberEdit" + n);
  paid->SetDataSource(webui::AdapterFor(UniMainModule()->dsDoctitle), "BANKAMOUNT" + n);
  pay = panel->AddNamed<webui::Button>("UnimBitBtn" + n);
  pay->SetUI("action");
  pay->SetMargins(4);
  for (webui::Control* c : std::initializer_list<webui::Control*>{toPay, paid, pay}) c->SetAlign(webui::Align::Top);
  for (webui::NumberEdit* edit : {toPay, static_cast<webui::NumberEdit*>(paid)})
    edit->SetLabelAlign(webui::LabelAlign::Top);
  return panel;
}

// On a phone held sideways the terminals' panels take nearly all the height:
// there the log stands to their right, so its lines can be read.
void TfrmPrivat::PlaceLog(int width, int height) {
  const bool beside = width > height && height < kLogBesideBelowHeight;
  BankPanels->SetAlign(beside ? webui::Align::Left : webui::Align::Top);
  BankPanels->SetWidth(width * kPanelsPercentBeside / 100);
}

void TfrmPrivat::UnimFormCreate(webui::Control&) {
  for (webui::NumberEdit* edit : {CalcPay1, static_cast<webui::NumberEdit*>(UnimDBNumberEdit1), CalcPay2,
                                  static_cast<webui::NumberEdit*>(UnimDBNumberEdit2)}) {
    edit->SetDecimals(2);
    edit->SetInputMode("decimal");
  }
}

void TfrmPrivat::UnimFormShow(webui::Control&) {
  SetCaption("Privat 24");
  BankP1->SetTitle(GetLangText("Pay3") + " 1");
  CalcPay1->SetFieldLabel(GetLangText("Pay1"));
  UnimDBNumberEdit1->SetFieldLabel(GetLangText("Pay2"));
  UnimBitBtn1->SetCaption(GetLangText("Pay3"));
  BankP2->SetTitle(GetLangText("Pay3") + " 2");
  CalcPay2->SetFieldLabel(GetLangText("Pay1"));
  UnimDBNumberEdit2->SetFieldLabel(GetLangText("Pay2"));
  UnimBitBtn2->SetCaption(GetLangText("Pay3"));
  UnimBitBtn3->SetCaption(GetLangText("save"));
  UnimBitBtn4->SetCaption(GetLangText("cancel"));
  LogPanel->SetVisible(true);
  UnimBitBtn5->SetVisible(false);
  UnimBitBtn5->SetCaption(GetLangText("notsave"));
  TitleMemo->Clear();
  TitleLabel->SetCaption("");
}

void TfrmPrivat::UnimBitBtn1Click(webui::Control&) {
  Pay(Terminal{1, CalcPay1, "BANKAMOUNT1", "BANKTEXT1"}, UniMainModule()->POSSetting->Marchant1);
}

void TfrmPrivat::UnimBitBtn2Click(webui::Control&) {
  if (purchasing_) return;
  if (IsZero(Header().FieldByName("BANKAMOUNT1")) && CalcPay1->Value() > 0) {
    webui::ShowMessage(kPayFirstTerminalFirst);
    return;
  }
  Pay(Terminal{2, CalcPay2, "BANKAMOUNT2", "BANKTEXT2"}, UniMainModule()->POSSetting->Marchant2);
}

void TfrmPrivat::Pay(const Terminal& terminal, int merchant) {
  // While the purchase waits, the session's next events run nested: a
  // second tap on a pay button must not start another purchase on the same
  // client, nor the screen close under it.
  if (purchasing_) return;
  purchasing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{purchasing_};

  TUniMainModule& module = *UniMainModule();
  const double amount = terminal.toPay->Value();
  if (amount > 0 && IsZero(Header().FieldByName(terminal.paidField)) && EarlierPurchasesChecked() &&
      webui::MessageDlg(ConfirmText(amount), webui::MsgType::Confirmation, webui::mbYesNo) == webui::mrYes) {
    PosProgressEvent(0, 0, "", "");
    std::string result;
    std::string noted;
    if (Purchase(module, terminal.number, merchant, amount, result, noted)) {
      if (Browsing()) Header().Edit();
      db::Field& text = Header().FieldByName(terminal.textField);
      text.SetAsString(FitField(text, result));
      Header().FieldByName(terminal.paidField).SetAsDecimal(rtl::Decimal::FromDouble(amount, 2));
      if (!Browsing()) Header().Post();
      // Only now is the money in the bill: a failed post leaves the purchase
      // open, and the next payment asks the waiter to check the terminal.
      if (!noted.empty()) cardterminal::CardPurchaseJournal().NoteEnd(noted, "paid");
      UnimBitBtn5->Hide();
      HookClient(false);
      if (module.PrivatBank->LastPurchaseEnd() == TPrivat::PurchaseEnd::PaidAfterStop) {
        TitleMemo->InsertLine(GetLangText("cardpaidafterstop"));
        webui::ShowMessage(GetLangText("cardpaidafterstop"));
      }
    }
  }
  PosProgressEvent(2, 0, "", "");
}

// Every purchase request is noted in the journal before it leaves; a
// purchase the terminal refused, or that never went out, is closed there at
// once; a paid one once the bill holds it (Pay); one without a known end
// stays open.
bool TfrmPrivat::Purchase(TUniMainModule& module, int number, int merchant, double amount, std::string& result,
                          std::string& noted) {
  TPrivat& bank = *module.PrivatBank;
  cardterminal::PurchaseJournal& journal = cardterminal::CardPurchaseJournal();
  const long long bill = BillKey();
  bank.OnPurchaseRequest = [&] {
    try {
      noted = journal.NoteStart(bill, number, AmountText(amount));
    } catch (const std::runtime_error& e) {
      throw UserError("cardjournalfailed", std::string("Card purchase journal: ") + e.what());
    }
  };
  struct Unhook {
    TPrivat& bank;
    ~Unhook() { bank.OnPurchaseRequest = nullptr; }
  } unhook{bank};
  try {
    const bool paid = bank._PosPurchas(number, merchant, 0, amount, result);
    if (!noted.empty() && bank.LastPurchaseEnd() == TPrivat::PurchaseEnd::Refused) journal.NoteEnd(noted, "refused");
    return paid;
  } catch (const net::NetError& e) {
    // The terminal dropped the connection in the middle of the exchange: the
    // waiter reads that in the session's language, the log keeps the detail,
    // and the purchase ends like any failed one.
    const UserError failure("terminalconnectionfailed", "Card terminal " + std::to_string(number) + ": " + e.what());
    PosErrorEvent("Connection", UserErrorText(failure), true);
    return false;
  } catch (const UserError& e) {
    PosErrorEvent("Purchase", UserErrorText(e), true);
    return false;
  }
}

void TfrmPrivat::UnimBitBtn4Click(webui::Control&) {
  if (purchasing_) return;
  if (!Browsing()) Header().Post();
  if (IsZero(Header().FieldByName("BANKAMOUNT1")) && IsZero(Header().FieldByName("BANKAMOUNT2"))) {
    Header().Edit();
    Header().FieldByName("AMOUNTBACK").SetAsInteger(0);
    Header().FieldByName("IDPARAM").SetAsInteger(bill::Cash);
    Header().Post();
  }
}

void TfrmPrivat::UnimBitBtn5Click(webui::Control&) { UniMainModule()->PrivatBank->WhileWork = false; }

void TfrmPrivat::PosProgressEvent(int Idx, int, const std::string& Title, const std::string& Mess) {
  if (Idx == 0) {
    TitleMemo->Clear();
    TitleLabel->SetCaption("");
    UnimBitBtn5->Show();
    HookClient(true);
    TitleMemo->InsertLine(kPleaseWait);
  } else if (Idx == 1) {
    if (!rtl::IsBlank(Mess)) TitleMemo->InsertLine(Mess);
    UnimBitBtn5->Show();
    webui::ProcessPendingMessages();  // a tap on stop is handled now
  } else if (Idx == 2) {
    UnimBitBtn5->Hide();
    HookClient(false);
  }
  TitleLabel->SetCaption(Title);
  webui::PushChanges();
  std::this_thread::sleep_for(kProgressPause);
}

void TfrmPrivat::PosErrorEvent(const std::string& ErrTitle, const std::string& ErrMess, bool ErrShow) {
  if (!ErrShow) return;
  if (!rtl::IsBlank(ErrMess)) {
    TitleMemo->InsertLine(ErrTitle + " " + ErrMess);
  } else if (!rtl::IsBlank(ErrTitle)) {
    TitleMemo->InsertLine(ErrTitle);
  }
  UnimBitBtn5->Hide();
  // The box may outlive the screen, so its callback holds no pointer to it.
  webui::ShowMessage(ErrMess, &TfrmPrivat::PosMessageClosed);
  webui::PushChanges();
}

void TfrmPrivat::PosMessageClosed() {}

bool TfrmPrivat::Hooked() const {
  const TUniMainModule* module = UniMainModule();
  return module && module->PrivatBank && (module->PrivatBank->OnError || module->PrivatBank->OnProgress);
}

void TfrmPrivat::HookClient(bool on) {
  TPrivat& bank = *UniMainModule()->PrivatBank;
  if (!on) {
    bank.OnError = nullptr;
    bank.OnProgress = nullptr;
    return;
  }
  bank.OnError = [this](const std::string& title, const std::string& text, bool show) {
    PosErrorEvent(title, text, show);
  };
  bank.OnProgress = [this](int index, int maximum, const std::string& title, const std::string& text) {
    PosProgressEvent(index, maximum, title, text);
  };
}
