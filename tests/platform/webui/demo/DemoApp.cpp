// A small application on the UI framework for the browser tests: a login
// form (password "1234"), a main form with a modal dialog, a confirmation,
// a prompt, a grid and a session counter. It reads "Port" and
// "SessionTimeout" from the section "POS Setting" of its settings file.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Paths.h"
#include "platform/webui/WebUI.h"

namespace {

// Runs a demo web application whose screens cover login, modal and callback dialogs, a grouped
// grid, a carousel and a bottom menu. The registration objects near the end hand the module and
// form classes to the framework, then main creates the server module and enters the run loop.
// State of one session, its number and the grid rows, sits in DemoMainModule, and forms reach it
// through Demo(). This counter is the one value here that sessions share, so it is atomic. Forms
// report results by writing captions, and the hall passes its choice back through a public field
// read on closing.
std::atomic<int> gSessions{0};

class DemoServerModule : public webui::ServerModule {
 protected:
  // Picks up what the registration objects at the end of the file recorded. Those are constructed
  // before main creates this module, so a new form needs a registration line there as well.
  void ServerModuleInit() override { TakeRegisteredClasses(); }
  void Describe() override {
    Title = "webui demo";
    ExtLocale = "ukr";
    CustomCSS = {".demo-big { font-size: 20px; }"};
    OnBeforeInit = [](webui::ServerModule& s) {
      s.FrameworkFilesRoot = rtl::FrameworkDir("");
      s.UniMobileRoot = rtl::FrameworkDir("unim");
    };
    OnCreate = [](webui::ServerModule& s) {
      rtl::IniFile ini(rtl::IniFileName());
      // The last argument of each read is the fallback, so a settings file without these keys
      // gives port 8077 and a timeout of 600000.
      s.Port = ini.ReadInteger("POS Setting", "Port", 8077);
      s.SessionTimeout = ini.ReadInteger("POS Setting", "SessionTimeout", 600000);
      s.ServerMessages.loadingMessage = "Loading demo...";
      s.ConnectionFailureRecovery.errorMessage = "Connection lost";
      s.ConnectionFailureRecovery.retryMessage = "Retrying...";
    };
  }
};

class DemoMainModule : public webui::MainModule {
 public:
  DemoMainModule() {
    OnCreate = [this](webui::MainModule&) {
      // Takes the result of the increment itself instead of reading the counter again, so two
      // sessions starting together still get different numbers. The count never goes down: the
      // first session is 1, the second 2, and a number is not reused after a session ends.
      number = ++gSessions;
      // This is the cookie that the Save button of TLogin writes. Without it the value is empty
      // and the theme falls back to "neptune".
      std::string theme = Cookies().Value("_theme");
      SetTouchTheme(theme.empty() ? "neptune" : theme);
      // Only the exact value "1" selects the big size; a missing cookie or other text gives the
      // normal one.
      SetPhoneMode(Cookies().Value("_view") == "1" ? webui::SizeMode::Big : webui::SizeMode::Normal);
      // Copies the phone mode set just above, so it must stay after that line.
      SetTabletMode(PhoneMode());
      SetLoadingMessage("Wait...");
    };
  }
  int number = 0;
  // The rows live in the session's module, so one user's current row does not move another's. NAME
  // and GROUPTEXT take plain strings, while html_PRICE is filled with markup through SetHtml.
  webui::MemoryDataAdapter items{{"NAME", "html_PRICE", "GROUPTEXT"}};
};

// Callers use the result without a null check, so call this only where a session's DemoMainModule
// is current, as in the event handlers of the forms.
DemoMainModule* Demo() { return webui::CurrentMainModuleAs<DemoMainModule>(); }

// A modal dialog: OK and Cancel close it with their modal results.
class TfrmAsk : public webui::Form {
 public:
  TfrmAsk() {
    SetCaption("Ask");
    SetClientSize(320, 240);
    auto* box = AddNamed<webui::ContainerPanel>("Buttons");
    box->SetAlign(webui::Align::Bottom);
    box->SetLayout(webui::BoxLayout::HBox);
    box->SetHeight(44);
    Ok = box->AddNamed<webui::Button>("BOk");
    Ok->SetCaption("OK");
    Ok->SetUI("action");
    Ok->SetFlex(1);
    // ShowModal in TMainForm::AskClick returns this value, which is why neither button needs a
    // click handler.
    Ok->SetModalResult(webui::mrOk);
    auto* cancel = box->AddNamed<webui::Button>("BCancel");
    cancel->SetCaption("Cancel");
    cancel->SetFlex(1);
    cancel->SetModalResult(webui::mrCancel);
    Note = AddNamed<webui::Edit>("Note");
    Note->SetAlign(webui::Align::Top);
    Note->SetFieldLabel("Note");
  }
  webui::Button* Ok;
  // Public because AskClick reads the text after the dialog has closed.
  webui::Edit* Note;
};

// A hall: a tab with a scroll box and table buttons at their positions.
class THall : public webui::Form {
 public:
  THall() {
    SetCaption("Hall");
    auto* tabs = AddNamed<webui::TabPanel>("HallTabs");
    tabs->SetAlign(webui::Align::Client);
    auto* sheet = tabs->AddSheet("Main hall");
    auto* box = sheet->AddNamed<webui::ScrollBox>("HallScr1");
    box->SetAlign(webui::Align::Client);
    box->SetShowIndicators(true);
    for (int i = 0; i < 3; ++i) {
      auto* table = box->AddNamed<webui::Button>("Table" + std::to_string(i + 1));
      // Places the tables on a diagonal: (20, 30), (120, 70) and (220, 110), each 80 by 80.
      table->SetBounds(20 + i * 100, 30 + i * 40, 80, 80);
      table->SetCaption("T" + std::to_string(i + 1));
      // Tags start at 1, which leaves 0 in Picked to mean that no table was chosen.
      table->SetTag(i + 1);
      table->OnClick = [this](webui::Control& sender) {
        // Reads the table from the sender's tag, so the handler needs no copy of the loop
        // variable. Picked has to be set before Close, because the OnClose handler installed by
        // TMainForm reads it.
        Picked = static_cast<int>(sender.Tag());
        Close();
      };
    }
    // The lookup depends on the name given in the loop above, and the cast holds because that loop
    // creates each table as a Button. Rename the tables and this line must follow.
    auto* busy = static_cast<webui::Button*>(box->FindChild("Table2"));
    busy->SetBadgeText("12.50 Anna");
    webui::Font font;
    font.bold = true;
    font.color = webui::RgbColor(255, 0, 0);
    busy->SetFont(font);
  }
  int Picked = 0;
};

// A menu on a carousel: categories as a tree on the first page; a tapped
// leaf turns to the second page.
class TOrder : public webui::Form {
 public:
  TOrder() {
    SetCaption("Order");
    Pages = AddNamed<webui::Carousel>("Pages");
    Pages->SetAlign(webui::Align::Client);
    auto* menuPage = Pages->AddPage();
    menuPage->SetName("MenuPage");
    auto* tree = menuPage->AddNamed<webui::NestedList>("Tree");
    tree->SetAlign(webui::Align::Client);
    // A null parent puts the node at the top level. Soups gets no children, so it is a leaf
    // itself, while Drinks is a branch that holds Tea and Coffee.
    tree->AddNode(nullptr, "Soups", 1);
    auto* drinks = tree->AddNode(nullptr, "Drinks", 2);
    tree->AddNode(drinks, "Tea", 21);
    tree->AddNode(drinks, "Coffee", 22);
    auto* billPage = Pages->AddPage();
    billPage->SetName("BillPage");
    Picked = billPage->AddNamed<webui::Label>("Picked");
    Picked->SetAlign(webui::Align::Top);
    tree->OnLeafClick = [this](webui::NestedList&, webui::ListNode& node) {
      // Joins the node's text and number, so a tap on Tea shows "leaf Tea 21".
      Picked->SetCaption("leaf " + node.text + " " + std::to_string(node.data));
      // Pages count from 0 in the order they were added, so 1 is the bill page.
      Pages->SetActiveItem(1);
    };
  }
  webui::Carousel* Pages;
  webui::Label* Picked;
};

class TMainForm : public webui::Form {
 public:
  TMainForm() {
    SetCaption("Main");
    SetCloseButtonVisible(false);
    AddTitleButton("Menu", "menu", 1);
    Info = AddNamed<webui::Label>("Info");
    Info->SetAlign(webui::Align::Top);
    Info->SetHeight(30);
    // Handlers of this form write their outcome into this label, for example "table 2" or "slow
    // done", where a browser test can read it.
    Result = AddNamed<webui::Label>("Result");
    Result->SetAlign(webui::Align::Top);
    Result->SetHeight(30);
    auto* row = AddNamed<webui::ContainerPanel>("Row");
    row->SetAlign(webui::Align::Top);
    row->SetLayout(webui::BoxLayout::HBox);
    row->SetHeight(44);
    AddButton(row, "BAsk", "Ask", [this] { AskClick(); });
    AddButton(row, "BConfirm", "Confirm", [this] { ConfirmClick(); });
    AddButton(row, "BPrompt", "Prompt", [this] { PromptClick(); });
    AddButton(row, "BWait", "Wait", [this] { WaitClick(); });
    AddButton(row, "BSlow", "Slow", [this] {
      // Holds the handler for 1.5 seconds, so the caption below changes only after a noticeable
      // delay.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      Result->SetCaption("slow done");
    });
    AddButton(row, "BOrder", "Order", [] { webui::GetFormInstance<TOrder>()->ShowPage(); });
    AddButton(row, "BHall", "Hall", [this] {
      auto* hall = webui::GetFormInstance<THall>();
      // Installed before the page is shown, so it is in place whenever the hall closes. The cast
      // holds because the handler is set on a THall only.
      hall->OnClose = [this](webui::Form& f, webui::CloseAction&) {
        Result->SetCaption("table " + std::to_string(static_cast<THall&>(f).Picked));
      };
      hall->ShowPage();
    });
    Grid = AddNamed<webui::ListGrid>("Grid");
    Grid->SetAlign(webui::Align::Client);
    Grid->AddColumn("NAME", "Name");
    Grid->AddColumn("html_PRICE", "Price", 90);
    Grid->SetGroupField("GROUPTEXT");
    Grid->SetGrouped(true);
    // Reads the adapter's current row, not the click's arguments, so it relies on the click having
    // made the tapped row current.
    Grid->OnClick = [this](webui::Control&) { Result->SetCaption("row " + Demo()->items.CurrentText("NAME")); };
    Menu = AddNamed<webui::BottomMenu>("Menu");
    Menu->AddItem("Close menu", 1);
    Menu->OnItemClick = [this](webui::BottomMenu&, const webui::MenuItem& item) {
      Result->SetCaption("menu " + std::to_string(item.menuId));
      Menu->Hide();
    };
    // The handler does not look at which title button was pressed; a second button would open the
    // same menu unless it is told apart here.
    OnTitleButtonClick = [this](webui::Form&, const webui::TitleButton&) { Menu->Show(); };
    OnShow = [this](webui::Control&) {
      Info->SetCaption("session " + std::to_string(Demo()->number));
      auto& items = Demo()->items;
      // The rows must exist before SetHtml addresses them by index 0 to 2, so the prices start
      // empty. The group column yields two groups: Kitchen with one row and Bar with two.
      items.SetRows({{"Soup <b>", "", "Kitchen"}, {"Tea", "", "Bar"}, {"Coffee", "", "Bar"}});
      using rtl::SafeHtml;
      // Only the fixed tags go through Markup; the price goes through Escape, the path to keep for
      // any text that comes from data.
      items.SetHtml(0, "html_PRICE", SafeHtml::Markup("<b>") + SafeHtml::Escape("1.50") + SafeHtml::Markup("</b>"));
      items.SetHtml(1, "html_PRICE", SafeHtml::Markup("<i>") + SafeHtml::Escape("0.80") + SafeHtml::Markup("</i>"));
      items.SetHtml(2, "html_PRICE", SafeHtml::Markup("<i>") + SafeHtml::Escape("1.20") + SafeHtml::Markup("</i>"));
      Grid->SetDataSource(&Demo()->items);
    };
  }

 private:
  // The handler keeps its own copy of the callback, so it stays valid after this call returns.
  // Equal flex values give the buttons of a row equal shares of its width.
  void AddButton(webui::Control* parent, const char* name, const char* caption, std::function<void()> click) {
    auto* b = parent->AddNamed<webui::Button>(name);
    b->SetCaption(caption);
    b->SetFlex(1);
    b->OnClick = [click](webui::Control&) { click(); };
  }
  void AskClick() {
    auto* ask = webui::GetFormInstance<TfrmAsk>();
    // Returns only when the dialog has closed, so the note read on the next line is the final
    // text. It is shown after Cancel too.
    int result = ask->ShowModal();
    Result->SetCaption("modal " + std::to_string(result) + " " + ask->Note->Text());
  }
  void ConfirmClick() {
    // The answer arrives in the callback, while this method goes straight on and sets "asked".
    // That caption stands until the user answers. Any result other than mrYes counts as "answer
    // no".
    webui::MessageDlg("Sure?", webui::MsgType::Confirmation, webui::mbYesNo,
                      [this](int r) { Result->SetCaption(r == webui::mrYes ? "answer yes" : "answer no"); });
    Result->SetCaption("asked");
  }
  void PromptClick() {
    std::string reason;
    // Unlike ConfirmClick, this waits for the answer, which arrives in the string passed in. Any
    // other button than OK leaves the Result label as it was.
    if (webui::Prompt("Reason?", reason, webui::MsgType::Confirmation, webui::mbOKCancel, true) == webui::mrOk)
      Result->SetCaption("reason " + reason);
  }
  void WaitClick() {
    webui::ShowMessageWait("Wait for me");
    Result->SetCaption("waited");
  }

 public:
  webui::Label* Info;
  webui::Label* Result;
  webui::ListGrid* Grid;
  webui::BottomMenu* Menu;
};

class TLogin : public webui::LoginForm {
 public:
  TLogin() {
    SetCaption("Login");
    SetCloseButtonVisible(false);
    auto* tabs = AddNamed<webui::TabPanel>("Tabs");
    tabs->SetAlign(webui::Align::Client);
    auto* signIn = tabs->AddSheet("Login");
    Password = signIn->AddNamed<webui::Edit>("mPassword");
    Password->SetAlign(webui::Align::Top);
    Password->SetPasswordChar('*');
    Password->SetFieldLabel("Password");
    Password->SetLabelAlign(webui::LabelAlign::Top);
    Password->OnKeyUp = [this](webui::Control&, int key, webui::ShiftState) {
      // Key 13 is Enter, so the keyboard takes the same path as the button.
      if (key == 13) LoginClick();
    };
    auto* login = signIn->AddNamed<webui::Button>("BLogin");
    login->SetAlign(webui::Align::Top);
    login->SetCaption("Enter");
    login->SetUI("action");
    login->OnClick = [this](webui::Control&) { LoginClick(); };
    auto* settings = tabs->AddSheet("Setting");
    Theme = settings->AddNamed<webui::Selector>("Theme");
    Theme->SetAlign(webui::Align::Top);
    // Includes "neptune", the default of DemoMainModule, so the form can show the active theme
    // when no cookie is set.
    Theme->SetItems({"triton", "ios", "material", "neptune"});
    Theme->SetFieldLabel("Theme");
    auto* save = settings->AddNamed<webui::Button>("BSave");
    save->SetAlign(webui::Align::Top);
    save->SetCaption("Save");
    save->OnClick = [this](webui::Control&) {
      auto& c = Demo()->Cookies();
      // The cookie must be set before the restart, since DemoMainModule reads it when a module is
      // created.
      c.Set("_theme", Theme->Text(), 40, "/");
      Demo()->Restart();
    };
    OnShow = [this](webui::Control&) {
      Theme->SetText(Demo()->TouchTheme());
      Password->SetFocus();
    };
  }

 private:
  // The right password ends the form with mrOk. Anything else, an empty field included, clears the
  // field and returns the focus to it before the message appears.
  void LoginClick() {
    if (Password->Text() == "1234") {
      SetModalResult(webui::mrOk);
      return;
    }
    Password->SetText("");
    Password->SetFocus();
    webui::ShowMessage("Wrong <b>password</b>");
  }
  webui::Edit* Password;
  webui::Selector* Theme;
};

// These objects exist for their constructors, which run before main. Removing one takes its class
// out of what TakeRegisteredClasses finds.
webui::RegisterServerModule<DemoServerModule> serverModuleReg;
webui::RegisterForm<TMainForm> mainFormReg;
webui::RegisterMainModule<DemoMainModule> mainModuleReg;
webui::RegisterForm<TLogin> loginReg;

}  // namespace

int main() {
  webui::Application app;
  app.Initialize();
  app.CreateServerModule();
  app.Title = "webui demo";
  return app.Run();
}
