#include "platform/webui/PageBuilder.h"

#include <nlohmann/json.hpp>

#include "platform/webui/Control.h"
#include "platform/rtl/Text.h"

namespace webui {

namespace {

// JSON for a <script> element: "</" may not appear inside it.
std::string ScriptJson(const nlohmann::json& j) {
  std::string s = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') {
      out += "\\u003c";
    } else {
      out += s[i];
    }
  }
  return out;
}

// Script text goes into <script>: keep it from closing the element ("<\/" is
// "</" in a string, a template or a regular expression).
std::string ScriptText(std::string text) {
  for (std::size_t p = 0; (p = text.find("</", p)) != std::string::npos; p += 3) text.replace(p, 2, "<\\/");
  return text;
}

// Style rules go into <style>: keep them from closing it.
std::string StyleText(const std::vector<std::string>& rules) {
  std::string css;
  for (const auto& r : rules) {
    std::string rule = r;
    for (std::size_t p; (p = rule.find("</")) != std::string::npos;) rule.replace(p, 2, "<\\/");
    css += rule + "\n";
  }
  return css;
}

// The page's language tag for the framework's locale name.
std::string LanguageTag(const std::string& locale) {
  if (locale == "ukr") return "uk";
  if (locale == "rus") return "ru";
  if (locale == "hun") return "hu";
  return locale.empty() ? "en" : locale;
}

std::string Head(const ServerModule& s) {
  std::string lang = LanguageTag(s.ExtLocale);
  return "<!DOCTYPE html>\n<html lang=\"" + rtl::HtmlEscape(lang) + "\">\n<head>\n<meta charset=\"utf-8\">\n" +
         s.CustomMeta + "\n<link rel=\"icon\" href=\"/favicon.ico\">\n<title>" + rtl::HtmlEscape(s.Title) +
         "</title>\n";
}

}  // namespace

std::string BuildPage(const ServerModule& s, const RuntimeFiles& runtime) {
  nlohmann::json start = {
      {"ajaxTimeout", s.AjaxTimeout},
      {"locale", s.ExtLocale},
      {"messages",
       {{"serverUnavailable", s.ServerMessages.serverUnavailable},
        {"terminate", s.ServerMessages.terminateMessage},
        {"invalidSession", s.ServerMessages.invalidSessionMessage},
        {"loading", s.ServerMessages.loadingMessage}}},
      {"recovery",
       {{"error", s.ConnectionFailureRecovery.errorMessage}, {"retry", s.ConnectionFailureRecovery.retryMessage}}}};
  const std::string base = rtl::HtmlEscape(runtime.base);
  // Every module of an unbundled runtime is asked for at once; the entry
  // runs as soon as the last of them is in.
  std::string preload;
  if (runtime.modules.size() > 1)
    for (const std::string& module : runtime.modules)
      preload += "<link rel=\"modulepreload\" href=\"" + base + rtl::HtmlEscape(module) + "\">\n";
  const std::string entry = runtime.modules.empty() ? "runtime.js" : runtime.modules.front();
  // The connection starts while the runtime loads (see client/boot.js).
  const std::string boot = runtime.boot.empty() ? "" : "<script>\n" + ScriptText(runtime.boot) + "</script>\n";
  // The inline scripts stand before the style sheets, which would hold them
  // (and with them the parser) until loaded.
  return Head(s) + "<script>window.WEBUI = " + ScriptJson(start) + ";</script>\n" + boot +
         "<link rel=\"stylesheet\" href=\"" + base + "ionic/ionic.bundle.css\">\n" +
         "<link rel=\"stylesheet\" href=\"" + base + "runtime.css\">\n" + "<style>\n" + StyleText(s.CustomCSS) +
         "</style>\n" + preload + "<script type=\"module\" src=\"" + base + rtl::HtmlEscape(entry) +
         "\"></script>\n</head>\n<body>\n<div id=\"wu-loading\" class=\"wu-loading\">" +
         rtl::HtmlEscape(s.ServerMessages.loadingMessage) + "</div>\n</body>\n</html>\n";
}

}  // namespace webui
