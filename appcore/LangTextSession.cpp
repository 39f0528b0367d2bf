// The session-bound entry point: gathers the facts of the current browser
// session from its data module and lets LangText answer.

#include "appcore/LangText.h"
#include "appcore/MainModule.h"

std::string GetLangText(const std::string& key) {
  LangSession session;
  TUniMainModule* module = UniMainModule();
  if (module == nullptr) {  // no current session: table keys come back bare
    session.lang = -1;
    return LangText(session, key);
  }
  // The loading message is asked while the module is still being built,
  // possibly before its settings record exists: the default language serves then.
  if (module->POSSetting) session.lang = module->POSSetting->CurrentLang;
  session.edition = module->POSLumboVelmora;
  session.clientInfo = module->ClientInfo();
  return LangText(session, key);
}
