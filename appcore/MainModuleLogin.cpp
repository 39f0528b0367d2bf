// Sign-in, rights, the cash-shift check and the bill lock.

#include "appcore/MainModule.h"

void TUniMainModule::SetupLoginStatements() {}

bool TUniMainModule::LoginCheck(const std::string&, std::string&) { return false; }
bool TUniMainModule::checkWRights(const std::string&, bool) { return false; }
db::Variant TUniMainModule::CheckCashJornal(const std::string&) { return db::Variant{std::int64_t{-1}}; }
int TUniMainModule::PrepareTables() { return 0; }
bool TUniMainModule::LockRecord(int, bool) { return false; }
bool TUniMainModule::CheckLockBill(int, int, int) { return true; }
bool TUniMainModule::LoginDataCheck(const std::string&, const std::string&, std::string&) { return false; }
std::string TUniMainModule::CheckCashJoranlState(int) { return {}; }
