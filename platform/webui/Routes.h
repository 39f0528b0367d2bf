// What the server answers: the start page (a new session), the framework's
// files, and WebSockets joined to their sessions. Kept apart from the server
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

HttpReply AnswerRequest(const ServerModule& server, SessionManager& sessions, const StaticFiles& files,
                        const RuntimeFiles& runtime, const HttpRequestInfo& req);

// Joins a WebSocket to the session its URL names; an unknown session, or one
// opened from another address, gets the invalid-session text and is closed.
void JoinSocket(const ServerModule& server, SessionManager& sessions,
                std::shared_ptr<WsConnection> conn, const HttpRequestInfo& req);

}  // namespace webui
