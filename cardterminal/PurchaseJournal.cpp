#include "cardterminal/PurchaseJournal.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <sstream>

#include "platform/rtl/DurableFile.h"
#include "platform/rtl/Paths.h"

namespace cardterminal {

namespace {

// Lines: "start TAB id TAB bill TAB terminal TAB amount TAB time" and
// "end TAB id TAB how". A line cut short by a crash has too few fields and
// is passed over; every record begins on a line of its own, so the next one
// never joins such a line.
const char* const kStart = "start";
const char* const kEnd = "end";
// Beyond this size the journal is rewritten with its open purchases only, so
// reading it before each payment stays quick after years of service.
const std::size_t kCompactBytes = 256 * 1024;

std::mutex& JournalLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
  return text;
}

std::string NewId() {
  static std::atomic<unsigned> counter{0};
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return std::to_string(ms.count()) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// The open purchases of the journal's text with their lines, in order.
std::vector<std::pair<JournalPurchase, std::string>> OpenPurchases(const std::string& text) {
  std::vector<std::pair<JournalPurchase, std::string>> open;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() == 6 && f[0] == kStart) {
      try {
        open.push_back({JournalPurchase{f[1], std::stoll(f[2]), std::stoi(f[3]), f[4], f[5]}, line});
      } catch (const std::exception&) {
        // not a line this journal wrote
      }
    } else if (f.size() == 3 && f[0] == kEnd) {
      std::erase_if(open, [&](const auto& entry) { return entry.first.id == f[1]; });
    }
  }
  return open;
}

}  // namespace

PurchaseJournal::PurchaseJournal(std::string path) : path_(std::move(path)) {}

std::string PurchaseJournal::NoteStart(long long bill, int terminal, const std::string& amount) {
  std::lock_guard guard(JournalLock());
  Compact();
  const std::string id = NewId();
  rtl::AppendDurably(path_, '\n' + std::string(kStart) + '\t' + id + '\t' + std::to_string(bill) + '\t' +
                                std::to_string(terminal) + '\t' + amount + '\t' + NowText() + '\n');
  return id;
}

void PurchaseJournal::NoteEnd(const std::string& id, const std::string& how) {
  std::lock_guard guard(JournalLock());
  rtl::AppendDurably(path_, '\n' + std::string(kEnd) + '\t' + id + '\t' + how + '\n');
}

std::vector<JournalPurchase> PurchaseJournal::Unfinished(long long bill) const {
  std::lock_guard guard(JournalLock());
  std::vector<JournalPurchase> found;
  for (auto& [purchase, line] : OpenPurchases(rtl::ReadFileText(path_))) {
    if (purchase.bill == bill) found.push_back(std::move(purchase));
  }
  return found;
}

void PurchaseJournal::Compact() const {
  const std::string text = rtl::ReadFileText(path_);
  if (text.size() < kCompactBytes) return;
  std::string kept;
  for (const auto& [purchase, line] : OpenPurchases(text)) kept += line + '\n';
  rtl::ReplaceDurably(path_, kept);
}

PurchaseJournal& CardPurchaseJournal() {
  static PurchaseJournal journal(rtl::AppDir() + "card-purchases.journal");
  return journal;
}

}  // namespace cardterminal
