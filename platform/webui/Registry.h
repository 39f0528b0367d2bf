// Registration of the classes that make up the program, done by static
// registrar objects before main() runs:
//
//   static webui::RegisterServerModule<TUniServerModule> serverModuleReg;
//   static webui::RegisterMainModule<TUniMainModule> mainModuleReg;
//   static webui::RegisterForm<TMainmForm> mainFormReg;        // main place
//   static webui::RegisterForm<TUnimWaiterLogin> loginReg;     // login place
//
// A form class goes to the place its class-level answers choose:
// IsMobileForm() and IsLoginForm() (LoginForm answers true).
// Static libraries drop registrar objects nobody references: link the
// registering units as an OBJECT library or with WHOLE_ARCHIVE.
#pragma once

#include <functional>
#include <memory>
#include <typeindex>

#include "platform/webui/Session.h"

namespace webui {

class ServerModule;

class Registry {
 public:
  static Registry& Instance();

  std::function<std::unique_ptr<ServerModule>()> serverModule;
  MainModuleFactory mainModule;
  // Places: [mobile][login].
  struct Place {
    FormFactory make;
    std::type_index type = typeid(void);
  };
  Place forms[2][2];
};

template <class T>
struct RegisterServerModule {
  RegisterServerModule() {
    Registry::Instance().serverModule = [] { return std::make_unique<T>(); };
  }
};

template <class T>
struct RegisterMainModule {
  RegisterMainModule() {
    Registry::Instance().mainModule = [] { return std::make_unique<T>(); };
  }
};

template <class T>
struct RegisterForm {
  RegisterForm() {
    auto& place = Registry::Instance().forms[T::IsMobileForm() ? 1 : 0][T::IsLoginForm() ? 1 : 0];
    place.make = [] { return std::make_unique<T>(); };
    place.type = typeid(T);
  }
};

}  // namespace webui
