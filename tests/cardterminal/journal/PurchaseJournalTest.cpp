// The journal of card purchases: what it notes, what a crash leaves, and
// what it tells about a bill afterwards.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cardterminal/PurchaseJournal.h"
#include "platform/rtl/DurableFile.h"

using cardterminal::JournalPurchase;
using cardterminal::PurchaseJournal;

namespace {

// Each test works in a new folder of its own, with a path where no journal exists yet; the first
// note has to create it.
class PurchaseJournalTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  std::string path;

  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/journal-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    dir = folder;
    path = (dir / "card-purchases.journal").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static std::vector<std::string> Amounts(const std::vector<JournalPurchase>& purchases) {
    std::vector<std::string> amounts;
    for (const JournalPurchase& p : purchases) amounts.push_back(p.amount);
    return amounts;
  }
};

TEST_F(PurchaseJournalTest, APurchaseStaysOpenUntilItsEndIsNoted) {
  PurchaseJournal journal(path);
  EXPECT_TRUE(journal.Unfinished(7).empty()) << "no journal yet";
  // The id that NoteStart returns is the only link between a start and its end. Bill 7 gets two
  // starts and one end, so exactly the purchase on terminal 2 stays open.
  const std::string paid = journal.NoteStart(7, 1, "85.00");
  const std::string open = journal.NoteStart(7, 2, "40.50");
  journal.NoteStart(8, 1, "12.00");
  journal.NoteEnd(paid, "paid");
  const std::vector<JournalPurchase> left = journal.Unfinished(7);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, open);
  EXPECT_EQ(left[0].terminal, 2);
  EXPECT_EQ(left[0].amount, "40.50");
  // A date and time such as 01.01.2026 10:00:00 has 19 characters.
  EXPECT_EQ(left[0].time.size(), 19u) << left[0].time;
  // A second journal object knows nothing but the file, so this shows that the note was written
  // and not just remembered.
  EXPECT_EQ(Amounts(PurchaseJournal(path).Unfinished(8)), std::vector<std::string>{"12.00"}) << "read anew";
}

// A kill right after the note cannot lose it: the note is on the disk before
// NoteStart returns. The child notes and dies at once.
TEST_F(PurchaseJournalTest, ANoteSurvivesAKillRightAfterIt) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL cannot be caught: no destructor and no flush of a buffer runs in the child after it.
    // What the parent finds must have been written before NoteStart returned.
    PurchaseJournal(path).NoteStart(9, 1, "85.00");
    ::kill(::getpid(), SIGKILL);
    std::_Exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Makes sure that the child really died by the signal; had the kill failed, _Exit would have
  // ended it normally.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Amounts(PurchaseJournal(path).Unfinished(9)), std::vector<std::string>{"85.00"});
}

TEST_F(PurchaseJournalTest, ALineCutShortByACrashIsPassedOver) {
  PurchaseJournal journal(path);
  journal.NoteStart(5, 1, "10.00");
  // The piece stops behind the terminal number, without amount, time or line end. The next note
  // must not be glued to it, or that purchase would be lost along with the cut line.
  rtl::AppendDurably(path, "start\t123-4\t5\t1");  // the rest never reached the disk
  EXPECT_EQ(Amounts(journal.Unfinished(5)), std::vector<std::string>{"10.00"});
  journal.NoteStart(5, 2, "20.00");
  EXPECT_EQ(Amounts(journal.Unfinished(5)), (std::vector<std::string>{"10.00", "20.00"})) << "a note behind the cut line";
}

TEST_F(PurchaseJournalTest, AGrownJournalKeepsItsOpenPurchasesOnly) {
  PurchaseJournal journal(path);
  const std::string open = journal.NoteStart(3, 1, "99.00");
  std::string years;
  // 3000 purchases of bill 4, each with its start and its end, so none of them is open. A start
  // line holds the id, bill, terminal, amount and time, parted by TABs; an end line holds the id
  // and the outcome.
  for (int i = 0; i < 3000; ++i) years += "start\t" + std::to_string(i) + "\t4\t1\t1.00\t01.01.2026 10:00:00\nend\t" +
                                          std::to_string(i) + "\tpaid\n";
  rtl::AppendDurably(path, years);
  journal.NoteEnd(journal.NoteStart(4, 1, "1.00"), "paid");
  EXPECT_LT(std::filesystem::file_size(path), 300u * 1024u);
  const std::vector<JournalPurchase> left = journal.Unfinished(3);
  ASSERT_EQ(left.size(), 1u);
  // The open purchase was noted ahead of the thousands of finished ones and must keep its id,
  // since a later NoteEnd needs it.
  EXPECT_EQ(left[0].id, open);
  EXPECT_TRUE(journal.Unfinished(4).empty());
}

}  // namespace
