// A device as the browser runtime is one: it joins a session over the
// WebSocket, keeps the screen the server's batches describe (controls by id,
// their merged properties, grid rows, the form stack) and sends taps, keys
// and row taps the way the runtime does. Used by bench_tap.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace tap {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// What the runtime knows of the page.
class Screen {
 public:
  struct Node {
    std::string kind, parent;
    nlohmann::json props = nlohmann::json::object();
    std::vector<std::string> children;
  };

  void Apply(const nlohmann::json& message);
  // The name of the form on top ("" before the first form).
  std::string TopForm() const;
  // The id of the control named `name` on the top form; "" when there is none.
  std::string Find(const std::string& name) const;
  // The id of a button on the top form showing `caption`.
  std::string FindButton(const std::string& caption) const;
  const Node* Get(const std::string& id) const;
  // Rows of a grid (0 when unknown).
  int RowCount(const std::string& id) const;
  std::string Cell(const std::string& id, int row, int column) const;
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  void Create(const nlohmann::json& node, const std::string& parent);
  void Remove(const std::string& id);
  void Update(Node& node, const nlohmann::json& props);
  template <class F>
  std::string Search(const std::string& from, F match) const;

  std::unordered_map<std::string, Node> nodes_;
  std::vector<std::string> stack_;
  std::vector<std::string> messages_;
};

class Device {
 public:
  explicit Device(asio::any_io_executor ex) : ws_(ex) {}

  // Page request, then the WebSocket, until the sign-in form is shown.
  asio::awaitable<void> Join(tcp::endpoint server);
  // Sends one message and reads batches until `done` holds; the time from the
  // send to that batch, in milliseconds. Throws on a time-out or a refusal.
  asio::awaitable<double> Send(const nlohmann::json& message, std::function<bool()> done);
  asio::awaitable<double> Click(const std::string& id, std::function<bool()> done);
  asio::awaitable<void> SignIn(const std::string& password);
  // From the main menu through the tables screen to the order screen.
  asio::awaitable<void> OpenTable(const std::string& caption);
  // Taps a menu row; the time of its answer, -1 when it added no line.
  asio::awaitable<double> TapMenuRow(int row);
  void Close();

  Screen screen;
  int lines = 0;

 private:
  asio::awaitable<nlohmann::json> Read();
  beast::websocket::stream<beast::tcp_stream> ws_;
};

}  // namespace tap
