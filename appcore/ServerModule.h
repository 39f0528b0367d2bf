// The server module: the one process-wide object that configures the web
// server (title, locale, style rules, messages, browser file folders, port
// and session time-out) before it starts listening.
#pragma once

#include "platform/webui/ServerModule.h"

class TUniServerModule : public webui::ServerModule {
 public:
  void UniGUIServerModuleBeforeInit(webui::ServerModule& sender);
  void UniGUIServerModuleCreate(webui::ServerModule& sender);

 protected:
  void ServerModuleInit() override;
  void Describe() override;
};

// The built-in style rules of the pages, in order.
const std::vector<std::string>& BuiltInStyleRules();
