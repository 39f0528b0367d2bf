// The card terminal client against the terminal simulator on loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "cardterminal/Privat.h"
#include "platform/net/TcpClient.h"
#include "platform/rtl/Paths.h"
#include "tests/cardterminal/client/ProtocolBytes.h"
#include "tools/terminal-sim/TerminalAnswers.h"
#include "tools/terminal-sim/TerminalSim.h"

using nlohmann::json;
using termsim::Reply;

namespace {

using namespace std::string_literals;
using protocolbytes::kIdentify;
using protocolbytes::kPing;

// Gives each member its own value, so a swapped pair shows in the bill text: approvalCode 222
// comes out behind AID and invoiceNumber 333 behind TID. Only the rrn and, in some tests, the card
// number differ between calls.
std::string Approved(const std::string& rrn, const std::string& pan = "444") {
  return termsim::PurchaseApproved({{"rrn", rrn},
                                    {"approvalCode", "222"},
                                    {"invoiceNumber", "333"},
                                    {"pan", pan},
                                    {"issuerName", "555"},
                                    {"merchant", "666"},
                                    {"terminalId", "777"}});
}

// Several test processes share the log file, and it outlives the runs:
// what a test looks for there carries a tag of its own run.
std::string Tag(const std::string& name) {
  // Worked out once per process, so that two calls with the same name agree. The process id alone
  // can come back in a later run; the clock's count beside it keeps the runs apart.
  static const std::string run =
      std::to_string(::getpid()) + "-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  return name + "-" + run;
}

// Read as bytes, because the tests compare the NULs and CR LF in the log. With a size taken by
// LogSize before the action, from skips what older tests and runs left; a file that cannot be
// opened reads as empty text.
std::string ReadLog(std::streamoff from = 0) {
  std::ifstream in(rtl::LogFileName(), std::ios::binary);
  in.seekg(from);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Opened at its end, so the position is the size. A log not yet written counts as 0, which makes
// ReadLog start at its beginning.
std::streamoff LogSize() {
  std::ifstream in(rtl::LogFileName(), std::ios::binary | std::ios::ate);
  return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// The requests expected when the handshake goes through: the ping, the identification, then the
// tail. A test whose ping fails or stays unanswered must spell out its shorter list instead.
std::vector<std::string> Kinds(std::initializer_list<const char*> tail) {
  std::vector<std::string> kinds = {"PingDevice", "identify"};
  kinds.insert(kinds.end(), tail.begin(), tail.end());
  return kinds;
}

using Error = std::pair<std::string, std::string>;
using Progress = std::pair<int, std::string>;  // maximum and title

// Runs a real client against a simulator within the same process. The simulator is declared ahead
// of the client, so it is destroyed after it and outlives its use; the handlers set below write
// into the vectors of the running test.
class PrivatTest : public ::testing::Test {
 protected:
  termsim::TerminalSim sim;
  TPrivat privat;
  std::vector<Error> errors;
  std::vector<Progress> progress;
  // Holds only the texts that were not empty. A status shown without a step text leaves an entry
  // in progress but none here, so the two vectors can differ in length.
  std::vector<std::string> steps;

  // Whatever a test does, every request the client sent must be the
  // protocol's, byte for byte.
  void TearDown() override {
    // Covers the fixture's own simulator only. A test that creates other terminals has to look at
    // their mismatches itself. ADD_FAILURE does not stop the loop, so one run names them all.
    for (const std::string& mismatch : sim.Mismatches()) ADD_FAILURE() << "terminal saw: " << mismatch;
  }

  void SetUp() override {
    // Only terminal 1 gets an address here. A test that goes to another terminal number either
    // sets that one's host and port or expects the connection to fail.
    privat.tcpip1 = "127.0.0.1";
    privat.ipport1 = sim.Port();
    // Errors are collected in the order they come, so a comparison with the whole vector also
    // proves that none came twice. A test that expects several failures in turn has to clear it
    // between them.
    privat.OnError = [this](const std::string& title, const std::string& text, bool show) {
      EXPECT_TRUE(show);
      errors.emplace_back(title, text);
    };
    privat.OnProgress = [this](int index, int maximum, const std::string& title, const std::string& text) {
      EXPECT_EQ(index, 1);
      progress.emplace_back(maximum, title);
      if (!text.empty()) steps.push_back(text);
    };
  }

  // A terminal that takes the next request at once after the handshake;
  // a test that plays several terminals in turn gives each its own.
  void Hello(termsim::TerminalSim& terminal) {
    // The client is pointed at the given terminal here, so a test must call this again for each
    // new one. A kind of request that has no script gets no answer, which the tests use to play a
    // silent terminal.
    privat.ipport1 = terminal.Port();
    terminal.Script("PingDevice", {Reply{{termsim::PingAnswer()}}});
    terminal.Script("identify", {Reply{{termsim::IdentifyAnswer("pax", "a930")}}});
  }
  void Hello() { Hello(sim); }

  // Terminal 1, merchant 7, no discount: these come back in the request as "merchantId":"7" and
  // "discount":"0". The value is filled on an approval and left as it was on a failure, which the
  // tests check with a text put in beforehand.
  bool Pay(std::string& value, double amount = 125.5) { return privat._PosPurchas(1, 7, 0, amount, value); }
};

TEST_F(PrivatTest, HandshakeThenApprovedPurchase) {
  Hello();
  sim.Script("Purchase", {Reply{{Approved("111")}}});
  // A text already in the value must be replaced as a whole, not added to.
  std::string value = "before";
  EXPECT_TRUE(Pay(value));
  EXPECT_EQ(value, "RRN 111| AID 222| TID 333| PAN 444| IssuerName 555| MerchantID 666| TerminalID 777");
  EXPECT_EQ(sim.Kinds(), Kinds({"Purchase"}));
  EXPECT_EQ(sim.Connections(), 3);  // one each for the ping, the identification and the purchase
  const auto requests = sim.Requests();
  EXPECT_EQ(requests[0], kPing);
  EXPECT_EQ(requests[1], kIdentify);
  // Numbers travel as strings, and 125.5 goes without a padding zero. The match runs to the
  // closing brackets, so it also fixes the order of the members and that facepay is the last.
  EXPECT_NE(requests[2].find("    \"amount\":\"125.5\",\r\n    \"discount\":\"0\",\r\n    \"merchantId\":\"7\",\r\n"
                             "    \"facepay\":\"false\"\r\n  }\r\n}"),
            std::string::npos);
  EXPECT_TRUE(errors.empty());
  // Both entries belong to the handshake, with the maxima 3 and 5. An approval that comes at once
  // adds no further progress.
  EXPECT_EQ(progress, (std::vector<Progress>{{3, "Авторизація..."}, {5, "Авторизація..."}}));
  EXPECT_EQ(steps, (std::vector<std::string>{"перевірка зв'язку", "ідентифікація"}));
}

TEST_F(PrivatTest, PollsTheStatusUntilTheFinalAnswer) {
  Hello();
  // Purchase has no script, so the client hears nothing and starts to ask for the status. Status 9
  // is shown, LastResult 2 keeps the polling going, and the approval arrives as the answer to the
  // third status request. A LastResult of 0 would have ended the purchase as failed.
  sim.Script("getLastStatMsgCode",
             {Reply{{termsim::StatusAnswer(9)}}, Reply{{termsim::ServiceAnswer("getLastResult", {{"LastResult", 2}})}},
              Reply{{Approved("112")}}});
  std::string value;
  EXPECT_TRUE(Pay(value));
  EXPECT_EQ(value.substr(0, 8), "RRN 112|");
  EXPECT_EQ(sim.Kinds(), Kinds({"Purchase", "getLastStatMsgCode", "getLastStatMsgCode", "getLastStatMsgCode"}));
  // The first two entries come from the handshake, so the status is at index 2. The size of 3
  // below shows that the LastResult answer put nothing on the screen.
  EXPECT_EQ(progress.at(2), (Progress{9, "Очікую картку"}));
  EXPECT_EQ(progress.size(), 3u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PrivatTest, StopWhileAStatusIsShownSendsOneInterrupt) {
  Hello();
  // This answer makes the client report progress with the maximum 7, and the handler below takes
  // that as its cue to press stop.
  sim.Script("Purchase", {Reply{{termsim::ServiceAnswer("deviceBusy")}}});
  // Replaces the fixture's handler, so nothing checks the index or collects the steps in this
  // test. It clears WhileWork from inside the client's own call, as a button handled while the
  // status is drawn would.
  privat.OnProgress = [this](int, int maximum, const std::string& title, const std::string&) {
    progress.emplace_back(maximum, title);
    if (maximum == 7) privat.WhileWork = false;  // the stop button, run while the status shows
  };
  std::string value = "kept";
  EXPECT_FALSE(Pay(value));
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(progress.back(), (Progress{7, "Термінал зайнятий чимось..."}));
  // Four requests are the ping, the identification, the purchase and the interrupt. Pay can be
  // back before the simulator has noted the last one, so comparing the kinds without this wait
  // would depend on timing.
  sim.WaitForRequests(4, 10000);
  EXPECT_EQ(sim.Kinds(), Kinds({"Purchase", "interrupt"}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(PrivatTest, StopDuringASilentCycleInterruptsInsteadOfAskingTheStatus) {
  Hello();
  // The purchase stays unanswered and the stop falls at the moment it arrives. Without the stop
  // the next request would be getLastStatMsgCode, as in the polling test; with it the interrupt
  // must take that place.
  sim.SetOnRequest([this](const std::string& kind) {
    if (kind == "Purchase") privat.WhileWork = false;
  });
  std::string value;
  EXPECT_FALSE(Pay(value));
  sim.WaitForRequests(4, 10000);
  EXPECT_EQ(sim.Kinds(), Kinds({"Purchase", "interrupt"}));
}

TEST_F(PrivatTest, ConnectFailureSendsNothing) {
  // Lets the system pick a free port and gives it up again when the inner simulator is destroyed
  // at the end of the block, which leaves a port where nobody listens.
  int closedPort = 0;
  {
    termsim::TerminalSim gone;
    closedPort = gone.Port();
  }
  // Terminal 3 has no address set by the test and must fail in the same way as terminal 1 with its
  // dead port: one error titled Connection, with some text, and a result of false.
  for (int terminal : {1, 3}) {
    errors.clear();
    privat.ipport1 = closedPort;
    std::string value;
    EXPECT_FALSE(privat._PosPurchas(terminal, 7, 0, 10, value)) << terminal;
    ASSERT_EQ(errors.size(), 1u) << terminal;
    EXPECT_EQ(errors[0].first, "Connection");
    EXPECT_FALSE(errors[0].second.empty());
  }
  // The fixture's simulator was running all the while, so a client that strayed to it would have
  // left a request here.
  EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(PrivatTest, AnEmptyHostIsAConnectFailureNotThisMachine) {
  // The simulator listens on this machine at the terminal's port.
  for (int terminal : {1, 2}) {
    errors.clear();
    (terminal == 1 ? privat.tcpip1 : privat.tcpip2) = "";
    (terminal == 1 ? privat.ipport1 : privat.ipport2) = sim.Port();
    std::string value;
    EXPECT_FALSE(privat._PosPurchas(terminal, 7, 0, 10, value)) << terminal;
    ASSERT_EQ(errors.size(), 1u) << terminal;
    EXPECT_EQ(errors[0].first, "Connection");
  }
  // Both terminals point at the simulator's port with an empty host. A client that took the empty
  // name for loopback would have connected and been counted here, even if the purchase failed
  // later.
  EXPECT_EQ(sim.Connections(), 0);
}

TEST_F(PrivatTest, NumbersOfTheRecordKeepTheirText) {
  Hello();
  // Each number here would change on its way through a double or a 64-bit integer: 1.10 would lose
  // its zero, 1e400 would overflow, -0 could lose its sign and 7E+2 would become 700. The bill has
  // to show them as the terminal wrote them.
  const std::string answer =
      R"({"method":"Purchase","step":0,"error":false,"errorDescription":"","params":{"rrn":12345678901234567890123,)"
      R"("approvalCode":1.10,"invoiceNumber":1e400,"pan":"444","issuerName":"555","merchant":-0,"terminalId":7E+2}})";
  // The length 3 is given because a string built from the bare literal would end at its first NUL
  // and lose the tail.
  sim.Script("Purchase", {Reply{{answer + std::string("\0\r\n", 3)}}});
  // A stop pressed as the answer comes: the answer, once read, outweighs it;
  // an answer that could not be read would end the purchase here.
  sim.SetOnRequest([this](const std::string& kind) {
    if (kind == "Purchase") privat.WhileWork = false;
  });
  std::string value;
  EXPECT_TRUE(Pay(value));
  EXPECT_EQ(value,
            "RRN 12345678901234567890123| AID 1.10| TID 1e400| PAN 444| IssuerName 555| MerchantID -0| "
            "TerminalID 7E+2");
}

TEST_F(PrivatTest, SilentTerminalTimesOutOnce) {
  std::string value;
  EXPECT_FALSE(Pay(value));
  // Nothing is scripted, so the ping already goes unanswered. One error and one PingDevice show
  // that the client neither repeats the ping nor goes on to the identification.
  EXPECT_EQ(errors, (std::vector<Error>{{"Timeout", "Нема відповіді від терміналу"}}));
  EXPECT_EQ(sim.Kinds(), (std::vector<std::string>{"PingDevice"}));
}

// One answer for each of the three stages, and what the client must make of them. A stage the
// client never reaches still needs an answer in the row, since the test scripts all three before
// it pays.
struct ErrorCase {
  // Becomes part of the test's name, so it has to be unique among the rows and made of letters,
  // digits and underscores only.
  const char* name;
  std::string ping;
  std::string identify;
  std::string purchase;
  std::vector<Error> errors;
  bool paid;
  std::vector<std::string> kinds;
  TPrivat::PurchaseEnd end;  // whether the money may have been taken
};

class PrivatErrorTest : public PrivatTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(PrivatErrorTest, ErrorAnswers) {
  const ErrorCase& c = GetParam();
  sim.Script("PingDevice", {Reply{{c.ping}}});
  sim.Script("identify", {Reply{{c.identify}}});
  sim.Script("Purchase", {Reply{{c.purchase}}});
  // Scripted for every row, so a client that wrongly went on polling after a refusal would get an
  // approval and be caught by the result, the kinds and the end alike. Only the row with an
  // unknown service message is meant to get this far.
  sim.Script("getLastStatMsgCode", {Reply{{Approved("2")}}});
  std::string value;
  EXPECT_EQ(Pay(value), c.paid);
  EXPECT_EQ(errors, c.errors);
  EXPECT_EQ(sim.Kinds(), c.kinds);
  EXPECT_EQ(privat.LastPurchaseEnd(), c.end);
}

const std::string kIdentified = termsim::IdentifyAnswer("PAX", "A930");

// The end depends on who answers. An error in the ping means nothing was sent; an error or error
// text under the purchase's own method, in either case of letters, is a refusal. An error in a
// service message, or a LastResult of 0 or of no number, fails the purchase but leaves open
// whether money was taken. An identification error is reported and the purchase still goes on; an
// error text of three blanks is none.
INSTANTIATE_TEST_SUITE_P(
    Answers, PrivatErrorTest,
    ::testing::Values(
        ErrorCase{"PingError",
                  termsim::ErrorAnswer("PingDevice", "Термінал не готовий"),
                  kIdentified,
                  Approved("1"),
                  {{"Hello Pos", "Термінал не готовий"}},
                  false,
                  {"PingDevice"},
                  TPrivat::PurchaseEnd::NotSent},
        ErrorCase{"PingErrorOfAnotherMethodCountsAsGood",
                  termsim::ErrorAnswer("Other", "x"),
                  kIdentified,
                  Approved("1"),
                  {},
                  true,
                  Kinds({"Purchase"}),
                  TPrivat::PurchaseEnd::Paid},
        ErrorCase{"IdentifyErrorGoesOn",
                  termsim::PingAnswer(),
                  termsim::ErrorAnswer("identify", "Невідомий"),
                  Approved("1"),
                  {{"Hello identify", "Невідомий"}},
                  true,
                  Kinds({"Purchase"}),
                  TPrivat::PurchaseEnd::Paid},
        ErrorCase{"PurchaseDeclined",
                  termsim::PingAnswer(),
                  kIdentified,
                  termsim::ErrorAnswer("Purchase", "Відмова банку"),
                  {{"Purchase ", "Відмова банку"}},
                  false,
                  Kinds({"Purchase"}),
                  TPrivat::PurchaseEnd::Refused},
        ErrorCase{"PurchaseErrorTextOnly",
                  termsim::PingAnswer(),
                  kIdentified,
                  termsim::Message({{"method", "purchase"}, {"error", false}, {"errorDescription", "Card expired"}}),
                  {{"Purchase ", "Card expired"}},
                  false,
                  Kinds({"Purchase"}),
                  TPrivat::PurchaseEnd::Refused},
        ErrorCase{"PurchaseBlankErrorTextIsSuccess",
                  termsim::PingAnswer(),
                  kIdentified,
                  termsim::Message({{"method", "Purchase"}, {"error", false}, {"errorDescription", "   "}}),
                  {},
                  true,
                  Kinds({"Purchase"}),
                  TPrivat::PurchaseEnd::Paid},
        ErrorCase{"ServiceMessageError",
                  termsim::PingAnswer(),
                  kIdentified,
                  termsim::ErrorAnswer("ServiceMessage", "Busy"),
                  {{"Purchase ", "Busy"}},
                  false,
                  Kinds({"Purchase"}),
                  TPrivat::PurchaseEnd::Unknown},
        ErrorCase{"LastResultEndsThePurchase",
                  termsim::PingAnswer(),
                  kIdentified,
                  termsim::ServiceAnswer("getLastResult", {{"LastResult", 0}}),
                  {},
                  false,
                  Kinds({"Purchase"}),
                  TPrivat::PurchaseEnd::Unknown},
        ErrorCase{"LastResultNotANumberEndsIt",
                  termsim::PingAnswer(),
                  kIdentified,
                  termsim::ServiceAnswer("getLastResult", {{"LastResult", "abc"}}),
                  {},
                  false,
                  Kinds({"Purchase"}),
                  TPrivat::PurchaseEnd::Unknown},
        ErrorCase{"OtherServiceMessageAsksTheStatus",
                  termsim::PingAnswer(),
                  kIdentified,
                  termsim::ServiceAnswer("somethingNew"),
                  {},
                  true,
                  Kinds({"Purchase", "getLastStatMsgCode"}),
                  TPrivat::PurchaseEnd::Paid}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(PrivatTest, WithoutHandlersTheClientWorksSilently) {
  // The run below passes both empty handlers: the handshake reports its progress and the refusal
  // reports an error. Calling either without a check would break the purchase instead of returning
  // false.
  privat.OnError = nullptr;
  privat.OnProgress = nullptr;
  Hello();
  sim.Script("Purchase", {Reply{{termsim::ErrorAnswer("Purchase", "Відмова")}}});
  std::string value;
  EXPECT_FALSE(Pay(value));
}

TEST_F(PrivatTest, AnswersInChunksAreJoined) {
  const std::string ping = termsim::PingAnswer();
  const std::string approved = Approved(Tag("113"));
  // The numbers behind the pieces are the wait before the first and the gap between them, in
  // milliseconds. The lone opening brace therefore arrives 200 ms ahead of the rest, long enough
  // to be a read of its own.
  sim.Script("PingDevice", {Reply{{"{", ping.substr(1)}, 0, 200}});
  sim.Script("identify", {Reply{{termsim::IdentifyAnswer("PAX", "A930")}}});
  // Cut at bytes 20 and 50, so neither the first piece nor the second parses by itself.
  sim.Script("Purchase", {Reply{{approved.substr(0, 20), approved.substr(20, 30), approved.substr(50)}, 0, 200}});
  std::string value;
  EXPECT_TRUE(Pay(value));
  EXPECT_EQ(value.substr(0, 8), "RRN 113-");
  const std::string log = ReadLog();
  // The answer as far as its closing brace: the NUL and CR LF behind it end
  // the message and are no part of it.
  const std::string line = "\tGet Answer 0 " + approved.substr(0, approved.find('\0')) + "\r\n";
  const auto first = log.find(line);
  ASSERT_NE(first, std::string::npos);
  // The line must be there once only: an answer logged again as each piece came in would show up
  // here. The rrn's tag keeps the lines of other runs out of the search.
  EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

// TCP joins writes that follow closely and cuts them where it likes: every
// answer in a read is acted on in order, what follows it waits for the next
// cycle, and an answer in many reads is joined whatever the order of its
// members. A terminal that falls silent after the approval ends the purchase
// as failed, so a dropped approval shows as a failed purchase.
TEST_F(PrivatTest, EveryAnswerOfTheStreamIsReadWhole) {
  // The replies differ only in how the same kinds of answer are cut into writes; the rrn tells
  // which approval was read.
  struct Case {
    const char* name;
    Reply purchase;
    std::string rrn;
  };
  const std::string approved = Approved("131");
  const std::string slow = termsim::MethodLast(Approved("132"));
  const std::string status = termsim::StatusAnswer(10);
  // The first row puts two messages into one write. The second breaks the approval off after 40
  // bytes, behind a whole status. The third sends 24 pieces 250 ms apart, about 6 seconds, and
  // names the method last, so the client cannot tell early what kind of answer is coming.
  const Case cases[] = {
      {"a status and the approval in one write", Reply{{status + approved}}, "131"},
      {"the approval and the start of nothing", Reply{{status + approved.substr(0, 40), approved.substr(40)}, 0, 100},
       "131"},
      {"method last, in 24 pieces over six seconds", Reply{{status, slow}, 0, 250, false, 24}, "132"},
  };
  for (const Case& c : cases) {
    // A new terminal for each row starts with no requests and no scripts, so the kinds compared
    // below belong to this row alone.
    termsim::TerminalSim terminal;
    Hello(terminal);
    terminal.Script("Purchase", {c.purchase});
    // The trap for a dropped approval: a client that missed it would ask for the status, get
    // LastResult 0 and end the purchase as failed.
    terminal.Script("getLastStatMsgCode", {Reply{{termsim::ServiceAnswer("getLastResult", {{"LastResult", 0}})}}});
    progress.clear();
    std::string value;
    EXPECT_TRUE(Pay(value)) << c.name;
    EXPECT_EQ(value.substr(0, 8), "RRN " + c.rrn + "|") << c.name;
    EXPECT_EQ(privat.LastPurchaseEnd(), TPrivat::PurchaseEnd::Paid) << c.name;
    // The 9 is the maximum that goes with a shown status and not its code. Status 9 in the polling
    // test has the same maximum, and the code, 10 here, picks the title only.
    EXPECT_EQ(progress.back(), (Progress{9, "Процессінг... Зачекайте будь ласка"})) << c.name;
    EXPECT_EQ(terminal.Kinds(), Kinds({"Purchase"})) << c.name;
    // TearDown looks at the fixture's simulator and not at this one.
    for (const std::string& mismatch : terminal.Mismatches()) ADD_FAILURE() << c.name << ": " << mismatch;
  }
}

// The stop comes while the terminal has the card: what it answers in the
// moments after the interrupt tells how the purchase ended, and an approval
// then is money taken.
TEST_F(PrivatTest, TheAnswerAfterAnInterruptIsRead) {
  struct Case {
    const char* name;
    Reply afterInterrupt;
    bool paid;
    TPrivat::PurchaseEnd end;
  };
  // An approval after the stop still pays, but under an end of its own. A refusal and a confirmed
  // stop both mean that no money was taken. Silence and a closed connection prove nothing either
  // way, so they end as Unknown. In the second row the status comes after 100 ms and the approval
  // 500 ms behind it, so the client has to read past the status.
  const Case cases[] = {
      {"approval 0.2 s later", Reply{{Approved("140")}, 200}, true, TPrivat::PurchaseEnd::PaidAfterStop},
      {"approval after a status", Reply{{termsim::StatusAnswer(10), Approved("141")}, 100, 500}, true,
       TPrivat::PurchaseEnd::PaidAfterStop},
      {"refusal", Reply{{termsim::ErrorAnswer("Purchase", "Cancelled")}, 200}, false, TPrivat::PurchaseEnd::Refused},
      {"the stop confirmed", Reply{{termsim::ServiceAnswer("interrupt")}}, false, TPrivat::PurchaseEnd::Refused},
      {"silence", Reply{}, false, TPrivat::PurchaseEnd::Unknown},
      {"the connection closed", Reply{{}, 200, 0, true}, false, TPrivat::PurchaseEnd::Unknown},
  };
  for (const Case& c : cases) {
    termsim::TerminalSim terminal;
    Hello(terminal);
    terminal.Script("interrupt", {c.afterInterrupt});
    // Purchase has no script here, so the terminal says nothing until the interrupt reaches it,
    // and the scripted reply belongs to that request alone.
    terminal.SetOnRequest([this](const std::string& kind) {
      if (kind == "Purchase") privat.WhileWork = false;
    });
    std::string value = "kept";
    EXPECT_EQ(Pay(value), c.paid) << c.name;
    // The bill text is written for a payment after the stop just as for a normal one; without a
    // payment the caller's text stays.
    EXPECT_EQ(value.substr(0, 4), c.paid ? "RRN " : "kept") << c.name;
    EXPECT_EQ(privat.LastPurchaseEnd(), c.end) << c.name;
    EXPECT_EQ(terminal.Kinds(), Kinds({"Purchase", "interrupt"})) << c.name;
  }
}

TEST_F(PrivatTest, UnparsableTextIsLoggedAndDropped) {
  Hello();
  const std::string garbage = Tag("garbage");
  // The text has no bracket in it, so no JSON message can start there. The client must log it and
  // ask for the status, where the approval is waiting.
  sim.Script("Purchase", {Reply{{garbage}}});
  sim.Script("getLastStatMsgCode", {Reply{{Approved("114")}}});
  std::string value;
  EXPECT_TRUE(Pay(value));
  EXPECT_EQ(sim.Kinds(), Kinds({"Purchase", "getLastStatMsgCode"}));
  EXPECT_NE(ReadLog().find("\tCan not parse 0 " + garbage + "\r\n"), std::string::npos);
}

TEST_F(PrivatTest, ConnectionBrokenInTheMiddleOfAnAnswerEndsThePurchase) {
  Hello();
  sim.Script("Purchase", {Reply{{Approved("115").substr(0, 30)}, 0, 0, true}});
  std::string value = "kept";
  // A break in mid-answer comes out as an exception, not as false, so a caller has to be ready for
  // both. A connection closed after an interrupt is different: there the purchase returns false
  // with the end Unknown.
  EXPECT_THROW(Pay(value), net::NetError);
  EXPECT_EQ(value, "kept");
}

TEST_F(PrivatTest, LogLinesOfAPurchase) {
  Hello();
  const std::string rrn = Tag("116");
  sim.Script("Purchase", {Reply{{Approved(rrn, "4111111111111111")}}});
  std::string value;
  ASSERT_TRUE(Pay(value, 99.99));
  EXPECT_NE(value.find("| PAN 4111111111111111|"), std::string::npos);  // the bill keeps the terminal's text
  const std::string log = ReadLog();
  // The ping request exactly as sent, after the date and a TAB.
  const std::string pingLine = "\t" + kPing.substr(0, kPing.size() - 2) + "\r\n";
  const auto ping = log.find(pingLine);
  ASSERT_NE(ping, std::string::npos);
  // Without this check a match too near the start of the file would make ping - 10 wrap around,
  // since the position is unsigned.
  ASSERT_GE(ping, 10u);
  // The date is the ten characters right before the TAB, with slashes at 2 and 5.
  const std::string date = log.substr(ping - 10, 10);
  EXPECT_TRUE(date[2] == '/' && date[5] == '/' && std::isdigit(static_cast<unsigned char>(date[0])));
  // The same text as in the value, except that the card number shows its last four digits only.
  // Masking belongs to the log and must not reach the bill.
  EXPECT_NE(log.find("\tPayment utf8uncode RRN " + rrn +
                     "| AID 222| TID 333| PAN ************1111| IssuerName 555| MerchantID 666| TerminalID 777\r\n"),
            std::string::npos);
  // The answer is logged as received apart from the masked number. The members are in alphabetical
  // order because nlohmann::json sorts the keys of an object by default.
  EXPECT_NE(log.find("\tGet Answer 0 {\"error\":false,\"errorDescription\":\"\",\"method\":\"Purchase\",\"params\":{"
                     "\"approvalCode\":\"222\",\"invoiceNumber\":\"333\",\"issuerName\":\"555\",\"merchant\":\"666\","
                     "\"pan\":\"************1111\",\"rrn\":\"" +
                     rrn + "\""),
            std::string::npos);
  // This looks through the whole log and not just this run's lines: the full number may not stand
  // there from any test or any run.
  EXPECT_EQ(log.find("4111111111111111"), std::string::npos);
}

// Answers no terminal should send; each must leave the client (and the
// server around it) working, so a normal purchase follows each one.

TEST_F(PrivatTest, AVeryLongCardNumberIsMaskedForTheLog) {
  Hello();
  // Long enough that masking digit by digit with a new search or copy each time would be felt.
  // Since all the digits are equal, a stretch of 100 fours in the log is proof of a leak.
  const std::string pan(300000, '4');
  const std::string rrn = Tag("117");
  sim.Script("Purchase", {Reply{{Approved(rrn, pan)}}, Reply{{Approved("118")}}});
  const std::streamoff from = LogSize();
  std::string value;
  ASSERT_TRUE(Pay(value));
  EXPECT_NE(value.find("| PAN " + pan + "|"), std::string::npos);
  const std::string log = ReadLog(from);
  // The expected text is 299996 stars followed by 4444.
  const std::string masked = "\"pan\":\"" + std::string(pan.size() - 4, '*') + "4444\",\"rrn\":\"" + rrn;
  EXPECT_NE(log.find(masked), std::string::npos);
  EXPECT_EQ(log.find(pan.substr(0, 100)), std::string::npos) << "an unmasked card number in the log";
  // The second scripted answer is for this purchase, which shows that the client is still in
  // working order after the first.
  EXPECT_TRUE(Pay(value));
  EXPECT_EQ(value.substr(0, 8), "RRN 118|");
}

TEST_F(PrivatTest, ControlCharactersAloneAreNoAnswer) {
  // The NUL and CR LF behind a status answer come as a chunk of their own;
  // they must not be taken for the next answer and cost a polling cycle.
  Hello();
  const std::string tail("\0\r\n", 3);
  const std::string status = termsim::StatusAnswer(9);
  const std::string bare = status.substr(0, status.size() - tail.size());
  // The first status is followed 300 ms later by NUL CR LF and the second by a lone NUL, both late
  // enough to come as separate reads. The approval answers the third request, so three status
  // requests are the right count.
  sim.Script("getLastStatMsgCode",
             {Reply{{bare, tail}, 0, 300}, Reply{{bare, std::string("\0", 1)}, 0, 300}, Reply{{Approved("119")}}});
  const std::streamoff from = LogSize();
  std::string value;
  ASSERT_TRUE(Pay(value));
  EXPECT_EQ(sim.Kinds(), Kinds({"Purchase", "getLastStatMsgCode", "getLastStatMsgCode", "getLastStatMsgCode"}));
  std::istringstream log(ReadLog(from));
  // getline cuts at the LF, so a blank answer would leave a line with only NUL and CR behind the
  // prefix.
  for (std::string line; std::getline(log, line);) {
    const auto at = line.find("\tGet Answer 0 ");
    if (at == std::string::npos) continue;
    // 14 is the length of the prefix searched for above, its TAB and last blank included.
    const std::string answer = line.substr(at + 14);
    EXPECT_TRUE(answer.find_first_not_of(std::string("\0\r\n", 3)) != std::string::npos) << "a blank answer was read";
  }
}

TEST_F(PrivatTest, ATinyAmountGoesOutInPlainDecimals) {
  Hello();
  sim.Script("Purchase", {Reply{{Approved("120")}}});
  std::string value;
  // Default stream formatting would turn 0.00001 into 1e-05, a form the protocol check rejects.
  ASSERT_TRUE(Pay(value, 0.00001));
  // Index 2 is the purchase, behind the ping and the identification.
  EXPECT_NE(sim.Requests().at(2).find("\"amount\":\"0.00001\""), std::string::npos) << sim.Requests().at(2);
}

TEST_F(PrivatTest, AnAnswerBeyondTheSizeLimitIsDroppedAndThePurchaseGoesOn) {
  Hello();
  const std::string rrn = Tag("121");
  std::string huge = Approved("huge");
  // 14 is the length of the text searched for, so the two MiB land inside the quotes of the
  // issuer's name. The answer stays valid JSON and only its size can be the reason to drop it.
  huge.insert(huge.find("\"issuerName\":\"") + 14, std::string(2 * 1024 * 1024, 'x'));
  sim.Script("Purchase", {Reply{{huge}}});
  sim.Script("getLastStatMsgCode", {Reply{{Approved(rrn)}}});
  const std::streamoff from = LogSize();
  std::string value;
  ASSERT_TRUE(Pay(value));
  // The rrn comes from the answer to the status request; an answer that was cut down and used
  // would show "huge" here.
  EXPECT_EQ(value.substr(0, 4 + rrn.size()), "RRN " + rrn);
  EXPECT_EQ(sim.Kinds(), Kinds({"Purchase", "getLastStatMsgCode"}));
  const std::string log = ReadLog(from);
  EXPECT_NE(log.find("\tAnswer too long 0 "), std::string::npos);
  EXPECT_EQ(log.find(std::string(1000, 'x')), std::string::npos) << "the dropped answer went into the log";
}

TEST_F(PrivatTest, XReportWritesTheReceipt) {
  Hello();
  const std::string receipt = Tag("X REPORT");
  // The receipt carries the run's tag, because the whole shared log is searched for it below.
  sim.Script("Audit",
             {Reply{{termsim::Message({{"method", "Audit"}, {"error", false}, {"params", {{"receipt", receipt}}}})}}});
  EXPECT_TRUE(privat._PosXReport(1, 5));
  EXPECT_EQ(sim.Kinds(), Kinds({"Audit"}));
  // The last request is the report itself, and the merchant number 5 goes out as a string.
  EXPECT_NE(sim.Requests().back().find("\"merchantId\":\"5\""), std::string::npos);
  EXPECT_NE(ReadLog().find("\tReport utf8uncode " + receipt + "\r\n"), std::string::npos);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PrivatTest, ReportErrors) {
  Hello();
  sim.Script("Audit", {Reply{{termsim::ErrorAnswer("Audit", "Друк неможливий")}}});
  sim.Script("Verify", {Reply{{termsim::ErrorAnswer("Verify", "Зміну не закрито")}}});
  EXPECT_FALSE(privat._PosXReport(1, 5));
  EXPECT_FALSE(privat._PosZReport(1, 5));
  // The X report is sent as Audit and the Z report as Verify, each with its own error title. The
  // first failure does not keep the client from sending the second report.
  EXPECT_EQ(errors, (std::vector<Error>{{"X-Report", "Друк неможливий"}, {"Z-Report", "Зміну не закрито"}}));
}

// Two clients in one process write to the one log file at the same time. Lines of over 300 equal
// letters make a write that was split or interleaved easy to see.
TEST_F(PrivatTest, LinesOfTwoClientsNeverMix) {
  TPrivat other;
  const std::string a = Tag(std::string(300, 'a'));
  const std::string b = Tag(std::string(300, 'b'));
  std::thread first([&] {
    for (int i = 0; i < 100; ++i) privat.Savelog(a);
  });
  std::thread second([&] {
    for (int i = 0; i < 100; ++i) other.Savelog(b);
  });
  first.join();
  second.join();
  std::istringstream log(ReadLog());
  int whole = 0;
  for (std::string line; std::getline(log, line);) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string text = line.substr(tab + 1);
    // getline takes the LF away but leaves the CR, hence the "\r" in the comparison. A line with a
    // piece of the other client's text in it matches neither side and is not counted.
    if (text == a + "\r" || text == b + "\r") ++whole;
  }
  // Each thread writes 100 lines, so 200 have to come through whole; one damaged or lost line
  // brings the count below that.
  EXPECT_GE(whole, 200);
}

}  // namespace
