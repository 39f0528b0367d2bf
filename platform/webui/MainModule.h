// The per-session main module base. The framework creates one instance of
// the registered class for each new session and fires OnCreate (after the
// constructor) on the session's thread; when the session ends its forms are
// freed, then OnDestroy fires and the module is freed.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "platform/rtl/FormatSettings.h"
#include "platform/webui/ClientInfo.h"
#include "platform/webui/Cookies.h"
#include "platform/webui/Types.h"

namespace webui {

class Session;

class MainModule {
 public:
  MainModule();
  virtual ~MainModule();
  MainModule(const MainModule&) = delete;
  MainModule& operator=(const MainModule&) = delete;

  std::function<void(MainModule&sender)> OnCreate, OnDestroy;
  // Before each action of the user on a control that does not run nested in
  // a waiting handler: the module may mend its state first (a lost database
  // connection); false drops the action. The answer to a message box, a
  // screen size or a reconnect never waits for it: a box the module opens
  // here must not keep the one being answered open.
  std::function<bool(MainModule& sender)> OnBeforeEvent;
  // An error that ended a handler: true when the module told the user in its
  // own words; otherwise the framework shows the error's text.
  std::function<bool(MainModule& sender, const std::exception& error)> OnHandlerError;
  // The text of the framework's error message for an error that a handler
  // let through; without it the error's own text.
  std::function<std::string(const std::exception& error)> OnErrorMessage;

  // The session's client. A module without a session (a test, a tool) keeps
  // cookies of its own.
  webui::Cookies& Cookies();
  PlatformSet Platforms() const;
  BrowserType Browser() const;
  std::string RemoteAddress() const;

  // Display settings sent to the browser.
  std::string Theme = "neptune";  // desktop theme (not used by mobile pages)
  const std::string& TouchTheme() const { return touchTheme_; }
  void SetTouchTheme(std::string theme);  // "ios", "material", "neptune", "triton"
  SizeMode PhoneMode() const { return phoneMode_; }
  SizeMode TabletMode() const { return tabletMode_; }
  void SetPhoneMode(SizeMode m);
  void SetTabletMode(SizeMode m);
  const std::string& LoadingMessage() const { return loadingMessage_; }
  void SetLoadingMessage(std::string text);
  // The locale of the framework's own texts in this session (the buttons of
  // message boxes): "ukr", "rus", "hun", "en"; empty keeps the server's.
  const std::string& Locale() const { return locale_; }
  void SetLocale(std::string locale) { locale_ = std::move(locale); }
  // How far the user may zoom the page on a phone or tablet; the page's own
  // viewport tag stands until a module sets this.
  struct MobileViewport {
    double maximumScale = 1;
    bool userScalable = false;
  };
  void SetMobileViewport(MobileViewport viewport);
  // Browser keys switched off for the page: Backspace outside a field (page
  // back), Tab (focus moves) and Esc.
  struct DocumentKeys {
    bool disableBackSpace = false, disableTab = false, disableEsc = false;
  };
  const DocumentKeys& DocumentKeyOptions() const { return documentKeys_; }
  void SetDocumentKeyOptions(DocumentKeys keys);

  // The format settings the session keeps for itself.
  rtl::FormatSettings FormatSettings;

  // Ends this session after the current event and makes the browser start
  // a new one (a page reload that sends the cookies written so far).
  void Restart();
  // Ends this session after the current event.
  void Terminate();

  // The browser's screen size as last reported.
  int ScreenWidth() const;
  int ScreenHeight() const;

  // Engine side.
  void Attach(Session* session) { session_ = session; }
  Session* OwnerSession() const { return session_; }

 private:
  void DisplayChanged();
  Session* session_ = nullptr;
  webui::Cookies detachedCookies_;
  std::string touchTheme_ = "neptune";
  SizeMode phoneMode_ = SizeMode::Big, tabletMode_ = SizeMode::Big;
  std::string loadingMessage_, locale_;
  DocumentKeys documentKeys_;
  std::optional<MobileViewport> viewport_;
};

// The main module of the session whose event runs on this thread; nullptr
// outside a session.
MainModule* CurrentMainModule();

template <class T>
T* CurrentMainModuleAs() {
  return dynamic_cast<T*>(CurrentMainModule());
}

}  // namespace webui
