/*
 * Creates the registered server module, or a plain one, starts it and turns a failed start into
 * exit code 1. CreateServerModule must come before Run.
 */
#include "platform/webui/Application.h"

#include <cstdio>

#include "platform/webui/Failure.h"
#include "platform/webui/Registry.h"

namespace webui {

Application::Application() = default;
Application::~Application() = default;

void Application::Initialize() {}

ServerModule& Application::CreateServerModule() {
  auto& make = Registry::Instance().serverModule;
  module_ = make ? make() : std::make_unique<ServerModule>();
  try {
    module_->Start();
  } catch (const std::exception& e) {
    LogFailure("server start");
    std::fprintf(stderr, "%s\n", e.what());
    // The exception ends here, so the caller still gets a module reference.
    startFailed_ = true;
  }
  return *module_;
}

int Application::Run() {
  if (!module_ || startFailed_) return 1;
  return module_->Run();
}

}  // namespace webui
