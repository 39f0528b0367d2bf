// What the server answers: the start page, the framework's files, and
// WebSockets that join a session (a new one, or the tab's own again). Kept apart from the server
// module (configuration and life cycle) and from the transport.
#pragma once

#include <memory>

#include "platform/webui/HttpServer.h"
#include "platform/webui/RuntimeFiles.h"
#include "platform/webui/SessionManager.h"
#include "platform/webui/StaticFiles.h"

namespace webui {

class WsConnection;

// The framework roots as URL prefixes ("/unim/" for UniMobileRoot, ...);
// the runtime's root also under its versioned prefix.
StaticFiles FrameworkFiles(const ServerModule& server, const RuntimeFiles& runtime);
// The browser runtime in UniMobileRoot.
RuntimeFiles MobileRuntime(const ServerModule& server);

// The start page and static files; no request here starts a session. The
// start page gives a browser that has none its browser key (see BrowserKeyOf).
HttpReply AnswerRequest(const ServerModule& server, const StaticFiles& files, const RuntimeFiles& runtime,
                        const HttpRequestInfo& req);

// Joins a WebSocket ("/ws?session=&tab=[&resume=1&instance=]") to a session:
// the one its URL names when the address, the tab and the browser key are
// the ones that opened it, else a new one; the browser first hears
// {"t":"session","id","instance"}. A reconnect ("resume") whose session is
// gone gets the invalid-session text, or the terminate text when the
// server was restarted meanwhile, and is closed.
void JoinSocket(const ServerModule& server, SessionManager& sessions, std::shared_ptr<WsConnection> conn,
                const HttpRequestInfo& req);

}  // namespace webui
