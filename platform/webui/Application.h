// The application object of the program body:
//
//   int main() {
//     webui::Application app;
//     app.Initialize();
//     app.CreateServerModule();   // the registered class, construction order
//     app.Title = "VelmoraKX Skarbo";
//     return app.Run();           // listens, waits for SIGTERM/SIGINT, returns 0
//   }
//
// A port that cannot be opened prints one line on stderr and Run() returns 1.
#pragma once

#include <memory>
#include <string>

#include "platform/webui/ServerModule.h"

namespace webui {

class Application {
 public:
  Application();
  ~Application();
  void Initialize();
  // Creates the registered server module and runs its construction order
  // (it does not listen yet).
  ServerModule& CreateServerModule();
  int Run();
  std::string Title;

 private:
  std::unique_ptr<ServerModule> module_;
  bool startFailed_ = false;
};

}  // namespace webui
