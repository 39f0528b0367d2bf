// The session's client of the bank card terminals. The session start hands it
// the hosts and ports of the two terminals from the settings; the card
// payment screen hooks its events, runs a purchase and clears WhileWork when
// the user presses stop.
//
// Every operation opens its own connection, runs the opening handshake and
// its message exchange, and closes the connection again. The client starts
// no thread: while it waits for the terminal it lets the session's pending
// events run, so the stop button can act during a purchase.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cardterminal/PosAnswer.h"

namespace net {
class TcpClient;
}

// Error event; the client always passes ErrShow true.
using TError = std::function<void(const std::string& ErrTitle, const std::string& ErrMess, bool ErrShow)>;
// Progress event; Idx is always 1, Max tells the step (3 connection check,
// 5 identification, 7 terminal busy, 9 a status of the terminal).
using TProgress = std::function<void(int Idx, int Max, const std::string& Title, const std::string& Mess)>;

class TPrivat {
 public:
  TPrivat();
  ~TPrivat();
  TPrivat(const TPrivat&) = delete;
  TPrivat& operator=(const TPrivat&) = delete;

  // Raised only while assigned; without handlers the client works silently.
  TError OnError;
  TProgress OnProgress;
  // Called right before a purchase request goes to the terminal; whatever it
  // raises keeps the request from going out.
  std::function<void()> OnPurchaseRequest;

  // How the last purchase ended, as far as the client knows.
  enum class PurchaseEnd {
    NotSent,        // no purchase request went out
    Paid,           // the terminal approved it
    PaidAfterStop,  // approved in the moments after the stop
    Refused,        // the terminal refused it, or confirmed the stop
    Unknown,        // no final answer: the terminal may have taken the money
  };
  PurchaseEnd LastPurchaseEnd() const { return purchaseEnd_; }

  std::string tcpip1;
  int ipport1 = 0;
  int merchant1 = 0;
  std::string tcpip2;
  int ipport2 = 0;
  int merchant2 = 0;
  // True while the running operation may go on; the stop button clears it.
  // Atomic so that a stop may also come from another thread.
  std::atomic<bool> WhileWork{false};

  // Appends "date TAB text" to the program's log file.
  void Savelog(const std::string& AMess);

  // Pays aamount on terminal anum (1 or 2). True when the terminal confirmed
  // the payment; aValue then holds the payment's record, else it is kept.
  bool _PosPurchas(int anum, int amarchant, double adiscount, double aamount, std::string& aValue);
  // X and Z reports; true when the terminal answered without an error.
  bool _PosXReport(int anum, int amarchatnt);
  bool _PosZReport(int anum, int amarchatnt);

 private:
  enum class Poll { Running, Paid, Failed };

  std::string PosModel;
  std::string PosVendor;
  // What the terminal has sent on this connection and nobody has read yet.
  cardterminal::PosAnswerStream received_;
  // The current answer: the first complete one of the stream, parsed.
  std::string answerText_;
  std::optional<nlohmann::json> answerJson_;
  PurchaseEnd purchaseEnd_ = PurchaseEnd::NotSent;
  // The answer outgrew the limit: its bytes are dropped until the next one.
  bool answerTooLong_ = false;

  void ClearPosState();
  void NextPosAnswer();
  void DropReceived();
  std::string GetPosParam(int anum, const std::string& name) const;
  std::unique_ptr<net::TcpClient> CreatePosClient(int anum);
  bool PosConnect(net::TcpClient& client);
  bool PosDisconnect(net::TcpClient& client);
  bool PosReconnect(net::TcpClient& client);

  std::string GetPosAnswer() const;
  void AddPosAnswer(const std::string& chunk);
  bool PosAnswerIsJSON() const;
  nlohmann::json PosAnswerJson() const;  // null while the answer does not parse
  bool PosSend(net::TcpClient& client, const std::string& request);
  bool PosSendService(net::TcpClient& client, const std::string& name);
  bool PosWaitAnswer(net::TcpClient& client, int limit, bool report);
  void GatherAnswer(net::TcpClient& client, const std::function<bool()>& over, int sliceMs);
  bool PosHandshake(net::TcpClient& client);
  bool PosHello(net::TcpClient& client, const std::string& request, int max, const std::string& step);

  void PosAbandon(net::TcpClient& client);
  Poll PurchaseCycle(net::TcpClient& client, std::string& result);
  Poll PosInterrupt(net::TcpClient& client, std::string& result);
  Poll ReadAfterInterrupt(net::TcpClient& client, std::string& result);
  Poll PurchaseAnswer(const nlohmann::json& answer, std::string& result);
  Poll ServiceAnswer(net::TcpClient& client, const nlohmann::json& answer);
  bool PosReport(int anum, int merchant, const std::string& method, int limit, const std::string& title);

  void DoError(const std::string& title, const std::string& text, bool show);
  void DoProgress(int index, int maximum, const std::string& title, const std::string& text);
};
