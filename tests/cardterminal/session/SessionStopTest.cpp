// The client inside a browser session: while it waits for the terminal, the
// session's next events run, so a stop pressed meanwhile reaches it.
#include <gtest/gtest.h>

#include <future>

#include "cardterminal/Privat.h"
#include "platform/webui/WebUI.h"
#include "tools/terminal-sim/TerminalAnswers.h"
#include "tools/terminal-sim/TerminalSim.h"

namespace {

class PayForm : public webui::Form {};
class Module : public webui::MainModule {};

// A terminal that answers the hello, a client pointed at it, and a running
// session for the purchase to run in.
class PrivatInASession : public ::testing::Test {
 protected:
  PrivatInASession() {
    sim.Script("PingDevice", {termsim::Reply{{termsim::PingAnswer()}}});
    sim.Script("identify", {termsim::Reply{{termsim::IdentifyAnswer("PAX", "A930")}}});
    privat.tcpip1 = "127.0.0.1";
    privat.ipport1 = sim.Port();
    session.Connect(1, [](std::string) {});
    session.Start();
  }

  static webui::SessionClasses Classes() {
    webui::SessionClasses classes;
    classes.mainModule = [] { return std::make_unique<Module>(); };
    classes.mainForm = [] { return std::make_unique<PayForm>(); };
    classes.mainFormType = typeid(PayForm);
    return classes;
  }

  termsim::TerminalSim sim;
  TPrivat privat;
  webui::Session session{"s1", Classes(), webui::ClientInfo{}, ""};
};

TEST_F(PrivatInASession, StopPressedWhileThePurchaseWaitsEndsIt) {
  // The terminal stays silent after the purchase request; the stop comes
  // as the session's next event, queued behind the running purchase.
  sim.SetOnRequest([&](const std::string& kind) {
    if (kind == "Purchase") session.Post([&] { privat.WhileWork = false; });
  });
  std::promise<bool> paid;
  session.Post([&] {
    std::string value;
    paid.set_value(privat._PosPurchas(1, 7, 0, 10, value));
  });
  auto result = paid.get_future();
  const bool ended = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!ended) privat.WhileWork = false;  // the stop never arrived: end the purchase from here
  ASSERT_TRUE(ended);
  EXPECT_FALSE(result.get());
  sim.WaitForRequests(4, 10000);
  EXPECT_EQ(sim.Kinds(), (std::vector<std::string>{"PingDevice", "identify", "Purchase", "interrupt"}));
  EXPECT_EQ(sim.Mismatches(), std::vector<std::string>{});
  session.RequestEnd(webui::EndReason::Terminated);
  session.Join();
}

TEST_F(PrivatInASession, ASessionEndingDuringAPurchaseInterruptsIt) {
  // The tab is gone and the session times out while the terminal waits
  // for the card.
  sim.SetOnRequest([&](const std::string& kind) {
    if (kind == "Purchase") session.RequestEnd(webui::EndReason::TimedOut);
  });
  session.Post([&] {
    std::string value;
    privat._PosPurchas(1, 7, 0, 10, value);
  });
  session.Join();
  sim.WaitForRequests(4, 10000);
  EXPECT_EQ(sim.Kinds(), (std::vector<std::string>{"PingDevice", "identify", "Purchase", "interrupt"}));
  EXPECT_EQ(sim.Mismatches(), std::vector<std::string>{});
}

}  // namespace
