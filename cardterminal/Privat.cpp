#include "cardterminal/Privat.h"

#include <strings.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "cardterminal/PosAnswer.h"
#include "cardterminal/PosRequest.h"
#include "platform/net/TcpClient.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Log.h"
#include "platform/rtl/Paths.h"
#include "platform/webui/Session.h"
#include "platform/rtl/Text.h"

using cardterminal::PadLeftChar;
using cardterminal::PadRightChar;
using nlohmann::json;

namespace {

const int kConnectTimeoutMs = 10000;
const int kReadTimeoutMs = 10000;
const int kDataSliceMs = 3000;
const int kHelloLimitSeconds = 10;
const int kPollLimitSeconds = 4;
// How long the connection is still read after a stop: a terminal that took
// the card just before the interrupt reached it approves within moments,
// and that approval is money taken which the bill must show.
const int kAnswerAfterInterruptSeconds = 5;
const int kAfterInterruptSliceMs = 250;
const auto kPauseAfterHello = std::chrono::milliseconds(3000);
const auto kPauseAfterFailedClose = std::chrono::milliseconds(1000);
// Terminal answers are a few hundred bytes, a report's receipt a few
// kilobytes; anything near this size is not an answer of a terminal.
const std::size_t kMaxAnswerBytes = 1024 * 1024;

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Every request ends with one NUL in front of the line's CR LF.
std::string WithTrailingNul(const std::string& request) { return PadRightChar('\0', request, request.size() + 1); }

// Only a browser session has events to run; tests and tools have none.
void LetEventsRun() {
  if (webui::Session::Current()) webui::ProcessPendingMessages();
}

}  // namespace

TPrivat::TPrivat() = default;
TPrivat::~TPrivat() = default;

void TPrivat::Savelog(const std::string& AMess) {
  const std::string date = rtl::FormatDateTime(rtl::ProcessFormatSettings().ShortDateFormat, rtl::DateTime::Now());
  rtl::AppendLogLine(rtl::LogFileName(), date + '\t' + AMess);
}

// --- connection ----------------------------------------------------------

void TPrivat::ClearPosState() {
  WhileWork = true;
  NextPosAnswer();
}

// The current answer has been dealt with: the next one the stream already
// holds, if any, takes its place.
void TPrivat::NextPosAnswer() {
  answerText_.clear();
  answerJson_.reset();
  answerTooLong_ = false;
  while (!answerJson_) {
    std::optional<cardterminal::PosAnswerStream::Piece> piece = received_.Next();
    if (!piece) return;
    if (piece->message) answerJson_ = cardterminal::ParsePosAnswer(piece->text);
    if (answerJson_) {
      answerText_ = std::move(piece->text);
    } else {
      Savelog("Can not parse 0 " + cardterminal::MaskPanInText(piece->text));
    }
  }
}

// A new connection starts with nothing received.
void TPrivat::DropReceived() {
  received_.Clear();
  ClearPosState();
}

std::string TPrivat::GetPosParam(int anum, const std::string& name) const {
  if (anum != 1 && anum != 2) return {};
  const bool first = anum == 1;
  if (name == "tcpip") return first ? tcpip1 : tcpip2;
  if (name == "ipport") return std::to_string(first ? ipport1 : ipport2);
  if (name == "merchant") return std::to_string(first ? merchant1 : merchant2);
  if (name == "log") return "1";
  if (name == "logfile") return rtl::LogFileName();
  return {};
}

std::unique_ptr<net::TcpClient> TPrivat::CreatePosClient(int anum) {
  auto client = std::make_unique<net::TcpClient>();
  client->ConnectTimeoutMs = kConnectTimeoutMs;
  client->ReadTimeoutMs = kReadTimeoutMs;
  client->OnDisconnected = [this] { DropReceived(); };
  client->Host = GetPosParam(anum, "tcpip");
  const std::string port = GetPosParam(anum, "ipport");
  client->Port = port.empty() ? 0 : std::stoi(port);
  return client;
}

bool TPrivat::PosConnect(net::TcpClient& client) {
  try {
    if (!client.Connected()) client.Connect();
    return client.Connected();
  } catch (const net::NetError& e) {
    DoError("Connection", e.what(), true);
    return false;
  }
}

bool TPrivat::PosDisconnect(net::TcpClient& client) {
  try {
    client.Disconnect();
  } catch (const net::NetError& e) {
    rtl::WriteLog(std::string("Terminal disconnect ") + e.what());
    std::this_thread::sleep_for(kPauseAfterFailedClose);
  }
  return true;
}

bool TPrivat::PosReconnect(net::TcpClient& client) {
  PosDisconnect(client);
  return PosConnect(client);
}

// --- answers -------------------------------------------------------------

std::string TPrivat::GetPosAnswer() const { return answerText_; }

// The chunk joins what came before; the first complete answer in all of it
// becomes the current one, and whatever follows waits its turn.
void TPrivat::AddPosAnswer(const std::string& chunk) {
  if (answerTooLong_) return;
  if (received_.Pending() + chunk.size() > kMaxAnswerBytes) {
    Savelog("Answer too long 0 more than " + std::to_string(kMaxAnswerBytes) + " bytes, dropped");
    received_.Clear();
    answerTooLong_ = true;
    return;
  }
  received_.Add(chunk);
  if (!answerJson_) NextPosAnswer();
}

bool TPrivat::PosAnswerIsJSON() const { return answerJson_.has_value(); }

json TPrivat::PosAnswerJson() const { return answerJson_.value_or(json()); }

// Sending re-arms the stop flag; an answer already received stays, as it
// may be the one the terminal sent before it read this request.
bool TPrivat::PosSend(net::TcpClient& client, const std::string& request) {
  WhileWork = true;
  Savelog(request);
  try {
    client.WriteLine(request);
    return true;
  } catch (const net::NetError& e) {
    DoError("Send message", e.what(), true);
    return false;
  }
}

bool TPrivat::PosSendService(net::TcpClient& client, const std::string& name) {
  return PosSend(client, WithTrailingNul(cardterminal::BuildPosRequest(name)));
}

bool TPrivat::PosWaitAnswer(net::TcpClient& client, int limit, bool report) {
  const auto start = std::chrono::steady_clock::now();
  GatherAnswer(
      client, [&] { return cardterminal::SecondsExceeded(limit, std::chrono::steady_clock::now(), start); },
      kDataSliceMs);
  const bool complete = PosAnswerIsJSON();
  if (!complete && report) DoError("Timeout", "Нема відповіді від терміналу", true);
  return complete;
}

void TPrivat::GatherAnswer(net::TcpClient& client, const std::function<bool()>& over, int sliceMs) {
  while (!PosAnswerIsJSON() && !over()) {
    // The rest of an answer that is too long is read and dropped until the
    // terminal falls silent, so that it is not taken for the next answer.
    if (client.InputBufferIsEmpty() && !client.WaitForData(sliceMs) && answerTooLong_) break;
    if (!client.InputBufferIsEmpty()) AddPosAnswer(client.ExtractInputBuffer());
    LetEventsRun();
  }
}

// --- handshake -------------------------------------------------------------

bool TPrivat::PosHello(net::TcpClient& client, const std::string& request, int max, const std::string& step) {
  DoProgress(1, max, "Авторизація...", step);
  return PosSend(client, request) && PosWaitAnswer(client, kHelloLimitSeconds, true);
}

bool TPrivat::PosHandshake(net::TcpClient& client) {
  ClearPosState();
  if (!PosConnect(client)) return false;
  const std::string ping = cardterminal::BuildPosRequest("PingDevice");
  const std::string framedPing = WithTrailingNul(PadLeftChar('\0', ping, ping.size() + 1));
  if (!PosHello(client, framedPing, 3, "перевірка зв'язку")) return false;
  const json pong = PosAnswerJson();
  if (SameText(cardterminal::PosValueText(pong, "method"), "PingDevice") && cardterminal::PosErrorFlag(pong)) {
    DoError("Hello Pos", cardterminal::PosValueText(pong, "errorDescription"), true);
    return false;
  }
  PosReconnect(client);
  ClearPosState();
  if (!PosHello(client, WithTrailingNul(cardterminal::BuildPosRequest("identify")), 5, "ідентифікація")) {
    return false;
  }
  const json identity = PosAnswerJson();
  if (SameText(cardterminal::PosValueText(identity, "method"), "identify") && cardterminal::PosErrorFlag(identity)) {
    DoError("Hello identify", cardterminal::PosValueText(identity, "errorDescription"), true);
  } else {
    PosModel = cardterminal::PosParamText(identity, "model");
    PosVendor = cardterminal::PosParamText(identity, "vendor");
  }
  PosReconnect(client);
  // This terminal takes the next request at once; others need a moment.
  if (!SameText(PosVendor + PosModel, "PAXA930")) std::this_thread::sleep_for(kPauseAfterHello);
  return true;
}

// --- purchase ------------------------------------------------------------

bool TPrivat::_PosPurchas(int anum, int amarchant, double adiscount, double aamount, std::string& aValue) {
  purchaseEnd_ = PurchaseEnd::NotSent;
  ClearPosState();
  std::unique_ptr<net::TcpClient> client = CreatePosClient(anum);
  if (!PosHandshake(*client)) return false;
  bool paid = false;
  if (OnPurchaseRequest) OnPurchaseRequest();
  // From here on the terminal may take the money until it says otherwise.
  purchaseEnd_ = PurchaseEnd::Unknown;
  if (PosSend(*client, WithTrailingNul(cardterminal::BuildPurchaseRequest(aamount, adiscount, amarchant)))) {
    std::string result;
    Poll state = Poll::Running;
    try {
      while (state == Poll::Running) state = PurchaseCycle(*client, result);
    } catch (...) {
      // Left half-way (the session ended under it, the network failed): the
      // terminal must not go on with a purchase that nobody waits for.
      PosAbandon(*client);
      throw;
    }
    if (state == Poll::Paid) {
      aValue = result;
      paid = true;
    }
  }
  PosDisconnect(*client);
  return paid;
}

// The interrupt the stop button leads to, sent quietly: the operation is
// being left, so no event runs, and a failure only goes to the log.
void TPrivat::PosAbandon(net::TcpClient& client) {
  const std::string request = WithTrailingNul(cardterminal::BuildPosRequest("interrupt"));
  try {
    if (!client.Connected()) return;
    Savelog(request);
    client.WriteLine(request);
  } catch (const std::exception& e) {
    rtl::WriteLog(std::string("Terminal interrupt ") + e.what());
  }
}

TPrivat::Poll TPrivat::PurchaseCycle(net::TcpClient& client, std::string& result) {
  PosWaitAnswer(client, kPollLimitSeconds, false);
  if (answerTooLong_) {  // unreadable, and already logged
    if (!WhileWork) return Poll::Failed;
    ClearPosState();
    return Poll::Running;
  }
  if (!PosAnswerIsJSON()) {
    if (!WhileWork) return PosInterrupt(client, result);
    // Part of an answer has come: the rest is on its way, and a request now
    // would only cross it.
    if (received_.Pending() == 0) PosSendService(client, "getLastStatMsgCode");
    return Poll::Running;
  }
  Savelog("Get Answer 0 " + cardterminal::MaskPanInText(answerText_));
  const json parsed = std::move(*answerJson_);
  ClearPosState();
  const std::string method = cardterminal::PosValueText(parsed, "method");
  if (SameText(method, "Purchase")) return PurchaseAnswer(parsed, result);
  if (SameText(method, "ServiceMessage")) {
    const Poll state = ServiceAnswer(client, parsed);
    return state == Poll::Running && !WhileWork ? PosInterrupt(client, result) : state;
  }
  return Poll::Running;
}

TPrivat::Poll TPrivat::PosInterrupt(net::TcpClient& client, std::string& result) {
  PosSendService(client, "interrupt");
  try {
    return ReadAfterInterrupt(client, result);
  } catch (const net::NetError& e) {
    // The terminal closed the connection without a final answer.
    rtl::WriteLog(std::string("Terminal after interrupt ") + e.what());
    return Poll::Failed;
  }
}

// What the terminal says in the moments after the interrupt: its final
// answer to the purchase, an approval included, counts; so does its word that
// the purchase has stopped. Nothing else tells how the purchase ended.
TPrivat::Poll TPrivat::ReadAfterInterrupt(net::TcpClient& client, std::string& result) {
  const auto start = std::chrono::steady_clock::now();
  const auto over = [&] {
    return std::chrono::steady_clock::now() - start >= std::chrono::seconds(kAnswerAfterInterruptSeconds);
  };
  while (!over()) {
    GatherAnswer(client, over, kAfterInterruptSliceMs);
    if (!PosAnswerIsJSON()) break;
    Savelog("Get Answer 0 " + cardterminal::MaskPanInText(answerText_));
    const json parsed = std::move(*answerJson_);
    ClearPosState();
    const std::string method = cardterminal::PosValueText(parsed, "method");
    if (SameText(method, "Purchase")) {
      const Poll state = PurchaseAnswer(parsed, result);
      if (state == Poll::Paid) purchaseEnd_ = PurchaseEnd::PaidAfterStop;
      return state;
    }
    if (SameText(method, "ServiceMessage") && cardterminal::PosParamText(parsed, "msgType") == "interrupt" &&
        !cardterminal::PosIsError(cardterminal::PosErrorFlag(parsed),
                                  cardterminal::PosValueText(parsed, "errorDescription"))) {
      purchaseEnd_ = PurchaseEnd::Refused;
    }
  }
  return Poll::Failed;
}

TPrivat::Poll TPrivat::PurchaseAnswer(const json& answer, std::string& result) {
  const std::string error = cardterminal::PosValueText(answer, "errorDescription");
  if (cardterminal::PosIsError(cardterminal::PosErrorFlag(answer), error)) {
    purchaseEnd_ = PurchaseEnd::Refused;
    DoError("Purchase ", error, true);
    return Poll::Failed;
  }
  purchaseEnd_ = PurchaseEnd::Paid;
  result = cardterminal::PaymentResultText(answer);
  // The log is no place for a card number, even one the terminal did not mask.
  json forLog = answer;
  if (forLog.contains("params") && forLog["params"].is_object() && forLog["params"].contains("pan")) {
    forLog["params"]["pan"] = cardterminal::MaskPan(cardterminal::PosParamText(answer, "pan"));
  }
  Savelog("Payment utf8uncode " + cardterminal::PaymentResultText(forLog));
  return Poll::Paid;
}

TPrivat::Poll TPrivat::ServiceAnswer(net::TcpClient& client, const json& answer) {
  const std::string error = cardterminal::PosValueText(answer, "errorDescription");
  if (cardterminal::PosIsError(cardterminal::PosErrorFlag(answer), error)) {
    DoError("Purchase ", error, true);
    return Poll::Failed;
  }
  Poll state = Poll::Running;
  const std::string type = cardterminal::PosParamText(answer, "msgType");
  if (type == "deviceBusy") {
    DoProgress(1, 7, "Термінал зайнятий чимось...", "");
  } else if (type == "getLastResult") {
    const auto lastResult = cardterminal::PosWholeNumber(cardterminal::PosParamText(answer, "LastResult"));
    if (lastResult != 2) state = Poll::Failed;  // 2: the terminal is still at work
  } else if (type == "getLastStatMsgCode") {
    DoProgress(1, 9, cardterminal::PosStatusText(cardterminal::PosParamText(answer, "LastStatMsgCode")), "");
  } else if (type == "getLastStatMsgDescription") {
    DoProgress(1, 9, cardterminal::PosParamText(answer, "LastStatMsgDescription"), "");
  } else {
    PosSendService(client, "getLastStatMsgCode");
  }
  return state;
}

// --- reports ---------------------------------------------------------------

bool TPrivat::_PosXReport(int anum, int amarchatnt) { return PosReport(anum, amarchatnt, "Audit", 3000, "X-Report"); }

bool TPrivat::_PosZReport(int anum, int amarchatnt) { return PosReport(anum, amarchatnt, "Verify", 100, "Z-Report"); }

bool TPrivat::PosReport(int anum, int merchant, const std::string& method, int limit, const std::string& title) {
  ClearPosState();
  std::unique_ptr<net::TcpClient> client = CreatePosClient(anum);
  if (!PosHandshake(*client)) return false;
  bool answered = PosSend(*client, WithTrailingNul(cardterminal::BuildMerchantRequest(method, merchant))) &&
                  PosWaitAnswer(*client, limit, true);
  const json answer = PosAnswerJson();
  const std::string receipt = cardterminal::PosParamText(answer, "receipt");
  if (method == "Audit" && !receipt.empty()) Savelog("Report utf8uncode " + receipt);
  const std::string error = cardterminal::PosValueText(answer, "errorDescription");
  if (SameText(cardterminal::PosValueText(answer, "method"), method) &&
      cardterminal::PosIsError(cardterminal::PosErrorFlag(answer), error)) {
    DoError(title, error, true);
    answered = false;
  }
  PosDisconnect(*client);
  return answered;
}

// --- events ----------------------------------------------------------------

void TPrivat::DoError(const std::string& title, const std::string& text, bool show) {
  if (OnError) OnError(title, text, show);
}

void TPrivat::DoProgress(int index, int maximum, const std::string& title, const std::string& text) {
  if (OnProgress) OnProgress(index, maximum, title, text);
}
