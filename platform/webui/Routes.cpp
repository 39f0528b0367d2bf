#include "platform/webui/Routes.h"

#include "platform/webui/ClientInfo.h"
#include "platform/webui/Connection.h"
#include "platform/webui/Dispatcher.h"
#include "platform/webui/PageBuilder.h"
#include "platform/webui/SessionId.h"
#include "platform/rtl/Log.h"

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

// Refuses a WebSocket with a text the browser shows, then closes it.
void Refuse(WsConnection& conn, const char* type, const std::string& text) {
  conn.Send(nlohmann::json{{"t", type}, {"text", text}}.dump());
  conn.Close(type);
}

void QuietRestart(WsConnection& conn) {
  conn.Send(QuietRestartMessage());
  conn.Close("restart");
}

std::string SessionLimitText(const ServerModule& server, const HttpRequestInfo& req) {
  if (!server.OnSessionLimitText) return "Too many sessions from this device";
  Cookies cookies;
  cookies.Load(req.cookie);
  return server.OnSessionLimitText(cookies);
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
constexpr const char* kRuntimeBundle = "runtime.bundle.js";
constexpr const char* kRuntimeBoot = "boot.js";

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
  RuntimeFiles runtime =
      DescribeRuntime(server.UniMobileRoot, kRuntimePrefix, "runtime.js", kRuntimeBundle, kRuntimeBoot);
  // The screens still work from the separate modules, only the first page
  // of a browser takes longer to come up.
  if (!runtime.fingerprint.empty() && !runtime.bundled)
    rtl::WriteLog("browser runtime: " + server.UniMobileRoot + kRuntimeBundle +
                  " is missing, the runtime is served as separate modules and the first page loads slower;"
                  " scripts/layout.sh builds it");
  return runtime;
}

HttpReply AnswerRequest(const ServerModule& server, const StaticFiles& files, const RuntimeFiles& runtime,
                        const HttpRequestInfo& req) {
  auto path = SanitisePath(req.target);
  if (path && (*path == "/" || *path == "/index.html")) {
    HttpReply page = Page(200, BuildPage(server, runtime));
    // A browser keeps its key for good: a new one would part a reloaded
    // tab from its session.
    if (BrowserKeyOf(req.cookie).empty()) page.headers.emplace_back("Set-Cookie", BrowserKeyCookie(RandomHex(16)));
    return page;
  }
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

void JoinSocket(const ServerModule& server, SessionManager& sessions, std::shared_ptr<WsConnection> conn,
                const HttpRequestInfo& req) {
  const std::string id = QueryValue(req.target, "session");
  std::string tab = QueryValue(req.target, "tab");
  if (!LooksLikeSessionId(tab)) tab.clear();
  const std::string browserKey = BrowserKeyOf(req.cookie);
  conn->Start();
  std::shared_ptr<Session> session =
      LooksLikeSessionId(id) ? sessions.Rejoin(id, req.remoteAddress, tab, browserKey) : nullptr;
  if (!session && QueryValue(req.target, "resume") == "1") {
    // A page that lost its connection finds its session gone: under another
    // run of the server it was ended by the restart, else it timed out.
    if (QueryValue(req.target, "instance") != sessions.Instance())
      return Refuse(*conn, "ended", server.ServerMessages.terminateMessage);
    // A page left on the sign-in screen lost nothing: it starts anew quietly.
    if (sessions.WasReclaimed(id)) return QuietRestart(*conn);
    return Refuse(*conn, "invalid", server.ServerMessages.invalidSessionMessage);
  }
  if (!session) {
    // A page that starts (or reloads without a live session) gets a new one.
    ClientInfo client = DetectClient(req.userAgent);
    client.remoteAddress = req.remoteAddress;
    client.tab = tab;
    auto created = sessions.Create(std::move(client), req.cookie, browserKey);
    if (created.refusal == Refusal::AddressFull) return Refuse(*conn, "invalid", SessionLimitText(server, req));
    if (!created.session) return Refuse(*conn, "invalid", server.ServerMessages.serverUnavailable);
    session = std::move(created.session);
  }
  conn->Send(nlohmann::json{{"t", "session"}, {"id", session->Id()}, {"instance", sessions.Instance()}}.dump());
  Bind(std::move(session), conn);
}

}  // namespace webui
