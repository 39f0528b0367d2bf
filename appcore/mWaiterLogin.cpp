/*
 * Builds the sign-in form with two tabs, one for the password and one for language, theme and text
 * size. The constructor creates the controls and ties their events to the methods; the texts and
 * the stored choices are filled in on each show, when the session's language and cookies are at
 * hand. Signing in is left to the main module's LoginCheck, and success closes the form with mrOk.
 * Saving the preferences writes cookies and restarts the session.
 */
#include "appcore/mWaiterLogin.h"

#include <cmath>

#include "appcore/LangText.h"
#include "appcore/MainModule.h"
#include "platform/rtl/IniFile.h"
#include "platform/webui/Dialogs.h"
#include "platform/webui/Registry.h"

namespace {

webui::RegisterForm<TUnimWaiterLogin> loginFormRegistration;

constexpr int kCookieDays = 40;
// A plate with cutlery, drawn inline so the screen needs no picture files.
constexpr const char* kDecoration =
    "data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 76 72'>"
    "<circle cx='38' cy='36' r='24' fill='%23f2f2f2' stroke='%231985D0' stroke-width='4'/>"
    "<circle cx='38' cy='36' r='14' fill='none' stroke='%231985D0' stroke-width='2'/>"
    "<path d='M6 12v20M10 12v20M8 32v30M70 12c-6 4-6 18 0 22v28' stroke='%23555' stroke-width='3' "
    "fill='none' stroke-linecap='round'/></svg>";

// The selector index a number cookie asks for; fallback when it holds none.
int CookieIndex(const std::string& text, int fallback) { return rtl::ParseWholeNumber(text).value_or(fallback); }

}  // namespace

int CentredOffset(int screenSize, int panelSize) {
  // Dividing by 2.0 keeps the half: a width of 1366 and a panel of 341 give 512.5, which rounds to
  // 512. A screen smaller than the panel gives a negative offset, so 320 gives -10.
  return static_cast<int>(std::nearbyint(screenSize / 2.0 - panelSize / 2.0));  // ties to even
}

TUnimWaiterLogin::TUnimWaiterLogin() {
  SetName("UnimWaiterLogin");
  SetScrollable(true);
  SetCloseButtonVisible(false);
  OnCreate = [this](webui::Control& sender) { UnimLoginFormCreate(sender); };
  OnShow = [this](webui::Control& sender) { UnimLoginFormShow(sender); };
  OnScreenResize = [this](webui::Form& sender, int width, int height) {
    UnimLoginFormScreenResize(sender, width, height);
  };

  // The panel must exist before the two Describe methods run, since each adds its sheet to it. The
  // sign-in sheet is added first, and the rest of the form relies on it being page 0.
  UnimTabPanel1 = AddNamed<webui::TabPanel>("UnimTabPanel1");
  UnimTabPanel1->SetBounds(0, 0, 341, 465);
  UnimTabPanel1->SetMargins(2);
  DescribeSignInTab();
  DescribePreferencesTab();

  UniScreenMask1 = AddNamed<webui::ScreenMask>("UniScreenMask1");
  UniScreenMask2 = AddNamed<webui::ScreenMask>("UniScreenMask2");
  for (webui::ScreenMask* mask : {UniScreenMask1, UniScreenMask2}) mask->SetMaskEnabled(true);
}

void TUnimWaiterLogin::DescribeSignInTab() {
  UnimTabSheet1 = UnimTabPanel1->AddSheet("Login");
  UnimTabSheet1->SetName("UnimTabSheet1");

  mPassword = UnimTabSheet1->AddNamed<webui::Edit>("mPassword");
  mPassword->SetBounds(95, 18, 193, 38);
  mPassword->SetPasswordChar('*');
  mPassword->SetLabelAlign(webui::LabelAlign::Top);
  mPassword->OnKeyUp = [this](webui::Control& sender, int key, webui::ShiftState shift) {
    mPasswordKeyUp(sender, key, shift);
  };

  UnimImage1 = UnimTabSheet1->AddNamed<webui::Image>("UnimImage1");
  UnimImage1->SetBounds(10, 18, 76, 72);
  UnimImage1->SetUrl(kDecoration);
  UnimImage1->SetStretch(true);

  BLogin = UnimTabSheet1->AddNamed<webui::Button>("BLogin");
  BLogin->SetBounds(17, 100, 131, 37);
  BLogin->SetUI("action");
  BLogin->SetFlex(1);
  BLogin->OnClick = [this](webui::Control& sender) { BLoginClick(sender); };

  BCancel = UnimTabSheet1->AddNamed<webui::Button>("BCancel");
  BCancel->SetBounds(157, 99, 132, 37);
  BCancel->SetUI("decline");
  BCancel->SetFlex(1);
  // There is no click handler: the modal result alone ends the form, and LoginCheck is not called.
  BCancel->SetModalResult(webui::mrCancel);

  uniClientInfo = UnimTabSheet1->AddNamed<webui::Label>("uniClientInfo");
  uniClientInfo->SetBounds(2, 245, 379, 44);
  uniClientInfo->SetTextAlign(webui::TextAlign::Center);
  // The caption is taken as markup, so the translated text set in UnimLoginFormShow may carry
  // tags, and any plain text put here has to be escaped.
  uniClientInfo->SetHtml(true);

  Llogourl = UnimTabSheet1->AddNamed<webui::Label>("Llogourl");
  Llogourl->SetBounds(2, 206, 379, 35);
  Llogourl->SetTextAlign(webui::TextAlign::Center);
  Llogourl->SetHtml(true);
}

void TUnimWaiterLogin::DescribePreferencesTab() {
  UnimTabSheet2 = UnimTabPanel1->AddSheet("Setting");
  UnimTabSheet2->SetName("UnimTabSheet2");

  UnimPanel1 = UnimTabSheet2->AddNamed<webui::Panel>("UnimPanel1");
  UnimPanel1->SetWidth(85);
  UnimPanel1->SetAlign(webui::Align::Left);
  UnimImage2 = UnimPanel1->AddNamed<webui::Image>("UnimImage2");
  UnimImage2->SetAlign(webui::Align::Top);
  UnimImage2->SetBounds(0, 0, 79, 72);
  UnimImage2->SetUrl(kDecoration);
  UnimImage2->SetStretch(true);

  UnimPanel2 = UnimTabSheet2->AddNamed<webui::Panel>("UnimPanel2");
  UnimPanel2->SetAlign(webui::Align::Client);
  // Gives the three selectors and the save button the same height and margins, so that they line
  // up as one column in the panel.
  const auto stacked = [this](webui::Control* control) {
    control->SetAlign(webui::Align::Top);
    control->SetHeight(38);
    control->SetMargins(7);
  };
  UnimSelectLang = UnimPanel2->AddNamed<webui::Selector>("UnimSelectLang");
  // The position in the list is the language number. Index 1 is the fallback in UnimLoginFormShow,
  // so the second entry has to stay where it is.
  UnimSelectLang->SetItems({"Русский (не поддерживается)", "Українська", "Magyar", "English"});
  UnimSelectTheme = UnimPanel2->AddNamed<webui::Selector>("UnimSelectTheme");
  // The theme is stored by its text, not its position. Entries may be reordered, but a renamed one
  // no longer matches the cookies already stored.
  UnimSelectTheme->SetItems({"triton", "ios", "material", "neptune"});
  UnimSelectMode = UnimPanel2->AddNamed<webui::Selector>("UnimSelectMode");
  // Stored by position: 0 for Normal and 1 for Big. New sizes belong at the end, or stored choices
  // would change their meaning.
  UnimSelectMode->SetItems({"Normal", "Big"});
  for (webui::Selector* selector : {UnimSelectLang, UnimSelectTheme, UnimSelectMode}) {
    stacked(selector);
    selector->SetLabelAlign(webui::LabelAlign::Top);
  }
  BSave = UnimPanel2->AddNamed<webui::Button>("BSave");
  stacked(BSave);
  // Has to follow the call above, which sets all four margins to 7 and would undo the wider gap.
  BSave->SetMargins(webui::Margins{7, 15, 7, 7});
  BSave->OnClick = [this](webui::Control& sender) { BSaveClick(sender); };
}

void TUnimWaiterLogin::UnimLoginFormCreate(webui::Control&) { SetCaption(GetLangText("LoginForm")); }

// Runs on each show, so the form starts on the sign-in tab and takes its texts from the current
// language. The cookies set the selectors first; without them the choice is neptune, language 1
// and normal size.
void TUnimWaiterLogin::UnimLoginFormShow(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  webui::Cookies& cookies = module.Cookies();
  UnimTabPanel1->SetActivePageIndex(0);

  const std::string theme = cookies.Value("_theme");
  UnimSelectTheme->SetText(theme.empty() ? "neptune" : theme);
  const std::string lang = cookies.Value("_Lang");
  // An absent cookie and "0" both select entry 1, so the first language is never preselected from
  // a cookie. "2" selects Magyar, and text that is no number falls back to 1.
  UnimSelectLang->SetItemIndex(lang.empty() || lang == "0" ? 1 : CookieIndex(lang, 1));
  const std::string view = cookies.Value("_view");
  UnimSelectMode->SetItemIndex(view.empty() ? 0 : CookieIndex(view, 0));

  SetCaption(GetLangText("LoginForm"));
  UniScreenMask1->SetMessage(GetLangText("Wait"));
  UniScreenMask2->SetMessage(GetLangText("Wait"));
  Llogourl->SetCaption(GetLangText("velmorabiz"));
  // Replaces the 379 given at creation, which is wider than the 341 of the panel; centred text
  // would otherwise sit to the right of the middle.
  Llogourl->SetWidth(UnimTabPanel1->Width());
  UnimTabSheet1->SetCaption(GetLangText("Login"));
  mPassword->SetFieldLabel(GetLangText("password"));
  BLogin->SetCaption(GetLangText("enter"));
  BCancel->SetCaption(GetLangText("cancel"));
  UnimTabSheet2->SetCaption(GetLangText("Setting"));
  UnimSelectTheme->SetFieldLabel(GetLangText("Theme"));
  UnimSelectLang->SetFieldLabel(GetLangText("language"));
  UnimSelectMode->SetFieldLabel(GetLangText("FONTVIEW"));
  uniClientInfo->SetWidth(UnimTabPanel1->Width());
  uniClientInfo->SetCaption(GetLangText("GetDeviceInfo"));
  BSave->SetCaption(GetLangText("save"));
  // Comes last, after the sign-in tab was made active, so that the waiter can type at once.
  mPassword->SetFocus();
}

void TUnimWaiterLogin::mPasswordKeyUp(webui::Control& sender, int key, webui::ShiftState) {
  // 13 is the Enter key; it takes the same path as the button.
  if (key == 13) BLoginClick(sender);
}

// LoginCheck fills in the message whatever the outcome. On success the message is optional and the
// form closes with mrOk. On failure the form stays open, with the field emptied and focused for
// the next try.
void TUnimWaiterLogin::BLoginClick(webui::Control&) {
  std::string message;
  if (UniMainModule()->LoginCheck(mPassword->Text(), message)) {
    if (!message.empty()) webui::ShowMessage(message);
    SetModalResult(webui::mrOk);
    return;
  }
  mPassword->SetText("");
  mPassword->SetFocus();
  webui::ShowMessage(message);
}

// The cookies are written before the restart, so that the new start can find them. They hold the
// theme by name and the other two choices by index, and last 40 days for the whole site.
void TUnimWaiterLogin::BSaveClick(webui::Control&) {
  TUniMainModule& module = *UniMainModule();
  webui::Cookies& cookies = module.Cookies();
  cookies.Set("_theme", UnimSelectTheme->Text(), kCookieDays, "/");
  cookies.Set("_lang", std::to_string(UnimSelectLang->ItemIndex()), kCookieDays, "/");
  cookies.Set("_view", std::to_string(UnimSelectMode->ItemIndex()), kCookieDays, "/");
  UnimTabPanel1->SetActivePageIndex(0);
  module.Restart();
}

void TUnimWaiterLogin::UnimLoginFormScreenResize(webui::Form&, int width, int height) {
  // Only the position changes; the panel keeps its size. On a screen smaller than the panel both
  // offsets can be negative.
  UnimTabPanel1->SetLeft(CentredOffset(width, UnimTabPanel1->Width()));
  UnimTabPanel1->SetTop(CentredOffset(height, UnimTabPanel1->Height()));
}
