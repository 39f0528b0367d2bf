// The listener: the start page, static files from the roots only, refusals.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestClient.h"
#include "platform/webui/RuntimeFiles.h"
#include "platform/webui/ServerModule.h"

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using webuitest::HttpGet;

class ServerTest : public ::testing::Test {
 protected:
  // The files come first: the server describes the runtime folder when it starts, so a file
  // written later is unknown to that description. Each stream is a temporary that closes at the
  // end of its statement, so its text is on disk before Start.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("webui-server-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "cgi" / "1579_unim");
    const fs::path unim = root_ / "cgi" / "1579_unim";
    fs::create_directories(unim / "lib");
    // A small import graph: runtime.js names lib/a.js and b.js statically and late.js in a call;
    // lib/a.js reaches b.js again through its own relative path, ../b.js.
    std::ofstream(unim / "runtime.js") << "import './lib/a.js';\nimport{b as c}from\"./b.js\";\n"
                                          "import('./late.js');\n";
    std::ofstream(unim / "lib" / "a.js") << "export*from'../b.js';export const x=import.meta.url;";
    std::ofstream(unim / "b.js") << "export const b = 1;";
    std::ofstream(unim / "late.js") << "";
    std::ofstream(root_ / "secret.txt") << "secret";
    // Port 0 lets the system choose a free port, so the number is known only from BoundPort after
    // Start.
    server_.Port = 0;
    server_.BindAddress = "127.0.0.1";
    server_.Title = "Demo <title>";
    server_.CustomCSS = {".a { color: red; }"};
    server_.UniMobileRoot = (root_ / "cgi" / "1579_unim").string() + "/";
    server_.Start();
    port_ = server_.BoundPort();
  }
  void TearDown() override { fs::remove_all(root_); }

  // Starts another server on the same runtime folder (which it describes at
  // its start) and returns its port.
  int StartAnother(webui::ServerModule& other) {
    other.Port = 0;
    other.BindAddress = "127.0.0.1";
    other.UniMobileRoot = server_.UniMobileRoot;
    other.Start();
    return other.BoundPort();
  }

  fs::path root_;
  webui::ServerModule server_;
  int port_ = 0;
};

TEST_F(ServerTest, StartPageCarriesTitleAndStyle) {
  // The title holds angle brackets on purpose: those must arrive escaped, while the style text
  // goes in unchanged.
  auto r = HttpGet(port_, "/");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<title>Demo &lt;title&gt;</title>"), std::string::npos);
  EXPECT_NE(r.body.find(".a { color: red; }"), std::string::npos);
  EXPECT_EQ(r.body.find("\"session\""), std::string::npos) << "the page is the same for everyone";
}

// The browser key that ties a session to its browser: set by the start page
// once, out of reach of the page's scripts, never in the page itself.
TEST_F(ServerTest, TheStartPageGivesABrowserItsKeyOnce) {
  const auto first = HttpGet(port_, "/");
  const std::regex keyCookie("webui_browser=([0-9a-f]{32}); Path=/; HttpOnly; SameSite=Lax");
  std::smatch key;
  // regex_match takes the whole header, so a missing or additional attribute fails. The match
  // points into first.setCookie, which is why that reply is kept in a variable for as long as key
  // is used.
  ASSERT_TRUE(std::regex_match(first.setCookie, key, keyCookie)) << first.setCookie;
  EXPECT_EQ(first.body.find(key[1].str()), std::string::npos);
  EXPECT_TRUE(HttpGet(port_, "/", "_lang=2; webui_browser=" + key[1].str()).setCookie.empty()) << "kept for good";
  // A value that is not 32 hex digits, an empty one and a missing one all lead to a new key.
  for (const char* broken : {"webui_browser=zz", "webui_browser=", "_lang=2"})
    EXPECT_TRUE(std::regex_match(HttpGet(port_, "/", broken).setCookie, keyCookie)) << broken;
  EXPECT_NE(HttpGet(port_, "/").setCookie, first.setCookie) << "every browser its own";
  EXPECT_TRUE(HttpGet(port_, "/unim/b.js").setCookie.empty()) << "only the page sets it";
}

// A session costs a thread and a data module: only a browser that joins
// over the WebSocket gets one, never a page or file request.
TEST_F(ServerTest, PageAndFileRequestsStartNoSession) {
  const std::pair<http::verb, const char*> requests[] = {
      {http::verb::get, "/"},
      {http::verb::head, "/"},
      {http::verb::get, "/index.html"},
      {http::verb::head, "/index.html"},
      {http::verb::get, "/unim/runtime.js"},
      {http::verb::get, "/favicon.ico"},
  };
  for (const auto& [verb, target] : requests) {
    webuitest::HttpRequest(port_, verb, target);
    EXPECT_EQ(server_.SessionCount(), 0u) << target;
  }
  EXPECT_EQ(webuitest::HttpRequest(port_, http::verb::head, "/").status, 200);
  // The counterpart: one join raises the count from 0 to 1. The client stays in scope while the
  // count is read.
  webuitest::WsClient ws(port_, webuitest::JoinQuery(webuitest::TabId(1)));
  EXPECT_EQ(ws.SessionId().size(), 32u);
  EXPECT_EQ(server_.SessionCount(), 1u);
}

// Two steps up from cgi/1579_unim is the folder of secret.txt, so the climbing targets would hit a
// real file if the check failed. They try plain dots, dots as %2e and backslashes as %5c.
TEST_F(ServerTest, StaticFilesOnlyFromTheRoots) {
  struct Case {
    const char* target;
    int status;
  };
  const Case cases[] = {
      {"/unim/runtime.js", 200},
      {"/unim/../../secret.txt", 404},
      {"/unim/%2e%2e/%2e%2e/secret.txt", 404},
      {"/unim/..%5c..%5csecret.txt", 404},
      {"/unim/missing.js", 404},
      {"/secret.txt", 404},
      {"/ext/runtime.js", 404},  // a root that is not set serves nothing
  };
  for (const auto& c : cases) EXPECT_EQ(HttpGet(port_, c.target).status, c.status) << c.target;
  EXPECT_NE(HttpGet(port_, "/unim/runtime.js").contentType.find("javascript"), std::string::npos);
}

// The runtime's URL folder as the start page names it.
std::string RuntimeBase(const std::string& page) {
  const std::string head = "<script type=\"module\" src=\"";
  const auto p = page.find(head);
  if (p == std::string::npos) return {};
  const auto start = p + head.size();
  // The cut runs from after the opening quote up to runtime.js, so /unim/v-x/runtime.js gives
  // /unim/v-x/ with its closing slash, ready to take a file name.
  return page.substr(start, page.find("runtime.js", start) - start);
}

TEST_F(ServerTest, TheRuntimeComesUnderItsVersionAndIsKeptForGood) {
  const std::string page = HttpGet(port_, "/").body;
  const std::string base = RuntimeBase(page);
  ASSERT_TRUE(base.starts_with("/unim/v-")) << page;
  // Every module of the runtime's static imports is named up front; a
  // module imported later by a call is not.
  for (const char* module : {"runtime.js", "lib/a.js", "b.js"})
    EXPECT_NE(page.find("<link rel=\"modulepreload\" href=\"" + base + module + "\">"), std::string::npos) << module;
  EXPECT_EQ(page.find("late.js"), std::string::npos);
  // The page names the versioned folder, so a stored copy could point at a version that is gone.
  EXPECT_EQ(HttpGet(port_, "/").cacheControl, "no-store");

  struct Case {
    std::string target;
    int status;
    std::string cacheControl;
  };
  // 31536000 seconds are 365 days of 86400. Such a long life works because changed files come
  // under another version and so another URL.
  const Case cases[] = {
      {base + "runtime.js", 200, "public, max-age=31536000, immutable"},
      {base + "lib/a.js", 200, "public, max-age=31536000, immutable"},
      {"/unim/runtime.js", 200, "no-cache"},             // unversioned: asked again every time
      {"/unim/v-0123456789abcdef/runtime.js", 404, ""},  // another version is gone
      {base + "../../secret.txt", 404, ""},
  };
  for (const auto& c : cases) {
    const auto r = HttpGet(port_, c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    if (c.status == 200) {
      EXPECT_EQ(r.cacheControl, c.cacheControl) << c.target;
    }
  }
}

// With the bundle the layout builds, the page loads that one module and
// names none of the separate ones.
TEST_F(ServerTest, ABundledRuntimeIsTheOneModuleOfThePage) {
  // server_ has already described the folder without the bundle, so a second server has to start
  // after this file is written.
  std::ofstream(root_ / "cgi" / "1579_unim" / "runtime.bundle.js") << "export{};";
  webui::ServerModule bundled;
  const int port = StartAnother(bundled);
  const std::string page = HttpGet(port, "/").body;
  const std::string head = "<script type=\"module\" src=\"";
  const auto p = page.find(head);
  ASSERT_NE(p, std::string::npos) << page;
  const std::string src = page.substr(p + head.size(), page.find('"', p + head.size()) - p - head.size());
  EXPECT_TRUE(src.starts_with("/unim/v-") && src.ends_with("/runtime.bundle.js")) << src;
  EXPECT_EQ(page.find("modulepreload"), std::string::npos) << page;
  const auto r = HttpGet(port, src);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.cacheControl, "public, max-age=31536000, immutable");
}

// The runtime's connection starts inline, ahead of the style sheets that
// would hold it until they are loaded; its text cannot end the element.
TEST_F(ServerTest, TheConnectionStartsInlineBeforeTheStyleSheets) {
  std::ofstream(root_ / "cgi" / "1579_unim" / "boot.js") << "var s = '</script><b>';";
  webui::ServerModule booted;
  const std::string page = HttpGet(StartAnother(booted), "/").body;
  // A backslash before the slash leaves the string's value the same for the script, but the HTML
  // parser no longer sees an end tag there.
  const auto boot = page.find("<script>\nvar s = '<\\/script><b>';</script>");
  ASSERT_NE(boot, std::string::npos) << page;
  EXPECT_LT(boot, page.find("<link rel=\"stylesheet\"")) << page;
  EXPECT_EQ(HttpGet(port_, "/").body.find("var s"), std::string::npos) << "a runtime without the file runs none";
}

TEST(RuntimeFiles, AnyChangeOfTheFilesGivesAnotherVersion) {
  const fs::path folder = fs::temp_directory_path() / ("webui-runtime-" + std::to_string(::getpid()));
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "runtime.js") << "one";
  const std::string first = webui::FolderFingerprint(folder.string() + "/");
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(webui::FolderFingerprint(folder.string() + "/"), first);
  // Same length as the text before, so a fingerprint of names and sizes alone would not notice.
  std::ofstream(folder / "runtime.js") << "two";
  const std::string second = webui::FolderFingerprint(folder.string() + "/");
  EXPECT_NE(second, first);
  std::ofstream(folder / "sub" / "x.css") << "";
  EXPECT_NE(webui::FolderFingerprint(folder.string() + "/"), second);
  fs::remove_all(folder);
  // A folder that is gone gives an empty text, not an exception.
  EXPECT_EQ(webui::FolderFingerprint(folder.string() + "/"), "");
}

TEST(RuntimeFiles, StaticImportsOfPlainAndMinifiedModules) {
  struct Case {
    const char* source;
    std::vector<std::string> imports;
  };
  // Accepted are imports and re-exports with a relative path, with or without blanks, in source
  // order. Left out are import calls, import.meta, plain strings, bare package names, and the word
  // import as the end of another word or after a dot.
  const Case cases[] = {
      {"import './a.js';", {"./a.js"}},
      {"import { x, y as z } from \"../b.js\";", {"../b.js"}},
      {"import{B as o,d as s}from\"./p-DVe41iHI.js\";const p=o", {"./p-DVe41iHI.js"}},
      {"import*as m from'./m.js';export*from'./n.js';export{a as b}from\"./o.js\"", {"./m.js", "./n.js", "./o.js"}},
      {"import('./lazy.js');const u=import.meta.url;", {}},
      {"export const s='./not-a-module.js';export default './x.js'", {}},
      {"import x from 'bare-package';", {}},
      {"reimport './a.js'; a.import './b.js'", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(webui::StaticImports(c.source), c.imports) << c.source;
}

TEST(ServerStart, PortInUseIsAnError) {
  webui::ServerModule first;
  first.Port = 0;
  first.BindAddress = "127.0.0.1";
  first.Start();
  webui::ServerModule second;
  // first stays alive and holds the port, so the second bind to the same address must fail; the
  // error reaches the caller of Start.
  second.Port = first.BoundPort();
  second.BindAddress = "127.0.0.1";
  EXPECT_THROW(second.Start(), webui::Error);
}

}  // namespace
