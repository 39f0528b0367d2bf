// The server program: the web application server of the touch front end.
// The screens and the session data module register themselves before main()
// runs; the body creates the server module and serves until the quit
// message (SIGTERM or SIGINT).

#include "platform/webui/Application.h"

int main() {
  webui::Application application;
  application.Initialize();
  application.CreateServerModule();
  application.Title = "VelmoraKX Skarbo";
  return application.Run();
}
