// Sessions: one thread per session, nested loops for modal forms and waiting
// boxes, callbacks of confirmations, form accessors, end of a session.
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "platform/webui/WebUI.h"

namespace {

using webuitest::Click;
using webuitest::FindId;
using webuitest::Recorder;

// Handlers have no way to the fixture, so they log through this pointer. SetUp sets it before the
// session starts and TearDown clears it after the session is gone.
Recorder* gRec = nullptr;
// A database outage as the main module sees it: it holds every action back.
std::atomic<bool> gOutage = false;
std::string ThreadTag() {
  std::ostringstream s;
  s << std::this_thread::get_id();
  return s.str();
}

// The modal form of the tests: its button carries mrOk, so a tap runs OnClick and then ends
// ShowModal with that result.
class TDialog : public webui::Form {
 public:
  TDialog() {
    ++created;
    auto* ok = AddNamed<webui::Button>("DlgOk");
    ok->SetModalResult(webui::mrOk);
    ok->OnClick = [](webui::Control&) { gRec->Log("ok clicked on " + ThreadTag()); };
    OnDestroy = [](webui::Control&) { gRec->Log("dialog freed"); };
  }
  static inline int created = 0;
};

// A line editor: cancelling the line asks for a reason and waits.
class TLineEditor : public webui::Form {
 public:
  TLineEditor() {
    auto* cancel = AddNamed<webui::Button>("CancelLine");
    cancel->OnClick = [this](webui::Control&) {
      std::string reason;
      // Prompt waits in a loop of its own, so the lines below run only after the answer, and the
      // line is cancelled only for mrOk; any other answer leaves the editor open.
      if (webui::Prompt("Reason?", reason, webui::MsgType::Confirmation, webui::mbOKCancel, true) != webui::mrOk)
        return;
      gRec->Log("line cancelled");
      SetModalResult(webui::mrOk);
    };
  }
};

// A screen whose confirmation callback uses the form itself (as the bill menu
// does); the set tells a callback on a freed form from one on a live form.
class TAsking : public webui::Form {
 public:
  TAsking() {
    SetName("AskingForm");
    alive.insert(this);
    auto* ask = AddNamed<webui::Button>("Ask");
    ask->OnClick = [this](webui::Control&) { Ask(); };
    auto* askThenClose = AddNamed<webui::Button>("AskThenClose");
    // Closes the form while its box is still unanswered, because MessageDlg with a callback does
    // not wait.
    askThenClose->OnClick = [this](webui::Control&) {
      Ask();
      Close();
    };
  }
  ~TAsking() override { alive.erase(this); }
  void Ask() {
    // The callback only looks up the address in the set and does not touch the object, so it can
    // report even when the form has been freed.
    webui::MessageDlg("Sure?", webui::MsgType::Confirmation, webui::mbYesNo, [this](int) {
      gRec->Log(alive.count(this) ? "callback on a live form" : "callback on a freed form");
    });
  }
  static inline std::set<const TAsking*> alive;
};

// Close hides this form instead of freeing it, so GetFormInstance must go on giving the same
// object.
class THiding : public webui::Form {
 public:
  THiding() {
    OnClose = [](webui::Form&, webui::CloseAction& action) { action = webui::CloseAction::Hide; };
  }
};

// Asks for itself while its constructor is still running; unless the accessor refuses with an
// error, the constructors would nest without end.
class TSelfAsking : public webui::Form {
 public:
  TSelfAsking() { webui::GetFormInstance<TSelfAsking>(); }
};

// The buttons here start the situations the tests need; their outcome shows in the log or in the
// messages to the browser.
class TMain : public webui::Form {
 public:
  TMain() {
    auto* modal = AddNamed<webui::Button>("Modal");
    modal->OnClick = [](webui::Control&) {
      gRec->Log("handler on " + ThreadTag());
      // Waits here in a nested loop until the dialog closes, then returns its modal result; when
      // the session ends meanwhile, the log line below is not reached.
      int r = webui::GetFormInstance<TDialog>()->ShowModal();
      gRec->Log("after modal " + std::to_string(r));
    };
    auto* confirm = AddNamed<webui::Button>("Confirm");
    confirm->OnClick = [](webui::Control&) {
      webui::MessageDlg("Sure?", webui::MsgType::Confirmation, webui::mbYesNo,
                        [](int r) { gRec->Log("answered " + std::to_string(r)); });
      gRec->Log("handler returned");
    };
    auto* line = AddNamed<webui::Button>("Line");
    line->OnClick = [](webui::Control&) { webui::GetFormInstance<TLineEditor>()->ShowModal(); };
    auto* cancelBill = AddNamed<webui::Button>("CancelBill");
    cancelBill->OnClick = [](webui::Control&) {
      webui::MessageDlg("Cancel the bill?", webui::MsgType::Confirmation, webui::mbYesNo, [](int r) {
        if (r == webui::mrYes) gRec->Log("bill cancelled");
      });
    };
    auto* asking = AddNamed<webui::Button>("Asking");
    asking->OnClick = [](webui::Control&) { webui::GetFormInstance<TAsking>()->ShowPage(); };
    auto* wait = AddNamed<webui::Button>("Wait");
    wait->OnClick = [](webui::Control&) {
      // Unlike Confirm, this handler stays here until the box is answered.
      webui::ShowMessageWait("Wait");
      gRec->Log("wait over");
    };
    auto* same = AddNamed<webui::Button>("Same");
    same->OnClick = [](webui::Control&) {
      auto* a = webui::GetFormInstance<TDialog>();
      auto* b = webui::GetFormInstance<TDialog>();
      gRec->Log(a == b ? "same instance" : "two instances");
    };
    auto* self = AddNamed<webui::Button>("Self");
    self->OnClick = [](webui::Control&) {
      try {
        webui::GetFormInstance<TSelfAsking>();
      } catch (const webui::Error&) {
        gRec->Log("creation under way refused");
      }
    };
    // A long-running handler (a card terminal waiting) that shows its
    // progress at once and lets the stop button run while it waits.
    auto* status = AddNamed<webui::Label>("Status");
    auto* run = AddNamed<webui::Button>("Run");
    run->OnClick = [this, status](webui::Control&) {
      stop = false;
      status->SetCaption("working");
      // The handler is still busy, so it sends the new caption itself instead of leaving it to its
      // end.
      webui::PushChanges();
      while (!stop) {
        // Runs the Stop button's handler on this same thread, inside this call; the loop then sees
        // stop set. A plain bool is enough for that reason.
        webui::ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      gRec->Log("run stopped");
    };
    auto* stopButton = AddNamed<webui::Button>("Stop");
    stopButton->OnClick = [this](webui::Control&) {
      stop = true;
      gRec->Log("stop pressed");
    };
    auto* hide = AddNamed<webui::Button>("Hide");
    hide->OnClick = [](webui::Control&) {
      auto* first = webui::GetFormInstance<THiding>();
      first->ShowPage();
      first->Close();
      gRec->Log(webui::GetFormInstance<THiding>() == first && !first->Showing() ? "hidden kept" : "hidden lost");
    };
    auto* busy = AddNamed<webui::Button>("Busy");
    busy->OnClick = [](webui::Control&) {
      gRec->Log("busy");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    auto* fail = AddNamed<webui::Button>("Fail");
    fail->OnClick = [](webui::Control&) { throw std::runtime_error("it broke"); };
    // Business code that reads a JSON text of its own and meets a broken one.
    auto* failJson = AddNamed<webui::Button>("FailJson");
    failJson->OnClick = [](webui::Control&) {
      // The text breaks off after the colon, so parse throws and the log line below is not
      // reached.
      const auto card = nlohmann::json::parse("{\"card\":");
      gRec->Log("card " + card.dump());
    };
    OnDestroy = [](webui::Control&) { gRec->Log("main form freed"); };
  }
  bool stop = false;
};

// The module's hooks: creation and destruction are logged, to check the order at the end, and
// OnBeforeEvent decides whether an event may run.
class TModule : public webui::MainModule {
 public:
  TModule() {
    OnCreate = [](webui::MainModule&) { gRec->Log("module created"); };
    OnDestroy = [](webui::MainModule&) { gRec->Log("module destroyed"); };
    // True lets the event run. During an outage it answers false, after opening a box of its own,
    // so the tapped handler does not run.
    OnBeforeEvent = [](webui::MainModule&) {
      if (!gOutage) return true;
      webui::ShowMessage("no connection");
      return false;
    };
  }
};

// Starts one session without a network: Send passes messages in as the browser would, rec_
// collects what comes out, and ids_ maps button names to the ids the session gave them.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before Start, because the module already logs when it is created.
    gRec = &rec_;
    gOutage = false;
    TDialog::created = 0;
    webui::SessionClasses classes;
    classes.mainModule = [] { return std::make_unique<TModule>(); };
    classes.mainForm = [] { return std::make_unique<TMain>(); };
    classes.mainFormType = typeid(TMain);
    session_ = std::make_unique<webui::Session>("s1", classes, webui::ClientInfo{}, "");
    session_->Connect(1, [this](std::string t) { rec_.Message(t); });
    session_->Start();
    // Ids are known only from the create operations of the first screen; a name not found there
    // maps to an empty id.
    auto first = rec_.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "Modal").empty(); });
    for (auto name : {"Modal", "Confirm", "Wait", "Same", "Self", "Fail", "FailJson", "Run", "Stop", "Hide", "Busy",
                      "Line", "CancelBill", "Asking"})
      ids_[name] = FindId(first, name);
  }
  void TearDown() override {
    // Ending the session frees the forms and the module, whose handlers still log through gRec, so
    // the pointer is cleared after it.
    session_.reset();
    gRec = nullptr;
  }
  // Only hands the message over: handlers run on the session thread, so a test has to wait on rec_
  // for the effect.
  void Send(const nlohmann::json& m) { webui::Dispatch(*session_, m.dump()); }
  // The id of the oldest recorded box, so a test that wants a later one clears the messages first.
  // After a wait without a match m is null, the loop finds nothing and the result is -1.
  int BoxId() {
    auto m = rec_.WaitMessage([](const nlohmann::json& m) { return webuitest::HasOp(m, "msg"); });
    for (auto& op : m["ops"])
      if (op["op"] == "msg") return op["id"];
    return -1;
  }

  Recorder rec_;
  std::unique_ptr<webui::Session> session_;
  std::map<std::string, std::string> ids_;
};

// Order of events: the first handler waits in ShowModal, the dialog's button runs on the same
// thread inside that wait, then the first handler goes on with mrOk, logged as 1.
TEST_F(SessionTest, ModalFormRunsItsButtonsOnTheSessionThreadAndReturnsTheResult) {
  Send(Click(ids_["Modal"]));
  auto m = rec_.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "DlgOk").empty(); });
  Send(Click(FindId(m, "DlgOk")));
  ASSERT_TRUE(rec_.WaitLog("after modal 1"));
  auto log = rec_.LogLines();
  auto at = [&](const std::string& prefix) {
    return std::find_if(log.begin(), log.end(), [&](auto& l) { return l.rfind(prefix, 0) == 0; });
  };
  ASSERT_NE(at("handler on"), log.end());
  ASSERT_NE(at("ok clicked on"), log.end());
  EXPECT_LT(at("ok clicked on"), at("after modal 1"));
  // What follows the prefixes is the thread id: "handler on " has 11 characters, "ok clicked on "
  // has 14.
  EXPECT_EQ(at("handler on")->substr(11), at("ok clicked on")->substr(14));  // same thread
  ASSERT_TRUE(rec_.WaitLog("dialog freed"));
}

TEST_F(SessionTest, ConfirmationCallbackRunsAfterTheHandlerReturned) {
  Send(Click(ids_["Confirm"]));
  int box = BoxId();
  ASSERT_TRUE(rec_.WaitLog("handler returned"));
  // Sent only once the handler has returned, so the callback cannot have run inside it. mrYes
  // shows as 6 in the log.
  Send({{"t", "msg"}, {"id", box}, {"result", webui::mrYes}});
  ASSERT_TRUE(rec_.WaitLog("answered 6"));
  auto log = rec_.LogLines();
  EXPECT_LT(std::find(log.begin(), log.end(), "handler returned"), std::find(log.begin(), log.end(), "answered 6"));
}

TEST_F(SessionTest, WhileAMessageWaitsOnlyItsAnswerRuns) {
  Send(Click(ids_["Wait"]));
  int box = BoxId();
  // The first handler still waits in its box, so this tap must be refused; the reason names the
  // tapped control's id.
  Send(Click(ids_["Confirm"]));
  auto r = rec_.WaitMessage([](const nlohmann::json& m) { return m.value("t", "") == "refused"; });
  EXPECT_EQ(r.value("reason", ""), "a message box is open " + ids_["Confirm"]);
  auto again = rec_.WaitMessage([](const nlohmann::json& m) { return webuitest::HasOp(m, "msg"); });
  ASSERT_EQ(webuitest::OpenedBoxes({again}).size(), 1u) << "the refused tap shows the box again";
  EXPECT_EQ(webuitest::OpenedBoxes({again})[0]["id"], box);
  Send({{"t", "msg"}, {"id", box}, {"result", webui::mrOk}});
  ASSERT_TRUE(rec_.WaitLog("wait over"));
  Send(Click(ids_["Confirm"]));
  EXPECT_TRUE(rec_.WaitLog("handler returned"));
}

// A double tap reaches the server as two taps queued before the first one's
// box shows: the second must not run while that box is open, whether the
// handler waits in it or goes on in its callback.
struct DoubleTap {
  const char* dialogButton;  // opens the modal form that holds the button, if any
  const char* button;
  int answer;
  const char* done;  // logged once per accepted answer
};

class DoubleTapTest : public SessionTest, public ::testing::WithParamInterface<DoubleTap> {};

TEST_P(DoubleTapTest, ASecondTapWhileABoxIsOpenIsRefused) {
  const DoubleTap& c = GetParam();
  std::string id = ids_[c.button];
  if (c.dialogButton) {
    Send(Click(ids_[c.dialogButton]));
    auto m = rec_.WaitMessage([&](const nlohmann::json& m) { return !FindId(m, c.button).empty(); });
    id = FindId(m, c.button);
  }
  // Two taps without a wait between them, as from a double tap: the second is on its way before
  // the test has seen a box.
  Send(Click(id));
  Send(Click(id));
  // The fault opened a second box; the mended session refuses the tap.
  ASSERT_TRUE(rec_.WaitMessages([](const std::vector<nlohmann::json>& all) {
    for (auto& m : all)
      if (m.value("t", "") == "refused") return m.value("reason", "").rfind("a message box is open", 0) == 0;
    return webuitest::OpenedBoxes(all).size() > 1;
  }));
  // Every opened box is answered: had the second tap run, the done line would appear twice and the
  // count below would show it. The value is the text for the prompt.
  for (auto& box : webuitest::OpenedBoxes(rec_.Messages()))
    Send({{"t", "msg"}, {"id", box["id"]}, {"result", c.answer}, {"value", "guest left"}});
  ASSERT_TRUE(rec_.WaitLog(c.done));
  Send(Click(ids_["Same"]));  // everything queued before it has run by then
  ASSERT_TRUE(rec_.WaitLog("same instance"));
  auto log = rec_.LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), c.done), 1);
  EXPECT_EQ(webuitest::OpenedBoxes(rec_.Messages()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, DoubleTapTest,
    ::testing::Values(DoubleTap{"Line", "CancelLine", webui::mrOk, "line cancelled"},     // waits in a prompt
                      DoubleTap{nullptr, "CancelBill", webui::mrYes, "bill cancelled"}),  // a callback
    [](const auto& info) { return std::string(info.param.dialogButton ? "WaitingPrompt" : "Callback"); });

// A confirmation's callback never runs on a freed form: neither when its
// handler closes the form, nor when a close was queued before the answer.
TEST_F(SessionTest, ABoxCallbackLivesNoLongerThanItsForm) {
  Send(Click(ids_["Asking"]));
  auto page = rec_.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "AskThenClose").empty(); });
  // First half: the handler opens the box and closes the form at once, so the box must be taken
  // back with msgclose for the same id.
  Send(Click(FindId(page, "AskThenClose")));
  int box = BoxId();
  auto closed = rec_.WaitMessage([box](const nlohmann::json& m) {
    if (!webuitest::HasOp(m, "msgclose")) return false;
    for (auto& op : m["ops"])
      if (op["op"] == "msgclose" && op["id"] == box) return true;
    return false;
  });
  EXPECT_FALSE(closed.is_null()) << "the box of a freed form leaves the browser";
  Send({{"t", "msg"}, {"id", box}, {"result", webui::mrYes}});

  rec_.ClearMessages();
  Send(Click(ids_["Asking"]));
  page = rec_.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "Ask").empty(); });
  Send(Click(FindId(page, "Ask")));
  Send({{"t", "ev"}, {"id", FindId(page, "AskingForm")}, {"ev", "close"}});  // before the answer
  box = BoxId();
  // The close must be refused first while the box is open; only then does the answer go out, and
  // the callback finds its form alive.
  rec_.WaitMessage([](const nlohmann::json& m) { return m.value("t", "") == "refused"; });
  Send({{"t", "msg"}, {"id", box}, {"result", webui::mrYes}});
  EXPECT_TRUE(rec_.WaitLog("callback on a live form"));
  auto log = rec_.LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "callback on a freed form"), 0);
}

// During an outage the module holds taps back with a box of its own. The
// answer to that box is no action it holds back: the box closes, no other
// stays open unseen, and once the outage is over the next tap runs.
TEST_F(SessionTest, AnOutageNeverHoldsBackTheAnswerToABox) {
  gOutage = true;
  // This tap is held back by OnBeforeEvent; the box that opens is the module's, not the handler's.
  Send(Click(ids_["Same"]));
  int box = BoxId();
  rec_.ClearMessages();
  Send({{"t", "msg"}, {"id", box}, {"result", webui::mrOk}});
  auto closed = rec_.WaitMessage([box](const nlohmann::json& m) {
    for (auto& op : m.value("ops", nlohmann::json::array()))
      if (op["op"] == "msgclose" && op["id"] == box) return true;
    return false;
  });
  EXPECT_FALSE(closed.is_null()) << "the answered box closes";
  EXPECT_TRUE(webuitest::OpenedBoxes(rec_.Messages()).empty());
  gOutage = false;
  Send(Click(ids_["Same"]));
  EXPECT_TRUE(rec_.WaitLog("same instance"));
}

TEST_F(SessionTest, PendingEventsRunWhileAHandlerWorksAndItsProgressIsPushed) {
  Send(Click(ids_["Run"]));
  auto m = rec_.WaitMessage([](const nlohmann::json& m) { return m.dump().find("\"working\"") != std::string::npos; });
  ASSERT_FALSE(m.is_null()) << "progress pushed while the handler runs";
  // Run is still looping at this point; Stop can only run from inside its ProcessPendingMessages
  // call.
  Send(Click(ids_["Stop"]));
  ASSERT_TRUE(rec_.WaitLog("run stopped"));
  auto log = rec_.LogLines();
  EXPECT_LT(std::find(log.begin(), log.end(), "stop pressed"), std::find(log.begin(), log.end(), "run stopped"));
}

TEST_F(SessionTest, FormAccessorGivesOneInstancePerSession) {
  Send(Click(ids_["Same"]));
  ASSERT_TRUE(rec_.WaitLog("same instance"));
  EXPECT_EQ(TDialog::created, 1);
}

TEST_F(SessionTest, ClosedFormIsCreatedAnewByTheNextCall) {
  Send(Click(ids_["Modal"]));
  auto m = rec_.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "DlgOk").empty(); });
  Send(Click(FindId(m, "DlgOk")));
  // The dialog must be gone before the next accessor call, or that call could still find the old
  // one; the count of 2 is one for Modal and one for Same.
  ASSERT_TRUE(rec_.WaitLog("dialog freed"));
  Send(Click(ids_["Same"]));
  ASSERT_TRUE(rec_.WaitLog("same instance"));
  EXPECT_EQ(TDialog::created, 2);
}

TEST_F(SessionTest, AFormHiddenOnCloseStaysTheSessionsInstance) {
  Send(Click(ids_["Hide"]));
  EXPECT_TRUE(rec_.WaitLog("hidden kept"));
}

TEST_F(SessionTest, AskingForAFormWhileItIsBeingCreatedIsAnError) {
  Send(Click(ids_["Self"]));
  EXPECT_TRUE(rec_.WaitLog("creation under way refused"));
}

// Whatever a handler throws, an error of the JSON library too, is shown as a
// message and logged; only the browser's own malformed data is refused.
TEST_F(SessionTest, HandlerErrorBecomesAMessageAndTheSessionGoesOn) {
  struct Case {
    const char* button;
    const char* text;  // the start of the message
  };
  for (const Case& c : {Case{"Fail", "it broke"}, Case{"FailJson", "[json.exception.parse_error"}}) {
    rec_.ClearMessages();
    Send(Click(ids_[c.button]));
    // Takes a refusal as well as a box, so the wrong outcome fails at once with the message shown
    // instead of after ten seconds.
    auto m = rec_.WaitMessage(
        [](const nlohmann::json& m) { return webuitest::HasOp(m, "msg") || m.value("t", "") == "refused"; });
    ASSERT_TRUE(webuitest::HasOp(m, "msg")) << c.button << ": " << m.dump();
    int box = -1;
    for (auto& op : m["ops"])
      if (op["op"] == "msg") {
        EXPECT_EQ(op["text"].get<std::string>().rfind(c.text, 0), 0u) << op["text"];
        box = op["id"];
      }
    // The error box must be closed before the next case, as an open box would have its tap
    // refused.
    Send({{"t", "msg"}, {"id", box}, {"result", webui::mrOk}});
  }
  Send(Click(ids_["Same"]));
  EXPECT_TRUE(rec_.WaitLog("same instance"));
}

TEST_F(SessionTest, RefusalsLeaveTheSessionWorking) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // The cases go from text that is no JSON through unknown ids and types to data of the wrong
  // kind, such as a row sent as text or a change value sent as a number. The reasons that begin
  // with "unknown" also carry the name or id that was not found.
  const Case cases[] = {
      {"not json", "malformed message"},
      {R"({"t":"ev","id":"c999999","ev":"click"})", "unknown control c999999"},
      {R"({"t":"ev","id":5,"ev":"click"})", "malformed event"},
      {R"({"t":"nonsense"})", "unknown message nonsense"},
      {R"({"t":"msg","id":77,"result":1})", "no such message box 77"},
      {R"({"t":"resize","w":-5,"h":10})", "malformed screen size"},
      {R"({"t":"ev","id":")" + ids_["Modal"] + R"(","ev":"explode"})", "unknown event explode"},
      {R"({"t":"ev","id":")" + ids_["Modal"] + R"(","ev":"rowclick","row":"2"})", "malformed event data"},
      {R"({"t":"ev","id":")" + ids_["Modal"] + R"(","ev":"keyup","value":"a"})", "malformed event data"},
      {R"({"t":"ev","id":")" + ids_["Modal"] + R"(","ev":"change","value":7})", "malformed event data"},
  };
  for (const auto& c : cases) {
    // WaitMessage gives the oldest match, so a refusal left from the case before would be compared
    // instead.
    rec_.ClearMessages();
    webui::Dispatch(*session_, c.text);
    auto m = rec_.WaitMessage([](const nlohmann::json& m) { return m.value("t", "") == "refused"; });
    EXPECT_EQ(m.value("reason", ""), c.reason) << c.text;
  }
  Send(Click(ids_["Same"]));
  EXPECT_TRUE(rec_.WaitLog("same instance"));
}

TEST_F(SessionTest, EventsPilingUpBehindABusyHandlerAreRefused) {
  Send(Click(ids_["Busy"]));
  // The handler is now inside its sleep, so the events below queue up instead of being worked off.
  ASSERT_TRUE(rec_.WaitLog("busy"));
  for (int i = 0; i < 1010; ++i) Send({{"t", "resize"}, {"w", 400}, {"h", 800}});
  auto r = rec_.WaitMessage([](const nlohmann::json& m) { return m.value("t", "") == "refused"; });
  EXPECT_EQ(r.value("reason", ""), "too many events");
  // Gives the queue up to 500 times 10 ms, about 5 seconds, to drain; otherwise the next tap could
  // be refused as well.
  for (int i = 0; i < 500 && session_->Pending() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Send(Click(ids_["Same"]));
  EXPECT_TRUE(rec_.WaitLog("same instance"));
}

TEST_F(SessionTest, EventsOfAFormUnderAModalFormAreRefused) {
  Send(Click(ids_["Modal"]));
  auto m = rec_.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "DlgOk").empty(); });
  rec_.ClearMessages();
  Send(Click(ids_["Same"]));
  auto r = rec_.WaitMessage([](const nlohmann::json& m) { return m.value("t", "") == "refused"; });
  // The control still exists, but its form lies under the dialog; a freed control gets another
  // reason, as the last check shows.
  EXPECT_EQ(r.value("reason", ""), "control not on the screen " + ids_["Same"]);
  std::string ok = FindId(m, "DlgOk");
  Send(Click(ok));
  ASSERT_TRUE(rec_.WaitLog("after modal 1"));
  rec_.ClearMessages();
  Send(Click(ok));  // the dialog is closed now
  r = rec_.WaitMessage([](const nlohmann::json& m) { return m.value("t", "") == "refused"; });
  EXPECT_EQ(r.value("reason", ""), "unknown control " + ok);
}

TEST_F(SessionTest, EndFreesFormsBeforeTheMainModule) {
  session_->RequestEnd(webui::EndReason::Terminated);
  session_->Join();
  auto log = rec_.LogLines();
  auto form = std::find(log.begin(), log.end(), "main form freed");
  auto module = std::find(log.begin(), log.end(), "module destroyed");
  ASSERT_NE(form, log.end());
  ASSERT_NE(module, log.end());
  EXPECT_LT(form, module);
  auto ended = rec_.WaitMessage([](const nlohmann::json& m) { return m.value("t", "") == "ended"; });
  EXPECT_FALSE(ended.is_null());
}

TEST_F(SessionTest, EndWhileAModalFormWaitsUnwindsTheHandler) {
  Send(Click(ids_["Modal"]));
  rec_.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "DlgOk").empty(); });
  session_->RequestEnd(webui::EndReason::TimedOut);
  session_->Join();
  auto log = rec_.LogLines();
  // ShowModal did not return to the handler: it was left without its next line, yet the module was
  // still destroyed.
  EXPECT_EQ(std::find(log.begin(), log.end(), "after modal 1"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "module destroyed"), log.end());
}

TEST_F(SessionTest, ReconnectGetsTheWholeScreen) {
  Send(Click(ids_["Modal"]));
  rec_.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "DlgOk").empty(); });
  // Drops the earlier screens, so what is found below was sent to the second connection.
  rec_.ClearMessages();
  session_->Connect(2, [this](std::string t) { rec_.Message(t); });
  auto m = rec_.WaitMessage([](const nlohmann::json& m) { return webuitest::HasOp(m, "reset"); });
  // One message holds both forms: the main form and the dialog open above it.
  EXPECT_FALSE(FindId(m, "Modal").empty());
  EXPECT_FALSE(FindId(m, "DlgOk").empty());
  EXPECT_FALSE(session_->IsCurrentConnection(1));
}

}  // namespace
