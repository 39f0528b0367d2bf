// Adds lines to the bill of one table through the data module, the way taps
// on the order screen do, and cancels every third one, until it is killed;
// prints "ready" once the bill is open. The durability test kills it at random moments.
//
//   bill_tap_writer <database file> <table>
#include <cstdio>
#include <string>

#include "BillTestSupport.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto module = billtest::NewModule(argv[1]);
  std::string message;
  if (!module->LoginCheck("2222", message)) return 1;
  module->CheckCashJornal("IDCLOSE");
  billtest::OpenTableSeat(*module, std::stoi(argv[2]), -1);
  std::printf("ready\n");
  std::fflush(stdout);
  const int items[] = {1001, 1004, 1009, 1012, 1018, 1020};
  for (int i = 0;; ++i) {
    billtest::AddLine(*module, items[i % 6]);
    if (i % 3 == 2) {
      module->DocInside.First();
      module->CancelBillLine("kill test");
    }
  }
}
