// A child that ends with code 0 on the quit request, like the server.
#include <signal.h>

#include "Report.h"

int main(int argc, char**) {
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGTERM);
  sigprocmask(SIG_BLOCK, &quit, nullptr);
  WriteReport(argc);
  int signal = 0;
  sigwait(&quit, &signal);
  return 0;
}
