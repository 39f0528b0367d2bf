/*
 * Brings the server up, waits for the order to quit, and takes it down again. Start() lets the
 * hooks fill in the settings, builds the session manager from them, and then opens the HTTP
 * server, whose handlers pass requests and sockets on to the routes. Run() sleeps on a condition
 * variable that Quit() signals, either from the program or from the thread that collects the quit
 * signals. Start() has to come before Run(), since it blocks those signals and creates both parts.
 */
#include "platform/webui/ServerModule.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "platform/webui/HttpServer.h"
#include "platform/webui/Registry.h"
#include "platform/webui/Routes.h"
#include "platform/webui/SessionManager.h"

namespace webui {

namespace {

ServerModule* gInstance = nullptr;

}  // namespace

ServerModule::ServerModule() = default;

// The HTTP handlers use sessions_, so the server stops before the sessions do. After Run() both
// parts get their stop call a second time.
ServerModule::~ServerModule() {
  if (http_) http_->Stop();
  if (sessions_) sessions_->StopAll();
  if (gInstance == this) gInstance = nullptr;
}

ServerModule* ServerModule::Instance() { return gInstance; }

std::string ServerModule::FrameworkRoot() const { return UniMobileRoot.empty() ? FrameworkFilesRoot : UniMobileRoot; }

void ServerModule::TakeRegisteredClasses() {
  auto& r = Registry::Instance();
  Classes.mainModule = r.mainModule;
  Classes.mainForm = r.forms[1][0].make;
  Classes.mainFormType = r.forms[1][0].type;
  Classes.loginForm = r.forms[1][1].make;
}

namespace {

sigset_t QuitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void ServerModule::Start() {
  // The quit signals are held from here on (every thread started later
  // inherits the mask) and taken by Run(), so one that arrives while the
  // server is still starting is not lost and does not kill the process.
  const sigset_t quitSignals = QuitSignals();
  pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
  gInstance = this;
  ServerModuleInit();
  Describe();
  if (OnBeforeInit) OnBeforeInit(*this);
  if (OnCreate) OnCreate(*this);

  // Copied after the hooks have run, so texts set in Describe() or OnCreate reach the sessions.
  Classes.terminateMessage = ServerMessages.terminateMessage;
  Classes.timeoutMessage = ServerMessages.invalidSessionMessage;
  SessionLimits sessionLimits;
  // Zero or a negative value does not turn the time-out off; it gives 600000 ms, ten minutes.
  sessionLimits.timeout = std::chrono::milliseconds(SessionTimeout > 0 ? SessionTimeout : 600000);
  sessionLimits.maxSessions = Limits.maxSessions;
  sessionLimits.perAddress = Limits.sessionsPerAddress;
  sessionLimits.signInGrace = std::chrono::milliseconds(Limits.signInGraceMs);
  sessionLimits.signInIdle = std::chrono::milliseconds(Limits.signInIdleMs);
  sessions_ = std::make_unique<SessionManager>(Classes, sessionLimits);

  auto runtime = std::make_shared<const RuntimeFiles>(MobileRuntime(*this));
  auto files = std::make_shared<const StaticFiles>(FrameworkFiles(*this, *runtime));
  HttpHandlers handlers;
  // The handler shares ownership of files and runtime, which therefore outlive Start(); the module
  // itself is held by plain pointer.
  handlers.onRequest = [this, files, runtime](const HttpRequestInfo& req) {
    return AnswerRequest(*this, *files, *runtime, req);
  };
  handlers.onSocket = [this](std::shared_ptr<WsConnection> conn, const HttpRequestInfo& req) {
    JoinSocket(*this, *sessions_, std::move(conn), req);
  };
  http_ = std::make_unique<HttpServer>(std::move(handlers), Limits);
  // Listening comes last, when the sessions_ that JoinSocket needs exists.
  http_->Listen(BindAddress, Port);
}

int ServerModule::BoundPort() const { return http_ ? http_->Port() : 0; }

std::size_t ServerModule::SessionCount() const { return sessions_ ? sessions_->Count() : 0; }

bool ServerModule::EndDetachedSession(const std::string& id) { return sessions_ && sessions_->EndDetached(id); }

void ServerModule::Quit() {
  {
    // Setting the flag under the mutex keeps Run() from missing it between its check and its wait.
    // The flag stays set, so a Quit() before Run() makes Run() return at once.
    std::lock_guard lock(quitMutex_);
    quit_ = true;
  }
  quitCv_.notify_all();
}

int ServerModule::Run() {
  std::atomic<bool> done{false};
  std::thread signalThread([this, &done] {
    const sigset_t quitSignals = QuitSignals();
    // The thread looks at done between waits of 200 ms, so the join below takes about that long at
    // most.
    const timespec slice{0, 200'000'000};
    while (!done)
      if (sigtimedwait(&quitSignals, nullptr, &slice) > 0) Quit();
  });
  {
    std::unique_lock lock(quitMutex_);
    quitCv_.wait(lock, [this] { return quit_; });
  }
  done = true;
  signalThread.join();
  // No new browsers; the open ones hear that their sessions end; then the
  // connections close.
  if (http_) http_->StopAccepting();
  if (sessions_) sessions_->StopAll();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets those last words go out
  if (http_) http_->Stop();
  return 0;
}

}  // namespace webui
