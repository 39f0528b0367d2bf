// The listener: the start page, static files from the roots only, refusals.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestClient.h"
#include "platform/webui/ServerModule.h"

namespace {

namespace fs = std::filesystem;
using webuitest::HttpGet;

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("webui-server-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "cgi" / "1579_unim");
    std::ofstream(root_ / "cgi" / "1579_unim" / "runtime.js") << "// runtime";
    std::ofstream(root_ / "secret.txt") << "secret";
    server_.Port = 0;
    server_.BindAddress = "127.0.0.1";
    server_.Title = "Demo <title>";
    server_.CustomCSS = {".a { color: red; }"};
    server_.UniMobileRoot = (root_ / "cgi" / "1579_unim").string() + "/";
    server_.Start();
    port_ = server_.BoundPort();
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  webui::ServerModule server_;
  int port_ = 0;
};

TEST_F(ServerTest, StartPageCarriesTitleStyleAndSession) {
  auto r = HttpGet(port_, "/");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<title>Demo &lt;title&gt;</title>"), std::string::npos);
  EXPECT_NE(r.body.find(".a { color: red; }"), std::string::npos);
  EXPECT_EQ(webuitest::SessionOf(r.body).size(), 32u);
  EXPECT_EQ(server_.SessionCount(), 1u);
}

TEST_F(ServerTest, EachPageRequestStartsItsOwnSession) {
  auto a = webuitest::SessionOf(HttpGet(port_, "/").body);
  auto b = webuitest::SessionOf(HttpGet(port_, "/").body);
  EXPECT_NE(a, b);
}

TEST_F(ServerTest, StaticFilesOnlyFromTheRoots) {
  struct Case { const char* target; int status; };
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

TEST(ServerStart, PortInUseIsAnError) {
  webui::ServerModule first;
  first.Port = 0;
  first.BindAddress = "127.0.0.1";
  first.Start();
  webui::ServerModule second;
  second.Port = first.BoundPort();
  second.BindAddress = "127.0.0.1";
  EXPECT_THROW(second.Start(), webui::Error);
}

}  // namespace
