#include "platform/webui/ServerModule.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "platform/webui/ClientInfo.h"
#include "platform/webui/Connection.h"
#include "platform/webui/Dispatcher.h"
#include "platform/webui/HttpServer.h"
#include "platform/webui/PageBuilder.h"
#include "platform/webui/Registry.h"
#include "platform/webui/SessionId.h"
#include "platform/webui/SessionManager.h"
#include "platform/webui/StaticFiles.h"

namespace webui {

namespace {

ServerModule* gInstance = nullptr;

std::string QueryValue(const std::string& target, const std::string& key) {
  auto q = target.find('?');
  if (q == std::string::npos) return {};
  std::string query = target.substr(q + 1);
  std::size_t pos = 0;
  while (pos <= query.size()) {
    auto end = query.find('&', pos);
    std::string pair = query.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (pair.rfind(key + "=", 0) == 0) return pair.substr(key.size() + 1);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return {};
}

HttpReply Page(int status, std::string body) {
  HttpReply r;
  r.status = status;
  r.body = std::move(body);
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

}  // namespace

ServerModule::ServerModule() = default;

ServerModule::~ServerModule() {
  if (http_) http_->Stop();
  if (sessions_) sessions_->StopAll();
  if (gInstance == this) gInstance = nullptr;
}

ServerModule* ServerModule::Instance() { return gInstance; }

std::string ServerModule::FrameworkRoot() const {
  return UniMobileRoot.empty() ? FrameworkFilesRoot : UniMobileRoot;
}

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

  Classes.terminateMessage = ServerMessages.terminateMessage;
  Classes.timeoutMessage = ServerMessages.invalidSessionMessage;
  sessions_ = std::make_unique<SessionManager>(
      Classes, std::chrono::milliseconds(SessionTimeout > 0 ? SessionTimeout : 600000),
      Limits.maxSessions);

  auto files = std::make_shared<StaticFiles>();
  files->AddRoot("/unim/", UniMobileRoot);
  files->AddRoot("/uni/", UniRoot);
  files->AddRoot("/ext/", ExtRoot);
  files->AddRoot("/touch/", TouchRoot);
  files->AddRoot("/files/", FrameworkFilesRoot);

  HttpHandlers handlers;
  handlers.onRequest = [this, files](const HttpRequestInfo& req) {
    auto path = SanitisePath(req.target);
    if (path && (*path == "/" || *path == "/index.html")) {
      ClientInfo client = DetectClient(req.userAgent);
      client.remoteAddress = req.remoteAddress;
      auto session = sessions_->Create(std::move(client), req.cookie);
      if (!session) return Page(503, BuildMessagePage(*this, ServerMessages.serverUnavailable));
      return Page(200, BuildPage(*this, session->Id()));
    }
    std::string target = path && *path == "/favicon.ico" ? "/unim/favicon.ico" : req.target;
    if (auto file = files->Find(target)) {
      HttpReply r;
      r.contentType = file->contentType;
      r.body = std::move(file->body);
      r.headers.emplace_back("Cache-Control", "max-age=3600");
      return r;
    }
    HttpReply r;
    r.status = 404;
    r.contentType = "text/plain; charset=utf-8";
    r.body = "Not found";
    return r;
  };
  handlers.onSocket = [this](std::shared_ptr<WsConnection> conn, const HttpRequestInfo& req) {
    std::string id = QueryValue(req.target, "session");
    std::shared_ptr<Session> session = LooksLikeSessionId(id) ? sessions_->Find(id) : nullptr;
    // A session belongs to the address that opened it.
    if (session && session->Client().remoteAddress != req.remoteAddress) session = nullptr;
    conn->Start();
    if (!session) {
      conn->Send(nlohmann::json{{"t", "invalid"}, {"text", ServerMessages.invalidSessionMessage}}.dump());
      conn->Close("invalid session");
      return;
    }
    std::weak_ptr<Session> weakSession = session;
    std::weak_ptr<WsConnection> weakConn = conn;
    std::uint64_t connId = conn->Id();
    conn->onMessage = [weakSession, connId, weakConn](std::string text) {
      auto s = weakSession.lock();
      if (!s || !s->IsCurrentConnection(connId)) {
        if (auto c = weakConn.lock()) c->Close("session gone");
        return;
      }
      Dispatch(*s, text);
    };
    conn->onClosed = [weakSession, connId] {
      if (auto s = weakSession.lock()) s->Disconnect(connId);
    };
    session->Connect(
        connId,
        [weakConn](std::string text) {
          if (auto c = weakConn.lock()) c->Send(std::move(text));
        },
        [weakConn] {
          if (auto c = weakConn.lock()) c->Close("replaced");
        });
  };
  http_ = std::make_unique<HttpServer>(std::move(handlers), Limits);
  http_->Listen(BindAddress, Port);
}

int ServerModule::BoundPort() const { return http_ ? http_->Port() : 0; }

std::size_t ServerModule::SessionCount() const { return sessions_ ? sessions_->Count() : 0; }

void ServerModule::Quit() {
  {
    std::lock_guard lock(quitMutex_);
    quit_ = true;
  }
  quitCv_.notify_all();
}

int ServerModule::Run() {
  std::atomic<bool> done{false};
  std::thread signalThread([this, &done] {
    const sigset_t quitSignals = QuitSignals();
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
