#include "platform/webui/Routes.h"

#include "platform/webui/ClientInfo.h"
#include "platform/webui/Connection.h"
#include "platform/webui/Dispatcher.h"
#include "platform/webui/PageBuilder.h"
#include "platform/webui/SessionId.h"

namespace webui {

namespace {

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

HttpReply NotFound() {
  HttpReply r;
  r.status = 404;
  r.contentType = "text/plain; charset=utf-8";
  r.body = "Not found";
  return r;
}

HttpReply StartSession(const ServerModule& server, SessionManager& sessions, const RuntimeFiles& runtime,
                       const HttpRequestInfo& req) {
  ClientInfo client = DetectClient(req.userAgent);
  client.remoteAddress = req.remoteAddress;
  auto session = sessions.Create(std::move(client), req.cookie);
  if (!session) return Page(503, BuildMessagePage(server, server.ServerMessages.serverUnavailable));
  return Page(200, BuildPage(server, session->Id(), runtime));
}

void Bind(std::shared_ptr<Session> session, const std::shared_ptr<WsConnection>& conn) {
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
}

}  // namespace

constexpr const char* kRuntimePrefix = "/unim/";

StaticFiles FrameworkFiles(const ServerModule& server, const RuntimeFiles& runtime) {
  StaticFiles files;
  files.AddRoot(kRuntimePrefix, server.UniMobileRoot, runtime.fingerprint);
  files.AddRoot("/uni/", server.UniRoot);
  files.AddRoot("/ext/", server.ExtRoot);
  files.AddRoot("/touch/", server.TouchRoot);
  files.AddRoot("/files/", server.FrameworkFilesRoot);
  return files;
}

RuntimeFiles MobileRuntime(const ServerModule& server) {
  return DescribeRuntime(server.UniMobileRoot, kRuntimePrefix, "runtime.js");
}

HttpReply AnswerRequest(const ServerModule& server, SessionManager& sessions, const StaticFiles& files,
                        const RuntimeFiles& runtime, const HttpRequestInfo& req) {
  auto path = SanitisePath(req.target);
  if (path && (*path == "/" || *path == "/index.html")) return StartSession(server, sessions, runtime, req);
  if (path && *path == "/favicon.ico" && !server.Favicon.empty()) {
    HttpReply r;
    r.contentType = "image/x-icon";
    r.body = server.Favicon;
    r.headers.emplace_back("Cache-Control", "max-age=3600");
    return r;
  }
  std::string target = path && *path == "/favicon.ico" ? "/unim/favicon.ico" : req.target;
  auto file = files.Find(target);
  if (!file) return NotFound();
  HttpReply r;
  r.contentType = file->contentType;
  r.body = std::move(file->body);
  // A versioned URL names this content for good; any other is checked again
  // on every use, so a new server never finds an old runtime in the cache.
  r.headers.emplace_back("Cache-Control", file->versioned ? "public, max-age=31536000, immutable" : "no-cache");
  return r;
}

void JoinSocket(const ServerModule& server, SessionManager& sessions,
                std::shared_ptr<WsConnection> conn, const HttpRequestInfo& req) {
  std::string id = QueryValue(req.target, "session");
  std::shared_ptr<Session> session = LooksLikeSessionId(id) ? sessions.Find(id) : nullptr;
  // A session belongs to the address that opened it.
  if (session && session->Client().remoteAddress != req.remoteAddress) session = nullptr;
  conn->Start();
  if (!session) {
    conn->Send(nlohmann::json{{"t", "invalid"}, {"text", server.ServerMessages.invalidSessionMessage}}.dump());
    conn->Close("invalid session");
    return;
  }
  Bind(std::move(session), conn);
}

}  // namespace webui
