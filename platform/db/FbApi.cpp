#include "platform/db/FbApi.h"

#include <string>
#include <utility>
#include <vector>

namespace db {

namespace {
thread_local bool connectionLostMark = false;  // see TakeConnectionLostMark
}

bool TakeConnectionLostMark() { return std::exchange(connectionLostMark, false); }

}  // namespace db

namespace db::fb {

Firebird::IMaster* Master() {
  static Firebird::IMaster* master = Firebird::fb_get_master_interface();
  return master;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* util = Master()->getUtilInterface();
  return util;
}

Firebird::IProvider* Provider() {
  // One provider for the process; the client library keeps it until exit.
  static Firebird::IProvider* provider = Master()->getDispatcher();
  return provider;
}

Status::Status() : BaseStatusWrapper(Master()->getStatus()) {}

Status::~Status() { status->dispose(); }

void Status::checkException(Status* s) {
  if (s->dirty && (s->getState() & Firebird::IStatus::STATE_ERRORS)) Throw(s->status);
}

void Throw(Firebird::IStatus* status) {
  std::vector<std::intptr_t> codes;
  const intptr_t* v = status->getErrors();
  while (v && *v != isc_arg_end) {
    const intptr_t kind = v[0];
    if (kind == isc_arg_gds) codes.push_back(v[1]);
    // isc_arg_cstring carries a length and a pointer; every other kind one value.
    v += (kind == isc_arg_cstring) ? 3 : 2;
  }
  char text[2048] = {0};
  Util()->formatStatus(text, sizeof text - 1, status);
  Error error(text, std::move(codes));
  if (IsConnectionLost(error)) connectionLostMark = true;
  throw error;
}

}  // namespace db::fb
