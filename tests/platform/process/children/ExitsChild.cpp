// A child that ends on its own at once with code 3.
#include "Report.h"

int main(int argc, char**) {
  WriteReport(argc);
  return 3;
}
