// The card purchases that went to a terminal, noted before the request left
// and closed once their end is known. A purchase whose end nobody saw (the
// server was killed, the connection broke, the terminal said nothing after
// a stop) may have taken the money: the next payment of that bill must not
// charge the guest again unseen. The journal is a file beside the program,
// apart from the business database, so it holds even when the database
// does not answer.
#pragma once

#include <string>
#include <vector>

namespace cardterminal {

struct JournalPurchase {
  std::string id;
  long long bill = 0;
  int terminal = 0;
  std::string amount;  // as the waiter read it: two decimals
  std::string time;    // local time the request left, "dd.mm.yyyy hh:mm:ss"
};

class PurchaseJournal {
 public:
  explicit PurchaseJournal(std::string path);

  // Notes the purchase about to go out; its id, for NoteEnd. Throws when the
  // note cannot be written: the purchase must then not go out.
  std::string NoteStart(long long bill, int terminal, const std::string& amount);
  // Notes how the purchase ended ("paid", "refused", "not sent", "checked").
  void NoteEnd(const std::string& id, const std::string& how);
  // The bill's purchases whose end is not known, oldest first.
  std::vector<JournalPurchase> Unfinished(long long bill) const;

 private:
  std::string path_;
  void Compact() const;
};

// This installation's journal, beside the program.
PurchaseJournal& CardPurchaseJournal();

}  // namespace cardterminal
