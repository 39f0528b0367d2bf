// Works on the bill of one table through the data module until it is killed;
// prints "ready" once the bill is open. The durability tests kill it at
// random moments.
//
//   bill_tap_writer <database file> <table> lines
//     adds lines, the way taps on the order screen do, and cancels every
//     third one;
//   bill_tap_writer <database file> <table> discount
//     saves the discount dialog over and over, with a card, with a typed
//     discount and with none, on a bill of a dozen lines.
#include <cstdio>
#include <string>

#include "BillTestSupport.h"

namespace {

void AddLines(TUniMainModule& module) {
  const int items[] = {1001, 1004, 1009, 1012, 1018, 1020};
  for (int i = 0;; ++i) {
    billtest::AddLine(module, items[i % 6]);
    if (i % 3 == 2) {
      module.DocInside.First();
      module.CancelBillLine("kill test");
    }
  }
}

// What the discount dialog's Save posts: a picked card with its group's
// discount, or a discount typed without a card.
void SaveDiscounts(TUniMainModule& module) {
  db::DataSet& header = module.Doctitle;
  for (int i = 0;; ++i) {
    header.Edit();
    if (i % 2 == 0) {
      header.FieldByName("IDDISCOUNTCARD").SetAsInteger(901);
      header.FieldByName("INVOICEDISCOUNT").SetAsInteger(5);
    } else {
      header.FieldByName("IDDISCOUNTCARD").Clear();
      header.FieldByName("INVOICEDISCOUNT").SetAsInteger(i % 4 == 1 ? 10 : 0);
    }
    header.Post();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[3];
  auto module = billtest::NewModule(argv[1]);
  std::string message;
  if (!module->LoginCheck("2222", message)) return 1;
  module->CheckCashJornal("IDCLOSE");
  if (!module->OpenBill(TUniMainModule::BillOfTableSeat, std::stoi(argv[2]), -1)) return 1;
  if (mode == "discount")
    for (int i = module->DocInside.RecordCount(); i < 12; ++i) billtest::AddLine(*module, 1001 + 3 * (i % 3));
  std::printf("ready\n");
  std::fflush(stdout);
  if (mode == "discount")
    SaveDiscounts(*module);
  else
    AddLines(*module);
}
