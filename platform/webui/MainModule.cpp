/*
 * Gives application code one object for the session's client facts, cookies and display settings.
 * Client queries go to the attached Session; without one they give empty, zero or Unknown values.
 * Each display setter stores its value and calls DisplayChanged, which passes on the full set.
 * Attach itself passes nothing on, so settings made earlier wait in the members until a setter
 * runs with a session.
 */
#include "platform/webui/MainModule.h"

#include <nlohmann/json.hpp>

#include "platform/webui/Error.h"
#include "platform/webui/Session.h"

namespace webui {

namespace {

const char* SizeModeName(SizeMode m) { return m == SizeMode::Big ? "big" : "normal"; }

}  // namespace

MainModule::MainModule() = default;
MainModule::~MainModule() = default;

// The result refers to one of two objects: a reference taken before Attach still points at the
// module's own cookies afterwards.
webui::Cookies& MainModule::Cookies() { return session_ ? session_->Cookies() : detachedCookies_; }

PlatformSet MainModule::Platforms() const { return session_ ? session_->Client().platforms : PlatformSet{}; }

BrowserType MainModule::Browser() const { return session_ ? session_->Client().browser : BrowserType::Unknown; }

std::string MainModule::RemoteAddress() const { return session_ ? session_->RemoteAddress() : std::string(); }

void MainModule::SetTouchTheme(std::string theme) {
  touchTheme_ = std::move(theme);
  DisplayChanged();
}

void MainModule::SetPhoneMode(SizeMode m) {
  phoneMode_ = m;
  DisplayChanged();
}

void MainModule::SetTabletMode(SizeMode m) {
  tabletMode_ = m;
  DisplayChanged();
}

void MainModule::SetLoadingMessage(std::string text) {
  loadingMessage_ = std::move(text);
  DisplayChanged();
}

void MainModule::SetMobileViewport(MobileViewport viewport) {
  viewport_ = viewport;
  DisplayChanged();
}

void MainModule::SetDocumentKeyOptions(DocumentKeys keys) {
  documentKeys_ = keys;
  DisplayChanged();
}

// Rebuilds the complete display object on each call, so one changed setting carries the others
// along. With only disableTab and disableEsc set, disabledKeys is ["tab","esc"].
void MainModule::DisplayChanged() {
  if (!session_) return;
  nlohmann::json keys = nlohmann::json::array();
  if (documentKeys_.disableBackSpace) keys.push_back("backspace");
  if (documentKeys_.disableTab) keys.push_back("tab");
  if (documentKeys_.disableEsc) keys.push_back("esc");
  nlohmann::json display = {{"theme", touchTheme_},
                            {"phoneMode", SizeModeName(phoneMode_)},
                            {"tabletMode", SizeModeName(tabletMode_)},
                            {"loading", loadingMessage_},
                            {"disabledKeys", keys}};
  // The key is absent, not null, until SetMobileViewport has run.
  if (viewport_)
    display["viewport"] = {{"maximumScale", viewport_->maximumScale}, {"userScalable", viewport_->userScalable}};
  session_->SetDisplay(std::move(display));
}

void MainModule::Restart() {
  if (session_) session_->Restart();
}

void MainModule::Terminate() {
  if (session_) session_->RequestEnd(EndReason::Terminated);
}

int MainModule::ScreenWidth() const { return session_ ? session_->ScreenWidth() : 0; }
int MainModule::ScreenHeight() const { return session_ ? session_->ScreenHeight() : 0; }

// The null result suits CurrentMainModuleAs, since dynamic_cast of a null pointer gives null.
MainModule* CurrentMainModule() {
  Session* s = Session::Current();
  return s ? s->Main() : nullptr;
}

}  // namespace webui
