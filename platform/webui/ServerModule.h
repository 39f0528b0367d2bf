// The framework's server module: the one process-wide object through which
// the program configures the server (title, locale, style rules, messages,
// file roots, port, session time-out). Construction order, run by Start():
//   1. defaults (the constructor), then ServerModuleInit() (virtual hook);
//   2. Describe() (virtual: the module's stored property settings);
//   3. OnBeforeInit; 4. the framework's own initialisation; 5. OnCreate;
//   6. listen on Port.
// Run() then blocks until SIGTERM or SIGINT (the quit message) or Quit(),
// stops listening, ends every session and returns 0.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/webui/Session.h"

namespace webui {

class HttpServer;
class SessionManager;

enum class MainFormDisplayMode { Normal, Page, Viewport };

enum class ServerOption {
  AutoPlatformSwitch,
  RestartSessionOnTimeout,
  WipeShadowSessions,
  LogSessionCreate,
  DontCompressDownloads
};

// The server's texts shown by the browser runtime.
struct ServerMessages {
  std::string serverUnavailable = "Server unavailable, please try later";
  std::string terminateMessage = "Web session terminated";
  std::string invalidSessionMessage = "Invalid session or session timeout";
  std::string loadingMessage = "Loading...";
};

struct ConnectionFailureRecovery {
  std::string errorMessage = "Connection error";
  std::string retryMessage = "Retrying...";
};

// Limits of every connection.
struct ServerLimits {
  std::size_t maxHeaderBytes = 8 * 1024;
  std::size_t maxBodyBytes = 64 * 1024;
  std::size_t maxMessageBytes = 64 * 1024;
  int readTimeoutSeconds = 30;
  std::size_t maxSessions = 5000;
  // Sessions one remote address may hold: a tablet needs one (a reload
  // rejoins it); a few hundred behind one router or proxy still fit.
  std::size_t sessionsPerAddress = 100;
  // A session that never signed in ends this long after its browser left
  // (a reload rejoins it well within it).
  int signInGraceMs = 5000;
  // A page left on the sign-in screen without a user action for this long
  // quietly starts a new session: on a full server it holds no place.
  int signInIdleMs = 180000;
  int ioThreads = 2;
};

class ServerModule {
 public:
  ServerModule();
  virtual ~ServerModule();
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;

  // The one server module of the process (nullptr before Start()).
  static ServerModule* Instance();

  std::string Title;
  std::string Favicon;  // the icon file's bytes; empty: the framework's own
  std::string ExtLocale;
  std::vector<std::string> CustomCSS;  // style rules put into the page's <style>
  std::string CustomMeta = "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  webui::MainFormDisplayMode MainFormDisplayMode = webui::MainFormDisplayMode::Normal;
  std::string TempFolder;
  int AjaxTimeout = 60000;
  std::vector<ServerOption> Options;
  webui::ServerMessages ServerMessages;
  webui::ConnectionFailureRecovery ConnectionFailureRecovery;
  // Folders of the framework's browser files, each ending with "/".
  std::string FrameworkFilesRoot, ExtRoot, UniRoot, UniMobileRoot, TouchRoot;
  // The root the framework derives from the others (the mobile root when
  // set, else the files root).
  std::string FrameworkRoot() const;
  int Port = 8077;
  int SessionTimeout = 600000;  // milliseconds without client contact
  ServerLimits Limits;
  std::string BindAddress;  // empty: every address

  std::function<void(ServerModule&sender)> OnBeforeInit, OnCreate;
  // Words the refusal of a new session to an address that holds
  // Limits.sessionsPerAddress, in the language the browser's cookies choose
  // (any I/O thread calls it). Unset: an English text.
  std::function<std::string(const Cookies& browserCookies)> OnSessionLimitText;

  // Runs the construction order; throws webui::Error when it cannot listen.
  void Start();
  // Blocks until the quit message; returns the exit code.
  int Run();
  // Asks Run() to return (as the quit message does).
  void Quit();
  // The port actually bound (differs from Port when Port was 0).
  int BoundPort() const;
  std::size_t SessionCount() const;
  // Ends the session with this id when no browser is attached to it; false
  // when a browser is, or there is no such session.
  bool EndDetachedSession(const std::string& id);

  // The classes a session is made of; ServerModuleInit hands them over.
  SessionClasses Classes;

 protected:
  // The framework's one-time initialisation hook; the base does nothing.
  virtual void ServerModuleInit() {}
  // The module's stored property settings and event bindings.
  virtual void Describe() {}
  // Takes the classes registered before main() (see Registry.h).
  void TakeRegisteredClasses();

 private:
  std::unique_ptr<SessionManager> sessions_;
  std::unique_ptr<HttpServer> http_;
  bool quit_ = false;
  std::mutex quitMutex_;
  std::condition_variable quitCv_;
};

}  // namespace webui
