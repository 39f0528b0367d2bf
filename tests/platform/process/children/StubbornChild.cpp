// A child that ignores the quit request and runs until it is ended.
#include <signal.h>
#include <unistd.h>

#include "Report.h"

int main(int argc, char**) {
  signal(SIGTERM, SIG_IGN);
  WriteReport(argc);
  for (;;) pause();
}
