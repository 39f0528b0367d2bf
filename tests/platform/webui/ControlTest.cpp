// Controls: what a property change sends, data-aware fields, grids.
#include <gtest/gtest.h>

#include <optional>

#include "SessionFixture.h"
#include "platform/webui/WebUI.h"

namespace {

using webuitest::FindId;
using webuitest::Recorder;

// The session builds TForm itself through a factory without arguments, so the form's handlers
// reach the running test's recorder and data through these two pointers. Both must be set before
// the session starts.
Recorder* gRec = nullptr;
webui::MemoryDataAdapter* gData = nullptr;

class TForm : public webui::Form {
 public:
  TForm() {
    label = AddNamed<webui::Label>("Label");
    other = AddNamed<webui::Label>("Other");
    edit = AddNamed<webui::DBEdit>("Edit");
    edit->SetDataSource(gData, "NAME");
    grid = AddNamed<webui::ListGrid>("Grid");
    grid->SetDataSource(gData);
    grid->AddColumn("NAME");
    grid->AddColumn("html_X");
    // Logs the edit's text, not the grid's: a tap on row 1 gives "row Soup" only if that row
    // became current before this handler ran.
    grid->OnClick = [this](webui::Control&) { gRec->Log("row " + edit->Text()); };
    // Rebuilds the box whose button it is (as a screen that rebuilds its
    // table buttons from a tap on one of them).
    box = AddNamed<webui::ScrollBox>("Box");
    Rebuild();
    auto* change = AddNamed<webui::Button>("Change");
    change->OnClick = [this](webui::Control&) { label->SetCaption("changed"); };
    plain = AddNamed<webui::Edit>("Plain");
    auto* clear = AddNamed<webui::Button>("Clear");
    clear->OnClick = [this](webui::Control&) { plain->SetText(""); };
    auto* append = AddNamed<webui::Button>("Append");
    // Both values are plain text here. Nothing marks the second one as markup, so its tags must
    // reach the browser escaped.
    append->OnClick = [](webui::Control&) { gData->Append({"Bread", "<b>3</b>"}); };
  }
  // ClearChildren takes away the very button whose OnClick is running. The handler still reads its
  // captured form pointer after that, so the button and its closure have to stay alive until the
  // handler returns.
  void Rebuild() {
    box->ClearChildren();
    // The counter gives each build a new name: the constructor makes Inner1, the first tap Inner2.
    // Tests can so tell the new button from the removed one.
    auto* b = box->AddNamed<webui::Button>("Inner" + std::to_string(++builds));
    b->SetModalResult(webui::mrNone);
    b->OnClick = [this](webui::Control&) {
      Rebuild();
      gRec->Log("rebuilt " + std::to_string(builds));
    };
  }
  // Member initializers run before the constructor's body, so the count is already 0 when the
  // constructor calls Rebuild.
  int builds = 0;
  webui::ScrollBox* box;
  webui::Label* label;
  webui::Label* other;
  webui::DBEdit* edit;
  webui::ListGrid* grid;
  webui::Edit* plain;
};

class ControlTest : public ::testing::Test {
 protected:
  // The order matters: the global pointers come first because the form's constructor reads them,
  // and the connection is made before Start so that the recorder gets the message that first shows
  // the form.
  void SetUp() override {
    gRec = &rec_;
    gData = &data_;
    data_.SetRows({{"Tea", "<b>1</b>"}, {"Soup", "<b>2</b>"}});
    // Only row 0 gets its cell as markup; row 1 keeps the plain text from SetRows. Tests compare
    // the two to see which one is escaped.
    data_.SetHtml(0, "html_X",
                  rtl::SafeHtml::Markup("<b>") + rtl::SafeHtml::Escape("1") + rtl::SafeHtml::Markup("</b>"));
    webui::SessionClasses classes;
    classes.mainForm = [] { return std::make_unique<TForm>(); };
    classes.mainFormType = typeid(TForm);
    session_ = std::make_unique<webui::Session>("s", classes, webui::ClientInfo{}, "");
    session_->Connect(1, [this](std::string t) { rec_.Message(t); });
    session_->Start();
    // Tests look up control ids in this first message. The recorder is then emptied so that
    // start-up messages can't satisfy a later wait.
    first_ = rec_.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "Grid").empty(); });
    rec_.ClearMessages();
  }
  // The session goes first because its form's controls are bound to data_ and its callback writes
  // to rec_.
  void TearDown() override {
    session_.reset();
    gData = nullptr;
  }
  // Serializes the message, so a test passes through the same text parsing as input from a
  // browser.
  void Send(const nlohmann::json& m) { webui::Dispatch(*session_, m.dump()); }

  Recorder rec_;
  webui::MemoryDataAdapter data_{{"NAME", "html_X"}};
  std::unique_ptr<webui::Session> session_;
  nlohmann::json first_;
};

TEST_F(ControlTest, OnlyTheChangedControlIsSent) {
  Send(webuitest::Click(FindId(first_, "Change")));
  auto m = rec_.WaitMessage([](const nlohmann::json& m) { return webuitest::HasOp(m, "update"); });
  std::vector<std::string> updated;
  for (auto& op : m["ops"])
    if (op["op"] == "update") updated.push_back(op["id"]);
  // Comparing the whole list also fails when Other, or any control besides Label, is sent along.
  EXPECT_EQ(updated, std::vector<std::string>{FindId(first_, "Label")});
}

// The props of the update op of control `id` in message `m` (null when none).
nlohmann::json UpdateOf(const nlohmann::json& m, const std::string& id) {
  for (auto& op : m["ops"])
    if (op["op"] == "update" && op["id"] == id) return op["props"];
  return nullptr;
}

TEST_F(ControlTest, AnUpdateCarriesOnlyThePropertiesThatChanged) {
  Send(webuitest::Click(FindId(first_, "Change")));
  auto m = rec_.WaitMessage([](const nlohmann::json& m) { return webuitest::HasOp(m, "update"); });
  // The props are compared as a whole, so an unchanged property sent with the caption fails the
  // test.
  EXPECT_EQ(UpdateOf(m, FindId(first_, "Label")), nlohmann::json({{"caption", "changed"}}));
}

TEST_F(ControlTest, TextTheUserTypedIsReplacedEvenByTheTextFirstSent) {
  const std::string plain = FindId(first_, "Plain");
  // The field starts empty, the user's text makes it "typed", and Clear sets it empty again.
  // Comparing only with the text first sent would find no difference, and the browser would keep
  // showing "typed".
  Send({{"t", "ev"}, {"id", plain}, {"ev", "change"}, {"value", "typed"}});
  Send(webuitest::Click(FindId(first_, "Clear")));
  auto m = rec_.WaitMessage([&](const nlohmann::json& m) { return !UpdateOf(m, plain).is_null(); });
  // The fallback "?" tells a missing text property from one that is present and empty.
  EXPECT_EQ(UpdateOf(m, plain).value("text", "?"), "");
}

TEST_F(ControlTest, AGridSendsOnlyTheRowsThatChanged) {
  const std::string grid = FindId(first_, "Grid");
  Send(webuitest::Click(FindId(first_, "Append")));
  auto m = rec_.WaitMessage([&](const nlohmann::json& m) { return !UpdateOf(m, grid).is_null(); });
  const nlohmann::json props = UpdateOf(m, grid);
  EXPECT_FALSE(props.contains("rows"));
  // The count is the new total, and each entry pairs a zero-based row index with its cells. SetUp
  // made rows 0 and 1, so the appended row is 2.
  EXPECT_EQ(props["patch"], nlohmann::json::parse(R"({"count":3,"rows":[[2,["Bread","&lt;b&gt;3&lt;/b&gt;"]]]})"));
}

TEST_F(ControlTest, AHandlerMayRemoveItsOwnControl) {
  std::string first = FindId(first_, "Inner1");
  Send(webuitest::Click(first));
  // The log line is written after the rebuild, so it proves that the handler ran to its end
  // although its own button was gone.
  ASSERT_TRUE(rec_.WaitLog("rebuilt 2"));
  auto m = rec_.WaitMessage([](const nlohmann::json& m) { return !FindId(m, "Inner2").empty(); });
  bool removed = false;
  for (auto& op : m["ops"])
    if (op["op"] == "remove" && op["id"] == first) removed = true;
  EXPECT_TRUE(removed);
  rec_.ClearMessages();
  // A browser may still send a tap for a control that was removed meanwhile; it must be answered
  // with a refusal that names the id.
  Send(webuitest::Click(first));
  auto r = rec_.WaitMessage([](const nlohmann::json& m) { return m.value("t", "") == "refused"; });
  EXPECT_EQ(r.value("reason", ""), "unknown control " + first);
}

TEST_F(ControlTest, GridTapMakesTheRowCurrentBeforeTheHandler) {
  std::string grid = FindId(first_, "Grid");
  int version = 0;
  // Walks objects and arrays at any depth until it meets the grid's node and reads the version
  // there. It is a std::function because the lambda has to call itself.
  std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& n) {
    if (n.is_object() && n.value("id", "") == grid) version = n["props"]["version"];
    if (n.is_structured())
      for (auto& [k, v] : n.items()) find(v);
  };
  find(first_);
  Send({{"t", "ev"}, {"id", grid}, {"ev", "rowclick"}, {"row", 1}, {"version", version}});
  EXPECT_TRUE(rec_.WaitLog("row Soup"));
  // A row number has meaning only for the version of the rows it was counted in, so a tap with an
  // older version is refused instead of picking a possibly different row.
  Send({{"t", "ev"}, {"id", grid}, {"ev", "rowclick"}, {"row", 0}, {"version", version - 1}});
  auto r = rec_.WaitMessage([](const nlohmann::json& m) { return m.value("t", "") == "refused"; });
  EXPECT_EQ(r.value("reason", ""), "stale row");
}

// A row tap changes nothing the browser shows of the grid: the answer
// carries only what the tap changed (here the current row).
TEST_F(ControlTest, AnswerToARowTapCarriesOnlyWhatChanged) {
  const std::string grid = FindId(first_, "Grid");
  // No version is sent here, and the tap is still accepted.
  Send({{"t", "ev"}, {"id", grid}, {"ev", "rowclick"}, {"row", 1}});
  ASSERT_TRUE(rec_.WaitLog("row Soup"));
  auto m = rec_.WaitMessage([&](const nlohmann::json& m) { return !UpdateOf(m, grid).is_null(); });
  EXPECT_EQ(UpdateOf(m, grid), nlohmann::json({{"current", 1}}));
}

TEST_F(ControlTest, TypedTextReachesTheBoundField) {
  Send({{"t", "ev"}, {"id", FindId(first_, "Edit")}, {"ev", "change"}, {"value", "Green tea"}});
  // Row 0 is current from the start, so the text goes into Tea's NAME, and the tap on that same
  // row logs the new value.
  Send({{"t", "ev"}, {"id", FindId(first_, "Grid")}, {"ev", "rowclick"}, {"row", 0}});
  ASSERT_TRUE(rec_.WaitLog("row Green tea"));
}

// An HTML column shows markup only where the source holds it as markup; any
// other text in it, tags and all, is escaped.
TEST_F(ControlTest, GridMarksHtmlColumnsByTheirFieldName) {
  // The searched pieces rely on the JSON library writing object keys in alphabetical order. A new
  // column property sorting between "align" and "html" would break them.
  auto text = first_.dump();
  EXPECT_NE(text.find(R"({"align":"left","field":"html_X","html":true)"), std::string::npos);
  EXPECT_NE(text.find(R"({"align":"left","field":"NAME","html":false)"), std::string::npos);
  EXPECT_NE(text.find(R"(["Tea","<b>1</b>"],["Soup","&lt;b&gt;2&lt;/b&gt;"])"), std::string::npos) << text;
}

}  // namespace

namespace {

// A change of a field as the browser reports it.
webui::EventData Typed(const std::string& text) {
  webui::EventData data;
  data.value = text;
  return data;
}

TEST(DatePicker, TakesOnlyRealDates) {
  struct Case {
    const char* text;
    bool ok;
  };
  // 2024 is a leap year and 2026 is not, so only the first has a February 29. The trailing x
  // catches a parser that stops after the day, and an empty text is allowed.
  const Case cases[] = {{"2026-03-05", true},
                        {"2024-02-29", true},
                        {"2026-02-29", false},
                        {"2026-13-01", false},
                        {"05/03/2026", false},
                        {"2026-03-05x", false},
                        {"", true}};
  for (const auto& c : cases) {
    webui::DatePicker d;
    d.HandleEvent("change", Typed(c.text));
    EXPECT_EQ(d.Text() == c.text, c.ok) << c.text;
  }
  webui::DatePicker d;
  d.SetDate(std::chrono::year_month_day{std::chrono::year(2026), std::chrono::March, std::chrono::day(5)});
  EXPECT_EQ(d.Text(), "2026-03-05");
}

// Only a plain number is taken: an optional minus, digits, one point or
// comma; a text on its way to one is taken as typed. Anything else, or a
// number outside the bounds, is refused with its reason and the field keeps
// its value.
TEST(NumberEdit, TakesOnlyPlainNumbersWithinItsBounds) {
  using Reason = webui::InputRefused::Reason;
  // An empty reason means the text is accepted. "-3" lies on the lower bound and passes; the
  // 39-digit text is well formed, so it fails for its range, while "1e20" fails for its form.
  const struct {
    const char* typed;
    std::optional<Reason> refused;
  } cases[] = {
      {"12.5", {}},  {"12,5", {}},  {"-3", {}}, {"30.", {}}, {"-", {}}, {".", {}}, {"", {}},
      {"1e20", Reason::NotANumber}, {"2.5.1", Reason::NotANumber}, {"12a", Reason::NotANumber},
      {"1 234", Reason::NotANumber}, {"+3", Reason::NotANumber}, {"150", Reason::OutOfRange},
      {"-5", Reason::OutOfRange}, {"123456789012345678901234567890123456789", Reason::OutOfRange},
  };
  webui::NumberEdit n;
  n.SetBounds(-3, 100);
  for (const auto& c : cases) {
    // Each case starts from 7, a value within the bounds that no case types, so a refused text is
    // recognized by the 7 that stays.
    n.SetText("7");
    std::optional<Reason> refused;
    try {
      n.HandleEvent("change", Typed(c.typed));
    } catch (const webui::InputRefused& e) {
      refused = e.Why();
    }
    EXPECT_EQ(refused, c.refused) << c.typed;
    EXPECT_EQ(n.Text(), c.refused ? "7" : c.typed) << c.typed;
  }
}

// The field's own value written back in another form ("300.00" for what
// was typed as "300.") leaves what the user is typing as it is.
TEST(NumberEdit, KeepsWhatIsTypedWhenTheValueStandsForTheSameNumber) {
  // "300." and "300.00" are both 300, and "-" and "" both stand for no number, so the typed text
  // stays. 300.5 against 300.00, or 1 against empty, differ, so the written value wins.
  const struct {
    const char* typed;
    const char* value;
    const char* shown;
  } cases[] = {
      {"300.", "300.00", "300."}, {"12,5", "12.50", "12,5"}, {"-", "", "-"},
      {"300.5", "300.00", "300.00"}, {"1", "", ""},
  };
  for (const auto& c : cases) {
    webui::NumberEdit n;
    n.HandleEvent("change", Typed(c.typed));
    n.SetText(c.value);
    EXPECT_EQ(n.Text(), c.shown) << c.typed << " then " << c.value;
  }
}

TEST(DBLookupBox, ShowsTheListAndWritesThePickedKey) {
  webui::MemoryDataAdapter depots({"IDKEY", "TEXT"});
  depots.SetRows({{"1", "Kitchen"}, {"2", "Bar"}});
  webui::MemoryDataAdapter doc({"IDDEPOT"});
  doc.SetRows({{"2"}});
  webui::DBLookupBox box;
  box.SetListSource(&depots, "IDKEY", "TEXT");
  box.SetDataSource(&doc, "IDDEPOT");
  EXPECT_EQ(box.Items(), (std::vector<std::string>{"Kitchen", "Bar"}));
  // The document holds key 2, which is the list's second row, hence index 1.
  EXPECT_EQ(box.ItemIndex(), 1);
  webui::EventData pick;
  pick.index = 0;
  box.HandleEvent("change", pick);
  // Picking index 0 stores that row's key "1", not its text "Kitchen".
  EXPECT_EQ(doc.CurrentText("IDDEPOT"), "1");
  // A change made in the data, not in the box, must also reach the box: key 2 shows as "Bar".
  doc.SetText("IDDEPOT", "2");
  EXPECT_EQ(box.Text(), "Bar");
}

}  // namespace
