// The session's client of the bank card terminals. The session start hands it
// the hosts and ports of the two terminals from the settings.
#pragma once

#include <string>

class TPrivat {
 public:
  std::string tcpip1;
  int ipport1 = 0;
  int merchant1 = 0;
  std::string tcpip2;
  int ipport2 = 0;
  int merchant2 = 0;
  bool WhileWork = false;
};
